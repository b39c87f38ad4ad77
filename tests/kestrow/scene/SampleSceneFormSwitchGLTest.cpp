// The sample scene (the sample library of data/modeling/ with the shell model added) at 320 x 180
// under every switch of the Molecule Renderer form, each set on the dock's form as a user sets it:
// the scene's output picture shows the molecules, neither empty nor black. The multi-draw path
// draws as many of the shell's proteins as the default frame does. Once no protein is translucent
// any more, the picture is the one that never had translucency. "Show Depth" shows the molecules'
// depth in their layer without changing how the layers are merged, and unticked gives the
// picture back.
#include "ModelingDataFixture.h"

#include "commands/CommandLine.h"
#include "core/DockWidgetInfo.h"
#include "core/Tavrin.h"
#include "gui/ImGuiWrapper.h"
#include "library/ElementsLibrary.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/MoleculeRendererWidget.h"
#include "rules/RulesManager.h"
#include "scene/Kestrow.h"
#include "support/CoreGLTest.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QSpinBox>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace {

const QVector4D background(13 / 255.0f, 28 / 255.0f, 36 / 255.0f, 1.0f);

bool nearByte(const QVector4D& actual, const QVector4D& expected)
{
    return PixelReadback::near(actual, expected, 1.5f / 255.0f);
}

bool nearlyBlack(const QVector4D& pixel)
{
    return std::max({pixel.x(), pixel.y(), pixel.z()}) < 0.1f;
}

struct FormSwitch
{
    const char* name;
    // Control of the form and the value it is set to.
    std::vector<std::pair<const char*, QVariant>> controls;
    // Selects the instances of one type, so that the styles for unselected molecules have some.
    bool selectOneType;
};

void PrintTo(const FormSwitch& row, std::ostream* out)
{
    *out << row.name;
}

// What the output picture shows where the frame drew molecules in full.
struct MoleculePixels
{
    int molecules = 0;
    int background = 0;
    int black = 0;
    int coloured() const { return molecules - background - black; }
};

std::ostream& operator<<(std::ostream& out, const MoleculePixels& counts)
{
    return out << counts.molecules << " molecule pixels: " << counts.background << " background, " << counts.black
               << " black";
}

class SampleSceneGLTest : public CoreGLTest
{
protected:
    static constexpr int width = 320;
    static constexpr int height = 180;

