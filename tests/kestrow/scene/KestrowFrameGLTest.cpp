// Frames of the modeling scene at 320 x 180: the output picture, the displayed frame buffer, the
// preset blend, the near/far log, the status bar and the pixel read-back.

#include "KestrowSceneGLFixture.h"

#include "core/SmoothCamera.h"
#include "editor/Editor.h"
#include "editor/Value.h"
#include "gui/ImGuiWrapper.h"
#include "plugins/views/FiberRenderer.h"
#include "plugins/views/LipidRenderer.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QStatusBar>
#include <QVector2D>

namespace {

// Channel values 13, 28 and 36 out of 255; complementary inverts each channel and is the colour
// the scale bar's tick is checked against.
const QVector4D background(13 / 255.0f, 28 / 255.0f, 36 / 255.0f, 1.0f);
const QVector4D complementary(1 - 13 / 255.0f, 1 - 28 / 255.0f, 1 - 36 / 255.0f, 1.0f);

class KestrowFrameGLTest : public KestrowSceneGLTest
{
protected:
    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        // The overlay's panels would cover parts of the picture; the grid is drawn from the next
        // buffer rebuild on.
        scene->getImGui()->toggleHideAllGui();
        scene->getRulesManager()->setShowGrid(true);
    }

    // Attachment 0 of the "kestrow" buffer holds the output picture that the pixel checks read.
    QVector4D outputPixel(int x, int y) { return PixelReadback::pixelAt(core->fbo("kestrow"), 0, x, y); }

    // Where the midpoint of an axis lands: the shader's placement computed on the CPU.
    QPoint axisMidpointPixel(QVector3D axis) const
    {
        // The rotation is applied inverted, half of the axis is mapped, the result is projected
        // orthographically, and it is shifted by -0.9 in clip x and y.
        const QMatrix4x4 ortho = Kestrow::axesProjection(width, height);
        const QMatrix3x3 rotation = scene->getCamera()->getRotation().toRotationMatrix();
        // A rotation matrix is orthonormal, so its transpose is its inverse.
        QMatrix4x4 inverse(rotation);
        inverse = inverse.transposed();
        const QVector4D clip = ortho * QVector4D(inverse.map(axis * 0.5f), 1.0f) + QVector4D(-0.9f, -0.9f, 0, 0);
        // Clip space -1..1 maps to pixels; for example, clip x -0.9 gives (-0.45 + 0.5) * 320 =
        // 16.
        return QPoint(int((clip.x() * 0.5f + 0.5f) * width), int((clip.y() * 0.5f + 0.5f) * height));
    }

    // The strongest pixel of one colour channel in a 5 x 5 patch around p.
    QVector4D dominantAround(QPoint p, int channel)
    {
        // best starts as the zero vector, so a patch where no pixel's channel exceeds the next
        // channel returns zeros, and the colour check then fails.
        QVector4D best;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QVector4D pixel = outputPixel(p.x() + dx, p.y() + dy);
                // Each channel is compared with the next one (red with green, green with blue,
                // blue with red), so grey or white pixels, whose channels are equal, never win.
                if (pixel[channel] - pixel[(channel + 1) % 3] > best[channel] - best[(channel + 1) % 3])
                    best = pixel;
            }
        return best;
    }

    void loadPreset(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(QStringLiteral("presets"));
        writeFile(QStringLiteral("presets/") + name, content);
        scene->getEditor()->loadPresetFromFile(name);
    }

    double farPlane() { return scene->getEditor()->getValue(QStringLiteral("farPlaneNano")); }
};

TEST_F(KestrowFrameGLTest, OutputShowsTheBackgroundTheAxesAndTheScaleBar)
{
    scene->getCamera()->setRotation(QQuaternion::fromEulerAngles(25, 150, 0));
    renderFrames({0, 16, 33});
    EXPECT_NO_GL_ERROR("three frames");
    for (const QString& text : messages.texts())
        EXPECT_FALSE(text.contains("no such") || text.contains("draws nothing")) << text.toStdString();

    EXPECT_TRUE(PixelReadback::near(outputPixel(width / 2, height - 4), background))
        << testing::PrintToString(outputPixel(width / 2, height - 4));

    // An axis of length 0.06 is passed, so its midpoint sits at 0.03 along that axis.
    const QVector4D red = dominantAround(axisMidpointPixel({0.06f, 0, 0}), 0);
    const QVector4D green = dominantAround(axisMidpointPixel({0, 0.06f, 0}), 1);
    const QVector4D blue = dominantAround(axisMidpointPixel({0, 0, 0.06f}), 2);
    EXPECT_TRUE(PixelReadback::near(red, {1, 0, 0, 1}, 0.05f)) << testing::PrintToString(red);
    EXPECT_TRUE(PixelReadback::near(green, {0, 1, 0, 1}, 0.05f)) << testing::PrintToString(green);
    EXPECT_TRUE(PixelReadback::near(blue, {0, 0, 1, 1}, 0.05f)) << testing::PrintToString(blue);

    // The bar's right tick stands at clip x 0.95, its middle at clip y -0.94.
    const int tickX = int(0.975f * width);
    // For x, (0.95 + 1) / 2 = 0.975 gives pixel 312; for y, (-0.94 + 1) / 2 = 0.03 gives 0.03 *
    // 180 = 5.4, cut to row 5.
    const int tickY = int(0.03f * height);
    bool tickFound = false;
    // One pixel either side in x absorbs the rounding of the tick's position.
    for (int dx = -1; dx <= 1 && !tickFound; ++dx)
        tickFound = PixelReadback::near(outputPixel(tickX + dx, tickY), complementary, 0.05f);
    EXPECT_TRUE(tickFound) << testing::PrintToString(outputPixel(tickX, tickY));
}

