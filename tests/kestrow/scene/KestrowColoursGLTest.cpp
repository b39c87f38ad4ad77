// Protein colours in the modeling scene's picture at 320 x 180: one placed instance of each of the
// two library types (red and blue in the library file), read back from the combined frame with
// the built-in type palette, with the library's colours through the visibility panel's "Use
// Custom Colors" box, and with a colour the selections layer gives one type.

#include "KestrowSceneGLFixture.h"

#include "commands/CommandLine.h"
#include "core/SmoothCamera.h"
#include "gui/ImGuiWrapper.h"
#include "library/ElementsLibrary.h"
#include "modeling/SceneRuleElement.h"
#include "panels/VisibilityWidget.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "selection/SelectionsManager.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QOpenGLFramebufferObject>
#include <memory>

namespace {

class KestrowColoursGLTest : public KestrowSceneGLTest
{
protected:
    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        // Neither the overlay's panels nor the grid line may cover the instances.
        scene->getImGui()->toggleHideAllGui();
        scene->getRulesManager()->setShowGrid(false);
        commandLine = std::make_unique<CommandLine>(core.get());
        scene->setCommandLine(commandLine.get());
        // The structures are short helices along z: turned across the view they cover a few
        // dozen pixels each, left (type 0) and right (type 1) of the centre.
        const QQuaternion acrossTheView = QQuaternion::fromAxisAndAngle(1, 0, 0, 90);
        placeInstance("aaaa", {-0.01f, 0, 0}, acrossTheView);
        placeInstance("bbbb", {0.01f, 0, 0}, acrossTheView);
    }

    void TearDown() override
    {
        commandLine.reset();
        KestrowSceneGLTest::TearDown();
    }

    void placeInstance(const QString& pdb, QVector3D position, QQuaternion rotation)
    {
        ElementsLibrary* library = scene->getElementsLibrary();
        const int id = library->addPdbToScene(pdb);
        SceneRuleElement* element = scene->getRulesManager()->getElement(id, 1);
        ASSERT_NE(nullptr, element) << pdb.toStdString();
        element->setPosition(position, true);
        element->setRotation(rotation, true);
        positions.append(position);
    }

    QPoint pixelOf(QVector3D position) const
    {
        const QMatrix4x4 viewProjection = scene->getProjectionMatrix() * scene->getCamera()->getModelViewMatrix();
        const QVector3D ndc = viewProjection.map(position);
        return QPoint(int((ndc.x() * 0.5f + 0.5f) * width), int((ndc.y() * 0.5f + 0.5f) * height));
    }

    // The mean colour of the pixels around an instance that differ from the background; the
    // instance must cover some of them.
    QVector4D instanceColour(int instance)
    {
        QOpenGLFramebufferObject* combined = core->fbo("final-frame-combined");
        const QPoint centre = pixelOf(positions.at(instance));
        QVector4D sum;
        int covered = 0;
        for (int y = centre.y() - 15; y <= centre.y() + 15; ++y)
            for (int x = centre.x() - 12; x <= centre.x() + 12; ++x) {
                const QVector4D pixel = PixelReadback::pixelAt(combined, 0, x, y);
                if (PixelReadback::near(pixel, background, 0.03f))
                    continue;
                sum += pixel;
                ++covered;
            }
        EXPECT_GT(covered, 20) << "instance " << instance << " near pixel " << centre.x() << "," << centre.y();
        return covered > 0 ? sum / float(covered) : QVector4D();
    }

    void renderAndSettle() { renderFrames({time += 16, time += 16}); }

    // Red, green and blue strictly ordered as given (shading darkens, but keeps the hue).
    static bool dominatedBy(const QVector4D& colour, int channel)
    {
        return colour[channel] > colour[(channel + 1) % 3] + 0.15f && colour[channel] > colour[(channel + 2) % 3] + 0.15f;
    }

    void tickUseCustomColors(bool on)
    {
        auto* box = scene->getSelectionsManager()->getVisibilityWidget()->findChild<QCheckBox*>("useCustomColors");
        ASSERT_NE(nullptr, box);
        box->setChecked(on);
    }

    const QVector4D background{13 / 255.0f, 28 / 255.0f, 36 / 255.0f, 1.0f};
    std::unique_ptr<CommandLine> commandLine;
    QVector<QVector3D> positions;
    int time = 0;
};

TEST_F(KestrowColoursGLTest, WithoutCustomColoursBothTypesTakeTheBuiltInWarmPalette)
{
    renderAndSettle();
    EXPECT_NO_GL_ERROR("frames");
    for (int instance : {0, 1}) {
        SCOPED_TRACE(instance);
        const QVector4D colour = instanceColour(instance);
        EXPECT_TRUE(dominatedBy(colour, 0)) << testing::PrintToString(colour);
    }
}

TEST_F(KestrowColoursGLTest, CustomColoursBoxShowsTheLibraryColourOfEachType)
{
    tickUseCustomColors(true);
    renderAndSettle();
    const QVector4D first = instanceColour(0);
    const QVector4D second = instanceColour(1);
    EXPECT_TRUE(dominatedBy(first, 0)) << "library red: " << testing::PrintToString(first);
    EXPECT_TRUE(dominatedBy(second, 2)) << "library blue: " << testing::PrintToString(second);
    EXPECT_TRUE(PixelReadback::near(second * QVector4D(1, 1, 0, 1), QVector4D(0, 0, 0, 1), 0.05f))
        << "pure blue, shaded: " << testing::PrintToString(second);

    tickUseCustomColors(false);
    renderAndSettle();
    EXPECT_TRUE(dominatedBy(instanceColour(1), 0)) << "back to the built-in palette";
}

TEST_F(KestrowColoursGLTest, ColourChosenForATypeInTheSelectionsLayerReachesThePicture)
{
    tickUseCustomColors(true);
    scene->getSelectionsManager()->setCustomColor(1, QVector4D(0, 1, 0, 1));
    renderAndSettle();
    EXPECT_TRUE(dominatedBy(instanceColour(0), 0)) << "the other type keeps its library colour";
    const QVector4D recoloured = instanceColour(1);
    EXPECT_TRUE(dominatedBy(recoloured, 1)) << testing::PrintToString(recoloured);
}

} // namespace