    void SetUp() override
    {
        CoreGLTest::SetUp();
        ASSERT_TRUE(ModelingDataFixture::copySampleData(SAMPLE_MODELING_DATA, QDir::currentPath()));
        core->resizeGL(width, height);
        scene = std::make_unique<Kestrow>();
        scene->setStart(0);
        scene->setEnd(0);
        scene->init(core.get());
        // As the host does once the view has its size.
        scene->resizeGL(width, height);
        core->addFbo(QStringLiteral("kestrow"));
        // The overlay's panels would cover parts of the picture.
        scene->getImGui()->toggleHideAllGui();
        commandLine = std::make_unique<CommandLine>(core.get());
        scene->setCommandLine(commandLine.get());
        for (const DockWidgetInfo& dock : scene->widgets())
            form = form ? form : qobject_cast<MoleculeRendererWidget*>(dock.widget);
        ASSERT_NE(nullptr, form);
        scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "shell.model"));
    }

    void TearDown() override
    {
        GLTestContext::makeCurrent();
        scene.reset();
        commandLine.reset();
    }

    // Sets the control as a user does: the form sends the command through the dispatcher.
    void setOnForm(const char* control, const QVariant& value)
    {
        QWidget* widget = form->findChild<QWidget*>(control);
        ASSERT_NE(nullptr, widget) << control;
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            box->setChecked(value.toBool());
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            combo->setCurrentText(value.toString());
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            spin->setValue(value.toInt());
        else
            FAIL() << control << " is no control this table sets";
    }

    void selectTypeOfFirstPlacedProtein()
    {
        for (ProteinInstanceSceneElement* protein : scene->getRulesManager()->getProteins()) {
            if (protein->isParked())
                continue;
            commandLine->sendCommand(
                Command(nullptr, "action", "selections", "selectTypeId", protein->getProteinTypeId()));
            return;
        }
        FAIL() << "the model placed no protein";
    }

    void renderFrames()
    {
        // A few frames: the occlusion-culling flags of one frame serve the next.
        int time = 0;
        for (int frame = 0; frame < 3; ++frame, time += 16)
            scene->render(time);
    }

    // Frames on a clock that goes on from the last call, so the camera never steps back in time.
    QVector<QVector4D> pictureAfterFrames()
    {
        for (int frame = 0; frame < 2; ++frame, clock += 16)
            scene->render(clock);
        return PixelReadback::readAttachment(core->fbo("final-frame-combined"), 0);
    }

    // Marks the pixels that differ from the reference in any of several further pictures of the
    // unchanged scene: the noise that a comparison with a picture of that scene has to allow.
    void markPixelsTradedWith(const QVector<QVector4D>& reference, std::vector<bool>& traded)
    {
        // Where two spheres meet at equal depth the frames trade a pixel now and then; one
        // picture alone often shows none of it, so each picture adds the pixels it trades.
        constexpr int unchangedPictures = 8;
        traded.resize(size_t(reference.size()), false);
        for (int picture = 0; picture < unchangedPictures; ++picture) {
            const QVector<QVector4D> again = pictureAfterFrames();
            for (int i = 0; i < std::min(reference.size(), again.size()); ++i)
                traded[size_t(i)] = traded[size_t(i)] || !nearByte(reference[i], again[i]);
        }
    }

    // Instance id per pixel of the frame that drew the molecules: the molecule frame, or the
    // renderer's own frame buffer on the multi-draw path (which leaves the molecule frame's ids clear).
    std::vector<int> instanceIds()
    {
        MoleculeRenderer* renderer = scene->getMoleculeRenderer();
        std::vector<int> ids;
        if (!renderer->getNewDrawcall()) {
            for (const QVector4D& pixel : PixelReadback::readAttachment(core->fbo("molecules"), 3))
                ids.push_back(int(pixel.x()));
            return ids;
        }
        QOpenGLFunctions_4_3_Core f;
        f.initializeOpenGLFunctions();
        ids.resize(size_t(width) * height);
        f.glBindFramebuffer(GL_FRAMEBUFFER, renderer->getManualFramebuffer());
        f.glReadBuffer(GL_COLOR_ATTACHMENT3);
        f.glReadPixels(0, 0, width, height, GL_RED_INTEGER, GL_INT, ids.data());
        f.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ids;
    }

    // Distinct instances in view and the pixels they cover.
    std::pair<size_t, size_t> countInstancesAndPixels()
    {
        const std::vector<int> ids = instanceIds();
        std::set<int> distinct(ids.begin(), ids.end());
        distinct.erase(-1);
        return {distinct.size(), size_t(std::count_if(ids.begin(), ids.end(), [](int id) { return id >= 0; }))};
    }

    // Pixels with a molecule's instance id in the molecule frame: what the frame drew in full.
    MoleculePixels countMoleculePixels()
    {
        const std::vector<int> ids = instanceIds();
        const QVector<QVector4D> picture = PixelReadback::readAttachment(core->fbo("kestrow"), 0);
        EXPECT_EQ(int(ids.size()), picture.size()) << "the molecule frame has the size of the picture";
        MoleculePixels counts;
        for (int i = 0; i < std::min(int(ids.size()), picture.size()); ++i) {
            if (ids[size_t(i)] < 0)
                continue;
            ++counts.molecules;
            if (nearByte(picture[i], background))
                ++counts.background;
            else if (nearlyBlack(picture[i]))
                ++counts.black;
        }
        return counts;
    }

    // Depth buffer of a layer, rows from the bottom up as the colour read-back gives them.
    std::vector<float> depthOf(const char* layer)
    {
        QOpenGLFramebufferObject* framebuffer = core->fbo(layer);
        std::vector<float> depths(size_t(width) * height, -1.0f);
        if (!framebuffer)
            return depths;
        QOpenGLFunctions_4_3_Core f;
        f.initializeOpenGLFunctions();
        framebuffer->bind();
        f.glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        framebuffer->release();
        return depths;
    }

    int clock = 0;
    TemporaryWorkingDirectory workDirectory;
    std::unique_ptr<Kestrow> scene;
    std::unique_ptr<CommandLine> commandLine;
    MoleculeRendererWidget* form = nullptr;
};