TEST_F(KestrowFrameGLTest, CombinedFrameShowsTheGridOfTheRulesLayer)
{
    renderFrames({0, 16, 33});
    // The camera looks along the grid's plane: the grid is one line across the middle rows.
    QOpenGLFramebufferObject* combined = core->fbo("final-frame-combined");
    // Every fourth column of the five middle rows is sampled, 80 * 5 = 400 samples, and more than
    // 10 of them must differ from the background.
    int differing = 0;
    for (int y = height / 2 - 2; y <= height / 2 + 2; ++y)
        for (int x = 0; x < width; x += 4)
            differing += PixelReadback::near(PixelReadback::pixelAt(combined, 0, x, y), background) ? 0 : 1;
    EXPECT_GT(differing, 10);
    EXPECT_TRUE(PixelReadback::near(PixelReadback::pixelAt(combined, 0, width / 2, height - 4), background));
}

TEST_F(KestrowFrameGLTest, ChoosingAnotherAttachmentChangesTheOutput)
{
    renderFrames({0, 16});
    const QVector<QVector4D> combined = PixelReadback::readAttachment(core->fbo("kestrow"), 0);
    EXPECT_EQ(QString("final-frame-combined"), scene->getDisplayedFboName());

    // The slot is invoked by name, and the call returns false if scene has no invokable showFbo
    // taking a QString and an int.
    ASSERT_TRUE(QMetaObject::invokeMethod(scene.get(), "showFbo", Q_ARG(QString, "modeling"), Q_ARG(int, 1)));
    renderFrames({33});
    EXPECT_EQ(QString("modeling"), scene->getDisplayedFboName());
    EXPECT_EQ(1, scene->getDisplayedAttachment());
    EXPECT_NE(combined, PixelReadback::readAttachment(core->fbo("kestrow"), 0));
}

TEST_F(KestrowFrameGLTest, PresetBlendRunsForOneSecondAfterTheFrameOfTheChoice)
{
    // The preset is loaded after the frame at 100 ms, so the blend start recorded is 100.
    renderFrames({0, 100});
    loadPreset("far", "farPlaneNano:8\n");
    EXPECT_EQ(100, scene->getPresetBlendStart());
    EXPECT_DOUBLE_EQ(16.0, farPlane()) << "choosing a preset changes nothing before the next frame";

    renderFrames({600});
    // The frame at 600 is 500 ms into the 1000 ms blend; halfway from the default of 16 to the
    // preset's 8 gives exactly 12.
    EXPECT_NEAR(12.0, farPlane(), 1e-6) << "half way, eased in and out";
    renderFrames({1099});
    const double lastBlended = farPlane();
    EXPECT_NEAR(8.0, lastBlended, 1e-3);
    // At 1100 the full 1000 ms have passed, so the start returns to -1, the marker for no blend.
    renderFrames({1100});
    EXPECT_EQ(-1, scene->getPresetBlendStart());
    EXPECT_DOUBLE_EQ(lastBlended, farPlane()) << "the frame that ends the blend blends nothing";
}

TEST_F(KestrowFrameGLTest, PresetChosenAtFrameTimeZeroStillBlends)
{
    renderFrames({0});
    loadPreset("far", "farPlaneNano:8\n");
    // A start of 0 is a real start, kept apart from -1, and 500 ms later the value is again
    // halfway at 12.
    EXPECT_EQ(0, scene->getPresetBlendStart());
    renderFrames({500});
    EXPECT_NEAR(12.0, farPlane(), 1e-6);
}

TEST_F(KestrowFrameGLTest, LogsNearAndFarOnlyWhenTheyChange)
{
    renderFrames({0, 16, 33});
    // Three frames produce the line once; changing far to 10 makes the next two frames produce one
    // new line, and the camera takes the value.
    EXPECT_EQ(1, messages.count("near = 0.01048, far = 16"));
    scene->getEditor()->getValues().value("farPlaneNano")->setValue(10.0);
    renderFrames({50, 66});
    EXPECT_EQ(1, messages.count("near = 0.01048, far = 10"));
    EXPECT_DOUBLE_EQ(10.0, double(scene->getCamera()->getFar()));
}

