// Picking reads a 5x5 block of skeleton ids around the cursor from the "modeling" layer's second
// colour attachment, cut to the frame buffer; the layer draws its measurements and fitted line
// into "selections".
#include "SelectionSceneGLFixture.h"

#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <QOpenGLFramebufferObject>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int width = 40;
constexpr int height = 30;

class SelectionsPickingGLTest : public SelectionSceneGLFixture
{
protected:
    void SetUp() override
    {
        SelectionSceneGLFixture::SetUp();
        core->resizeGL(width, height);
        core->gl43()->glViewport(0, 0, width, height);
        core->addFbo("modeling");
        core->addColorAttachment("modeling", GL_RGBA32F);
        fillIds(0, 0, width, height, 0.0f);
    }

    // Writes `id` into the red channel of the rectangle (lower-left origin) of attachment 1.
    void fillIds(int x, int y, int w, int h, float id)
    {
        const std::vector<QVector4D> pixels(size_t(w * h), QVector4D(id, 0, 0, 1));
        QOpenGLFramebufferObject* target = core->fbo("modeling");
        QOpenGLFunctions_4_3_Core* gl = core->gl43();
        gl->glBindTexture(GL_TEXTURE_2D, target->textures().at(1));
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_FLOAT, pixels.data());
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }

    int pickAt(int x, int y)
    {
        manager->setMousePosition(QPoint(x, y));
        return manager->getHoveredSkeletonId();
    }
};

TEST_F(SelectionsPickingGLTest, BlockAroundTheCursorVotesForItsMostFrequentId)
{
    // Cursor (20, 10) from the top left reads columns 17 to 21 and rows 17 to 21 from the bottom.
    fillIds(17, 17, 5, 5, 7.0f);
    fillIds(17, 17, 5, 2, 4.0f); // 10 of id 4, 15 of id 7
    EXPECT_EQ(7, pickAt(20, 10));
    fillIds(17, 19, 3, 1, 4.0f); // 13 of id 4, 12 of id 7
    EXPECT_EQ(4, pickAt(20, 10));
    EXPECT_NO_GL_ERROR("pick");
    // Five pixels to the right the block holds no id at all.
    EXPECT_EQ(-1, pickAt(25, 10));
}

TEST_F(SelectionsPickingGLTest, BlockIsCutToTheFrameBuffer)
{
    fillIds(0, 0, width, height, 9.0f);
    const QPoint cursors[] = {{0, 0}, {width - 1, height - 1}, {1, height + 1}, {width + 1, 2}};
    for (const QPoint& cursor : cursors) {
        SCOPED_TRACE(cursor.x() * 1000 + cursor.y());
        EXPECT_EQ(9, pickAt(cursor.x(), cursor.y()));
        EXPECT_NO_GL_ERROR("pick near an edge");
    }
    EXPECT_EQ(-1, pickAt(-50, -50));
    EXPECT_EQ(-1, pickAt(width + 10, height / 2));
    EXPECT_NO_GL_ERROR("pick outside");
}

TEST_F(SelectionsPickingGLTest, PressPicksTheModelUnderTheCursor)
{
    fillIds(17, 17, 5, 5, float(skeleton->getId()));
    // The last frame handed over (20, 10), or a spot far from the model when the cursor moved and
    // pressed before the next frame.
    const QPoint lastFramePositions[] = {{20, 10}, {3, 25}};
    for (const QPoint& lastFrame : lastFramePositions) {
        SCOPED_TRACE(lastFrame.x());
        manager->setMousePosition(lastFrame);
        manager->setHoveredElement(-1, -1);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        MessageCapture messages;
        manager->mousePressEvent(&press);
        EXPECT_EQ(model.get(), manager->getHoveredElement());
    }
    EXPECT_EQ(2, engine->presses);
}

TEST_F(SelectionsPickingGLTest, MeasurementsAndFittedLineAreDrawnIntoTheSelectionsLayer)
{
    core->addFbo("selections");
    core->addColorAttachment("selections", GL_RGBA32F);
    core->addShader("selections", "modeling/modeling.vs", "modeling/modeling.fs");
    // Instances 3 and 2 stand at x -0.5 and 0.5 on the line z = 0.5: with identity matrices a
    // horizontal line through the middle of the frame.
    manager->selectElements({protein(3), protein(2)});
    manager->measureDistance();
    manager->setEnabled(false);
    manager->render();
    EXPECT_NO_GL_ERROR("render");
    QOpenGLFramebufferObject* layer = core->fbo("selections");
    const QVector4D middle = PixelReadback::pixelAt(layer, 0, width / 2, height / 2);
    EXPECT_TRUE(PixelReadback::near(QVector4D(0, 1, 0, 1), middle, 0.01f)) << ::testing::PrintToString(middle);
    EXPECT_EQ(QVector4D(0, 0, 0, 0), PixelReadback::pixelAt(layer, 0, width / 2, 3));

    manager->clearMeasurements();
    manager->setEnabled(true);
    manager->selectElements({protein(3), protein(2)});
    manager->testLeastSquares();
    manager->setEnabled(false);
    manager->render();
    const QVector4D fitted = PixelReadback::pixelAt(layer, 0, width / 2, height / 2);
    EXPECT_TRUE(PixelReadback::near(QVector4D(1, 0, 0, 1), fitted, 0.01f)) << ::testing::PrintToString(fitted);
}

TEST_F(SelectionsPickingGLTest, AngleIsDrawnWithBothArmsAndItsLabel)
{
    core->addFbo("selections");
    core->addColorAttachment("selections", GL_RGBA32F);
    core->addShader("selections", "modeling/modeling.vs", "modeling/modeling.fs");
    // Turned a quarter about x, instances 3 (-0.5, 0, 0.5), 6 (origin) and 2 (0.5, 0, 0.5) form a V
    // whose vertex is the frame's centre and whose arms reach down to the left and to the right.
    QMatrix4x4 view;
    view.rotate(90.0f, 1, 0, 0);
    manager->setModelViewMatrix(view);
    manager->selectElements({protein(3), protein(6), protein(2)});
    manager->measureAngle();
    ASSERT_EQ(1, manager->getMeasurementCount());
    manager->render();
    EXPECT_NO_GL_ERROR("render");

    QOpenGLFramebufferObject* layer = core->fbo("selections");
    // Halfway along each arm: normalised (-0.25, -0.25) and (0.25, -0.25).
    for (int x : {width * 3 / 8, width * 5 / 8}) {
        SCOPED_TRACE(x);
        bool green = false;
        for (int y = height * 3 / 8 - 2; y <= height * 3 / 8 + 2; ++y)
            green = green || PixelReadback::near(QVector4D(0, 1, 0, 1), PixelReadback::pixelAt(layer, 0, x, y), 0.01f);
        EXPECT_TRUE(green);
    }
    QVector<QVector3D> positions;
    QVector<QString> texts;
    manager->renderText(positions, texts);
    EXPECT_EQ(QVector<QString>{QStringLiteral("90.00") + QChar(0x00B0)}, texts);
}

} // namespace