class SampleSceneFormSwitchGLTest : public SampleSceneGLTest, public ::testing::WithParamInterface<FormSwitch>
{
};

TEST_P(SampleSceneFormSwitchGLTest, PictureIsNeitherEmptyNorBlack)
{
    const FormSwitch& row = GetParam();
    if (row.selectOneType)
        selectTypeOfFirstPlacedProtein();
    for (const auto& [control, value] : row.controls)
        setOnForm(control, value);
    renderFrames();
    EXPECT_NO_GL_ERROR("frames");

    const QVector<QVector4D> picture = PixelReadback::readAttachment(core->fbo("kestrow"), 0);
    const auto drawn = std::count_if(picture.begin(), picture.end(),
                                     [](const QVector4D& pixel) { return !nearByte(pixel, background); });
    EXPECT_GT(drawn, picture.size() / 10) << "the picture is not the background alone";
    const MoleculePixels counts = countMoleculePixels();
    ASSERT_GT(counts.molecules, width * height / 20) << "the shell is in view";
    EXPECT_GT(counts.coloured(), counts.molecules / 2) << counts;
    EXPECT_LT(counts.black, counts.molecules / 4) << counts;
}

const FormSwitch formSwitches[] = {
    {"Defaults", {}, false},
    {"SsaoOff", {{"enableSSAO", false}}, false},
    {"SsaoOffWithoutTransparency", {{"enableSSAO", false}, {"enableTransparency", false}}, false},
    {"TransparencyOff", {{"enableTransparency", false}}, false},
    {"GhostingStyle", {{"style", "Ghosting"}}, true},
    {"ContoursStyle", {{"style", "Contours"}}, true},
    {"DontRenderStyle", {{"style", "Don't Render"}}, true},
    {"GhostingStyleWithoutSsao", {{"style", "Ghosting"}, {"enableSSAO", false}}, true},
    {"GhostingCheckBox", {{"ghosting", true}}, false},
    {"ComputeOcclusionCulling", {{"computeOcclusionColling", true}}, false},
    {"UseOcclusionCulling", {{"computeOcclusionColling", true}, {"useOcclusionCulling", true}}, false},
    {"ShowDepth", {{"showDepth", true}}, false},
    {"ShowOcclusionBuffer", {{"showOcclusionBuffer", true}}, false},
    {"VisibilityFlagToCull", {{"visibilityFlagToCull", 5}}, false},
    {"NewDrawcall", {{"newDrawcall", true}}, false},
};

INSTANTIATE_TEST_SUITE_P(ShellModel, SampleSceneFormSwitchGLTest, ::testing::ValuesIn(formSwitches),
                         [](const ::testing::TestParamInfo<FormSwitch>& info) { return std::string(info.param.name); });

// The two paths draw the same shell: neither may lose instances or pixels the other shows (the
// default path once dropped most spheres on the way from batches to triangles and showed about a
// quarter of the shell).
TEST_F(SampleSceneGLTest, NewDrawcallAndDefaultFrameDrawTheSameProteins)
{
    renderFrames();
    const auto [instances, pixels] = countInstancesAndPixels();
    ASSERT_GT(instances, 20u) << "the default frame shows the shell";

    setOnForm("newDrawcall", true);
    renderFrames();
    EXPECT_NO_GL_ERROR("multi-draw frames");
    const auto [drawnInstances, drawnPixels] = countInstancesAndPixels();
    EXPECT_GE(drawnInstances * 10, instances * 9) << "of " << instances << " instances in the default frame";
    EXPECT_GE(drawnPixels * 10, pixels * 9) << "of " << pixels << " molecule pixels in the default frame";
    EXPECT_GE(instances * 10, drawnInstances * 9) << "of " << drawnInstances << " instances in the multi-draw frame";
    EXPECT_GE(pixels * 10, drawnPixels * 9) << "of " << drawnPixels << " molecule pixels in the multi-draw frame";
}