TEST_F(KestrowFrameGLTest, ManualLevelOfDetailIsThePresetValueCutToAnInteger)
{
    const struct
    {
        double sliderValue;
        double value;
        int level;
    } cases[] = {{2.0, 2.7, 2}, {1.0, 1.99, 1}, {3.0, 3.0, 3}, {0.0, 0.4, 0}};
    Value* manualLod = scene->getEditor()->getValues().value("manualLOD");
    ASSERT_NE(nullptr, manualLod);
    MoleculeRenderer* renderer = scene->getMoleculeRenderer();
    int time = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // With the slider already on the integer part, the value keeps its fraction.
        manualLod->setValue(c.sliderValue);
        manualLod->setValue(c.value);
        ASSERT_DOUBLE_EQ(c.value, manualLod->getValue());
        // Each case renders at a frame time 16 ms after the previous one.
        renderFrames({time += 16});
        EXPECT_EQ(c.level, renderer->getProteinRenderer()->getManualLODLevel());
        EXPECT_EQ(c.level, renderer->getLipidRenderer()->getManualLODLevel());
        EXPECT_EQ(c.level, renderer->getFiberRenderer()->getManualLODLevel());
    }
}

TEST_F(KestrowFrameGLTest, ProjectionUsesTheNearAndFarPresetValues)
{
    renderFrames({0});
    QMatrix4x4 expected;
    // A 20 degree vertical field of view, the 320 / 180 aspect ratio, and the near and far values
    // from the log line above.
    expected.perspective(20.0f, float(double(width) / height), 0.01048f, 16.0f);
    EXPECT_TRUE(qFuzzyCompare(expected, scene->getProjectionMatrix()));
}

TEST_F(KestrowFrameGLTest, StatusBarShowsThePixelReadInThePreviousFrame)
{
    QStatusBar bar;
    scene->setStatusBar(&bar);
    // Right button near the top edge, over the background.
    const QPointF position(width / 2, 3);
    QMouseEvent press(QEvent::MouseButtonPress, position, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    scene->mousePressEvent(&press);

    renderFrames({0});
    EXPECT_EQ(QString("[160,3]"), scene->getMousePositionLabel()->text());
    EXPECT_EQ(QString("Pixel Value: (0.00, 0.00, 0.00, 0.00)"), scene->getPixelValueLabel()->text());
    // The read is queued behind the frame, not waited for: the value arrives with the next frame.
    EXPECT_EQ(QVector4D(), scene->getPixelValue());

    renderFrames({16});
    // 13/255 = 0.051, 28/255 = 0.110 and 36/255 = 0.141 print as 0.05, 0.11 and 0.14.
    EXPECT_EQ(QString("Pixel Value: (0.05, 0.11, 0.14, 1.00)"), scene->getPixelValueLabel()->text());
    EXPECT_TRUE(PixelReadback::near(scene->getPixelValue(), background)) << testing::PrintToString(scene->getPixelValue());
    EXPECT_TRUE(scene->getFpsLabel()->text().endsWith(" FPS"));
}

TEST_F(KestrowFrameGLTest, FrameWithTheCameraOnItsTargetReturns)
{
    SmoothCamera* camera = scene->getCamera();
    // The camera is placed at zero distance from its target; only the absence of GL errors is
    // checked.
    camera->setPosition(camera->getTargetPosition());
    renderFrames({0, 16});
    EXPECT_NO_GL_ERROR("frames with the camera on its target");
}

TEST_F(KestrowFrameGLTest, DepthTexturesGetStorageOfTheInternalSizeAndFollowAResize)
{
    // The texture is bound, the width of mip level 0 is queried through the GL 4.3 functions, and
    // the binding is cleared before returning.
    auto depthTextureWidth = [this](unsigned int texture) {
        GLint size = 0;
        core->glBindTexture(GL_TEXTURE_2D, texture);
        core->gl43()->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size);
        core->glBindTexture(GL_TEXTURE_2D, 0);
        return size;
    };
    renderFrames({0});
    EXPECT_EQ(width, depthTextureWidth(scene->getDepthTextures()[1]));
    // Both the core and the scene get the new size before the next frame rebuilds the depth
    // storage.
    core->resizeGL(160, 90);
    scene->resizeGL(160, 90);
    renderFrames({16});
    EXPECT_EQ(160, depthTextureWidth(scene->getDepthTextures()[1]));
    EXPECT_NO_GL_ERROR("frame after resize");
}

TEST_F(KestrowFrameGLTest, MaxDepthPassKeepsTheNearestModelingDepthWhenSwitchedOn)
{
    scene->setMaxDepthPassEnabled(true);
    renderFrames({0, 16});
    EXPECT_NO_GL_ERROR("max-depth pass");
    // The red channel of pixel (0, 0) of the max-depth buffer holds the kept depth, which must lie
    // strictly between 0 and the cleared value.
    const QVector4D nearest = PixelReadback::pixelAt(scene->getMaxDepthFbo(), 0, 0, 0);
    // The grid line is nearer than the cleared depth of 1.
    EXPECT_LT(nearest.x(), 0.999f) << testing::PrintToString(nearest);
    EXPECT_GT(nearest.x(), 0.0f) << testing::PrintToString(nearest);
}

} // namespace