// ---------------------------------------------------------------------------------------------
// Translucent, then none
// ---------------------------------------------------------------------------------------------

int pixelsApart(const QVector<QVector4D>& a, const QVector<QVector4D>& b)
{
    int apart = std::abs(a.size() - b.size());
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        apart += nearByte(a[i], b[i]) ? 0 : 1;
    return apart;
}

struct TranslucencyCase
{
    const char* name;
    // Whether the frames without translucency have per-instance transparency switched on.
    bool transparencyFrame;
};

void PrintTo(const TranslucencyCase& row, std::ostream* out)
{
    *out << row.name;
}

class SampleSceneTranslucencyGLTest : public SampleSceneGLTest, public ::testing::WithParamInterface<TranslucencyCase>
{
protected:
    void sendToSelections(const char* verb, const char* key, const QVariant& value)
    {
        commandLine->sendCommand(Command(nullptr, verb, "selections", key, value));
    }
};

// The proteins of one type turn half transparent, then opaque again (and are deselected): the
// picture is again the one from before, without a trace of the translucent frames.
TEST_P(SampleSceneTranslucencyGLTest, PictureWithoutTranslucencyEqualsOneThatNeverHadIt)
{
    // The occlusion terms take fresh random samples every frame: without them frames repeat exactly.
    setOnForm("enableSSAO", false);
    setOnForm("enableTransparency", GetParam().transparencyFrame);
    // The culling pass appends visible instances in whatever order the renderer's threads reach
    // them, so where two spheres meet at equal depth a pixel may go either way from one frame to
    // the next: a handful of pixels, where a left-over translucent layer changes a fifth of the view.
    const int settledPixels = width * height / 1000;
    pictureAfterFrames();
    const QVector<QVector4D> neverTranslucent = pictureAfterFrames();
    ASSERT_LE(pixelsApart(neverTranslucent, pictureAfterFrames()), settledPixels) << "the scene stands still";

    setOnForm("enableTransparency", true);
    selectTypeOfFirstPlacedProtein();
    sendToSelections("set", "transparency", 50);
    const QVector<QVector4D> translucent = pictureAfterFrames();
    EXPECT_NO_GL_ERROR("translucent frames");
    ASSERT_GT(pixelsApart(neverTranslucent, translucent), width * height / 100) << "translucency shows";

    sendToSelections("set", "transparency", 0);
    sendToSelections("action", "deselect", "*");
    setOnForm("enableTransparency", GetParam().transparencyFrame);
    EXPECT_LE(pixelsApart(neverTranslucent, pictureAfterFrames()), settledPixels);
}

INSTANTIATE_TEST_SUITE_P(ShellModel, SampleSceneTranslucencyGLTest,
                         ::testing::Values(TranslucencyCase{"TransparencyFrame", true},
                                           TranslucencyCase{"TransparencyOff", false}),
                         [](const ::testing::TestParamInfo<TranslucencyCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Show Depth
// ---------------------------------------------------------------------------------------------

// The shell's compartment skeleton lies partly behind its proteins. Ticked, the molecule layer
// holds the grey of each molecule pixel's depth, and the composed picture takes each pixel from
// the same layer as before: the depth view where the proteins were in front, the skeleton only
// where it was in front. Unticked, the picture is the one from before, but for the pixels that
// pictures of the unchanged scene trade among themselves.
TEST_F(SampleSceneGLTest, ShowDepthShowsTheDepthCopyAndLeavesTheMergeAsItWas)
{
    // The occlusion terms take fresh random samples every frame: without them only the seams trade.
    setOnForm("enableSSAO", false);
    pictureAfterFrames();
    const QVector<QVector4D> before = pictureAfterFrames();
    const QVector<QVector4D> moleculesBefore = PixelReadback::readAttachment(core->fbo("molecules"), 0);
    const std::vector<float> moleculeDepth = depthOf("molecules");
    const std::vector<float> skeletonDepth = depthOf("modeling");
    const std::vector<int> ids = instanceIds();
    ASSERT_EQ(before.size(), moleculesBefore.size());
    ASSERT_EQ(size_t(before.size()), ids.size());
    int skeletonBehindProteins = 0;
    for (size_t i = 0; i < ids.size(); ++i)
        skeletonBehindProteins += ids[i] >= 0 && skeletonDepth[i] < 1.0f && moleculeDepth[i] < skeletonDepth[i];
    ASSERT_GT(skeletonBehindProteins, 100) << "the proteins hide part of the skeleton";

    // The culling pass appends each visible instance's batches through an atomic counter in
    // whatever order the renderer's threads reach them, and the drawing pass draws them in that
    // order: where two spheres meet at equal depth the first drawn keeps the pixel. Nothing in the
    // frame depends on the clock (the fade counts frames, the camera the frame times given here),
    // but the threads' order depends on the machine's load: idle, the frames mostly repeat; busy,
    // a seam of a few pixels goes either way from one frame to the next.
    std::vector<bool> traded;
    markPixelsTradedWith(before, traded);
    const int settledPixels = width * height / 1000;
    ASSERT_LE(std::count(traded.begin(), traded.end(), true), settledPixels) << "the scene stands still";

    setOnForm("showDepth", true);
    const QVector<QVector4D> ticked = pictureAfterFrames();
    EXPECT_NO_GL_ERROR("frames with the depth view");
    const QVector<QVector4D> moleculesTicked = PixelReadback::readAttachment(core->fbo("molecules"), 0);
    ASSERT_EQ(before.size(), ticked.size());
    int notDepth = 0;
    int mergedOtherwise = 0;
    int proteinsShown = 0;
    for (int i = 0; i < before.size(); ++i) {
        if (ids[size_t(i)] < 0)
            continue;
        const float depth = moleculeDepth[size_t(i)];
        notDepth += nearByte(moleculesTicked[i], QVector4D(depth, depth, depth, 1.0f)) ? 0 : 1;
        const bool proteinWasShown = nearByte(before[i], moleculesBefore[i]);
        const bool depthIsShown = nearByte(ticked[i], moleculesTicked[i]);
        proteinsShown += proteinWasShown;
        mergedOtherwise += proteinWasShown != depthIsShown || (!depthIsShown && !nearByte(ticked[i], before[i]));
    }
    ASSERT_GT(proteinsShown, width * height / 20) << "the proteins are in view";
    // A handful of pixels may differ where two spheres meet at equal depth.
    EXPECT_LE(notDepth, settledPixels) << "molecule pixels of the layer that are not the grey of their depth";
    EXPECT_LE(mergedOtherwise, settledPixels) << "pixels the merge takes from another layer than before";

    setOnForm("showDepth", false);
    const QVector<QVector4D> unticked = pictureAfterFrames();
    // The threads may keep to one order for all the pictures before ticking and take the other
    // after unticking; the pictures after unticking trade their seams among themselves, where a
    // trace of the depth view would stay in all of them alike.
    markPixelsTradedWith(unticked, traded);
    const auto unsettledPixels = std::count(traded.begin(), traded.end(), true);
    ASSERT_LE(unsettledPixels, settledPixels) << "the scene stands still";
    EXPECT_LE(pixelsApart(before, unticked), unsettledPixels)
        << "pixels unlike the picture before ticking, beyond those the unchanged scene trades";
}

} // namespace
