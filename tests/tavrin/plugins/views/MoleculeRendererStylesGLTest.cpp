// The molecular frame of a small sample scene (two proteins and a lipid) at 320 x 180 under every
// switch of the settings form, and the styles for unselected molecules on a scene where one
// protein is selected: what reaches "molecules", the picture the scene composes as its layer 0.
#include "MoleculeRendererFixture.h"

#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

bool nearByte(const QVector4D& actual, const QVector4D& expected)
{
    // 1.5 / 255 is about 0.0059, a little over one 8-bit step but under two.
    return PixelReadback::near(actual, expected, 1.5f / 255.0f);
}

bool nearlyBlack(const QVector4D& pixel)
{
    // Only red, green and blue count; alpha is ignored. (0.09, 0.05, 0.0) counts as nearly black,
    // while (0.12, 0.0, 0.0) does not.
    return std::max({pixel.x(), pixel.y(), pixel.z()}) < 0.1f;
}

class SampleSceneFixture : public MoleculeRendererFixture
{
protected:
    // The resize and viewport come first, so the manual frame buffer exists and matches the 320 x
    // 180 view. Then both proteins are added and uploaded together, and the lipid is added and
    // uploaded with copyDataToGPU.
    void SetUp() override
    {
        MoleculeRendererFixture::SetUp();
        renderer->resizeGL(width, height);
        functions.glViewport(0, 0, width, height);
        selected = addProtein(leftProtein, blob());
        unselected = addProtein(rightProtein, blob());
        uploadProteins();
        addLipid(lipid, blob());
        renderer->getLipidRenderer()->copyDataToGPU();
    }

    // Only the left protein is highlighted. This leaves the right one as the unselected molecule
    // on which the styles act.
    void selectLeftProtein() { renderer->hightlightInstances({selected}); }

    void renderFrame()
    {
        renderer->render();
        EXPECT_NO_GL_ERROR("frame");
    }

    QPoint leftPixel() const { return pixelOfView(leftProtein); }
    QPoint rightPixel() const { return pixelOfView(rightProtein); }

    // The proteins sit mirrored at 0.24 view units either side of the centre at equal depth. Their
    // pixels share a row, with the left one at the selected protein.
    const QVector3D leftProtein{-0.24f, 0.0f, -1.0f};
    const QVector3D rightProtein{0.24f, 0.0f, -1.0f};
    // In Angstrom: 0.2 view units above the middle of the view.
    const QVector3D lipid{0.0f, 10.0f, -50.0f};
    // Both hold -1 until SetUp stores the indices that addProtein returns.
    int selected = -1;
    int unselected = -1;
};

// ---------------------------------------------------------------------------------------------
// Every switch of the form gives a picture
// ---------------------------------------------------------------------------------------------

struct SwitchCase
{
    // The case name is printed by PrintTo and becomes the generated test name.
    const char* name;
    // Setting keys and values, applied in order through set().
    std::vector<std::pair<const char*, QVariant>> settings;
    // When true, the left protein is highlighted before the settings are applied.
    bool selectOne;
};

// Lets gtest print the case as its name rather than as raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormSwitchGLTest : public SampleSceneFixture, public ::testing::WithParamInterface<SwitchCase>
{
};

// Each case applies its settings to the same sample scene. It then checks that the finished
// "molecules" image shows molecules that are mostly not black.
TEST_P(FormSwitchGLTest, PictureIsNeitherEmptyNorBlack)
{
    const SwitchCase& c = GetParam();
    if (c.selectOne)
        selectLeftProtein();
    for (const auto& [key, value] : c.settings)
        set(key, value);
    // A few frames: the occlusion-culling flags of one frame serve the next.
    for (int frame = 0; frame < 3; ++frame)
        renderFrame();

    const QVector<QVector4D> picture = read("molecules");
    int drawn = 0;
    int black = 0;
    // Background pixels are skipped. Every other pixel counts as drawn, and the drawn pixels that
    // are nearly black are counted apart.
    for (const QVector4D& pixel : picture) {
        if (nearByte(pixel, background))
            continue;
        ++drawn;
        black += nearlyBlack(pixel) ? 1 : 0;
    }
    EXPECT_GT(drawn, 100) << "molecules are drawn";
    // The black pixels must stay under a quarter of the drawn ones. With 400 drawn pixels, up to
    // 99 may be black.
    EXPECT_LT(black, drawn / 4) << black << " of " << drawn << " drawn pixels are black";
    // The selected protein's own pixel must be coloured in every case, including the styles that
    // change the unselected one.
    const QVector4D selectedProtein = pixel("molecules", 0, leftPixel());
    EXPECT_FALSE(nearByte(selectedProtein, background)) << str(selectedProtein);
    EXPECT_FALSE(nearlyBlack(selectedProtein)) << str(selectedProtein);
}

// Values are passed as QVariant and read by set() under the keys exactly as written, including
// "computeOcclusionColling". The style names appear with the capitalisation used in the form.
INSTANTIATE_TEST_SUITE_P(
    Table, FormSwitchGLTest,
    ::testing::Values(SwitchCase{"Defaults", {}, false}, SwitchCase{"SsaoOff", {{"enableSSAO", false}}, false},
                      SwitchCase{"SsaoOffWithoutTransparency",
                                 {{"enableSSAO", false}, {"enableTransparency", false}}, false},
                      SwitchCase{"TransparencyOff", {{"enableTransparency", false}}, false},
                      SwitchCase{"GhostingStyle", {{"style", "Ghosting"}}, true},
                      SwitchCase{"ContoursStyle", {{"style", "Contours"}}, true},
                      SwitchCase{"DontRenderStyle", {{"style", "Don't Render"}}, true},
                      SwitchCase{"GhostingStyleWithoutSsao", {{"style", "Ghosting"}, {"enableSSAO", false}}, true},
                      SwitchCase{"GhostingCheckBox", {{"ghosting", true}}, false},
                      SwitchCase{"ComputeOcclusionCulling", {{"computeOcclusionColling", true}}, false},
                      SwitchCase{"UseOcclusionCulling",
                                 {{"computeOcclusionColling", true}, {"useOcclusionCulling", true}}, false},
                      SwitchCase{"ShowDepth", {{"showDepth", true}}, false},
                      SwitchCase{"ShowOcclusionBuffer", {{"showOcclusionBuffer", true}}, false},
                      SwitchCase{"CutPlane", {{"cutPlane", 2.0}}, false},
                      SwitchCase{"VisibilityFlagToCull", {{"visibilityFlagToCull", 5}}, false},
                      SwitchCase{"NewDrawcall", {{"newDrawcall", true}}, false},
                      SwitchCase{"NewDrawcallWithoutSsao", {{"newDrawcall", true}, {"enableSSAO", false}}, false},
                      SwitchCase{"NewDrawcallCopyingAll", {{"newDrawcall", true}, {"copyAllMoleculesToFbo", true}},
                                 false}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Without ambient occlusion: shaded, not black and not the renderers' raw output
// ---------------------------------------------------------------------------------------------

class AmbientOcclusionSwitchGLTest : public SampleSceneFixture
{
};

TEST_F(AmbientOcclusionSwitchGLTest, OffShadesWithoutOcclusion)
{
    set("enableSSAO", false);
    // With occlusion off, both blurred occlusion buffers hold 1 at the protein, and the final
    // colour there must not be black.
    renderFrame();
    // Occlusion terms of 1: the shaded image is the composite's colour as it is.
    for (const char* term : {"ssaoBufferBlurred", "ssaoBuffer2Blurred"})
        EXPECT_TRUE(nearByte(pixel(term, 0, leftPixel()), QVector4D(1, 1, 1, 1))) << term;
    const QVector4D shadedOff = pixel("molecules", 0, leftPixel());
    EXPECT_FALSE(nearlyBlack(shadedOff)) << str(shadedOff);

    set("enableSSAO", true);
    set("style", "Don't Render");
    renderFrame();
    const QVector4D shadedOn = pixel("molecules", 0, leftPixel());
    // Occlusion only darkens: the same colour with occlusion is no brighter.
    EXPECT_LE(shadedOn.x(), shadedOff.x() + 1.5f / 255.0f);
    EXPECT_LE(shadedOn.y(), shadedOff.y() + 1.5f / 255.0f);
}

// ---------------------------------------------------------------------------------------------
// The occlusion-flag view that the form's "Cut Plane" number switches on
// ---------------------------------------------------------------------------------------------

// The view shows the flag of instance i as the 2 x 2 cell i from the bottom left: green for an
// instance the occlusion pass saw, red for one it did not (every flag is 0 until the pass runs).
struct FlagViewCase
{
    // The case name is printed by PrintTo and becomes the generated test name.
    const char* name;
    // Setting keys and values, applied in order through set().
    std::vector<std::pair<const char*, QVariant>> settings;
    // Colour of the two instances' cells, or no value when the picture must show there.
    std::optional<QVector4D> cells;
};

void PrintTo(const FlagViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class OcclusionFlagViewGLTest : public SampleSceneFixture, public ::testing::WithParamInterface<FlagViewCase>
{
};

TEST_P(OcclusionFlagViewGLTest, FinishedPictureShowsTheFlagsOnlyWhenSwitchedOn)
{
    // The settings go in before two frames are drawn. The flag cells are read from the second
    // frame.
    const FlagViewCase& c = GetParam();
    for (const auto& [key, value] : c.settings)
        set(key, value);
    for (int frame = 0; frame < 2; ++frame)
        renderFrame();

    // Pixels (0, 0) and (1, 1) fall in cell 0, and (2, 0) and (3, 1) in cell 1. These are the 2 x
    // 2 cells of the two proteins.
    for (QPoint cell : {QPoint(0, 0), QPoint(1, 1), QPoint(2, 0), QPoint(3, 1)}) {
        const QVector4D shown = pixel("molecules", 0, cell);
        if (c.cells)
            EXPECT_TRUE(nearByte(shown, *c.cells)) << "cell pixel " << cell.x() << "," << cell.y() << ": " << str(shown);
        else
            EXPECT_TRUE(nearByte(shown, background)) << "cell pixel " << cell.x() << "," << cell.y() << ": " << str(shown);
    }
    // Pixel (4, 0) would belong to cell 2. It must stay background because only two flags are
    // shown.
    const QVector4D pastTheFlags = pixel("molecules", 0, QPoint(4, 0));
    EXPECT_TRUE(nearByte(pastTheFlags, background)) << "no third instance: " << str(pastTheFlags);
    // The flag view only overlays cells; the protein pixel must still be drawn.
    EXPECT_FALSE(nearByte(pixel("molecules", 0, leftPixel()), background)) << "the proteins are still drawn";
}

// Flag colours: green for an instance the occlusion pass saw, red for one it did not.
const QVector4D seen(0, 1, 0, 1);
const QVector4D unseen(1, 0, 0, 1);

// A "cutPlane" value of 0 or no value shows no cells. The cells are green only when
// "computeOcclusionColling" is set. For example, a value of 8 without it leaves every flag at 0,
// so both cells show red.
INSTANTIATE_TEST_SUITE_P(
    Table, OcclusionFlagViewGLTest,
    ::testing::Values(
        FlagViewCase{"FormValueHalf", {{"cutPlane", 0.5}, {"computeOcclusionColling", true}}, seen},
        FlagViewCase{"FormValueEightBeforeAnyOcclusionPass", {{"cutPlane", 8.0}}, unseen},
        FlagViewCase{"TypedOnTheConsole", {{"cutPlane", "0.5"}, {"computeOcclusionColling", "true"}}, seen},
        FlagViewCase{"DefaultFrame", {{"cutPlane", 8.0}, {"enableTransparency", false}, {"computeOcclusionColling", true}},
                     seen},
        FlagViewCase{"WithoutAmbientOcclusion", {{"cutPlane", 1.0}, {"enableSSAO", false}}, unseen},
        FlagViewCase{"KeyNotSet", {{"computeOcclusionColling", true}}, std::nullopt},
        FlagViewCase{"FormValueZero", {{"cutPlane", 0.0}, {"computeOcclusionColling", true}}, std::nullopt},
        FlagViewCase{"ShowOcclusionBufferBoxActsOnNothing", {{"showOcclusionBuffer", true}}, std::nullopt}),
    [](const ::testing::TestParamInfo<FlagViewCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Styles for unselected molecules
// ---------------------------------------------------------------------------------------------

class SecondaryPartsGLTest : public SampleSceneFixture
{
protected:
    // Draws one DontRender frame and returns the unselected protein's shaded colour before any
    // style applies. It changes the style setting, so callers must set their own style afterwards.
    QVector4D shadedColourOfRightProteinWithoutStyle()
    {
        set("style", "Don't Render");
        renderFrame();
        return pixel("molecules_withSSAO", 0, rightPixel());
    }
};

// With Ghosting and the left protein selected, the right protein's index reaches only attachment 3
// of "secondaryParts". The left one reaches only "molecules".
TEST_F(SecondaryPartsGLTest, UnselectedMoleculesAreDrawnIntoTheSecondaryPartsOnly)
{
    selectLeftProtein();
    set("style", "Ghosting");
    renderFrame();
    EXPECT_EQ(float(unselected), pixel("secondaryParts", 3, rightPixel()).x()) << "unselected protein";
    EXPECT_EQ(-1.0f, pixel("secondaryParts", 3, leftPixel()).x()) << "the selected one is not secondary";
    EXPECT_EQ(-1.0f, pixel("molecules", 3, rightPixel()).x()) << "nor is the unselected one primary";
    EXPECT_EQ(float(selected), pixel("molecules", 3, leftPixel()).x());
}

// The Contours frame fills "secondaryParts" first. Then every id must be back at -1 in both
// secondary buffers after unhighlightAll and one more frame.
TEST_F(SecondaryPartsGLTest, SecondaryPartsAreClearedEveryFrame)
{
    selectLeftProtein();
    set("style", "Contours");
    renderFrame();
    ASSERT_EQ(float(unselected), pixel("secondaryParts", 3, rightPixel()).x());
    renderer->unhighlightAll();
    renderFrame();
    for (const char* fbo : {"secondaryParts", "secondaryParts-alpha"})
        for (const QVector4D& ids : read(fbo, 3))
            ASSERT_EQ(-1.0f, ids.x()) << fbo;
    // With nothing highlighted, the right protein is drawn as a primary molecule again.
    EXPECT_EQ(float(unselected), pixel("molecules", 3, rightPixel()).x()) << "nothing selected: all are primary";
}

TEST_F(SecondaryPartsGLTest, GhostingShowsUnselectedMoleculesFaintlyAndKeepsTheBackground)
{
    const QVector4D fullColour = shadedColourOfRightProteinWithoutStyle();
    selectLeftProtein();
    set("style", "Ghosting");
    renderFrame();
    // 0.3 of the unselected protein's own colour over 0.7 of the background.
    const QVector4D ghost = pixel("molecules", 0, rightPixel());
    const QVector4D expected(0.3f * fullColour.x() + 0.7f * background.x(),
                             0.3f * fullColour.y() + 0.7f * background.y(),
                             0.3f * fullColour.z() + 0.7f * background.z(), 1.0f);
    EXPECT_TRUE(PixelReadback::near(ghost, expected, 0.05f)) << str(ghost) << " " << str(expected);
    EXPECT_FALSE(nearByte(ghost, background));
    // Pixel (3, 3) lies far from both proteins; ghosting must leave the background there
    // unchanged.
    EXPECT_TRUE(nearByte(pixel("molecules", 0, QPoint(3, 3)), background)) << "the view is not darkened";
    const QVector4D solid = pixel("molecules", 0, leftPixel());
    EXPECT_FALSE(nearByte(solid, background));
    EXPECT_FALSE(nearlyBlack(solid));
    // The ghosted protein writes a global id of 0 into attachment 5 of "molecules".
    EXPECT_EQ(0.0f, pixel("molecules", 5, rightPixel()).x()) << "the ghost's global id joins the frame's";
}

TEST_F(SecondaryPartsGLTest, GhostingWithNothingSelectedLeavesThePictureAsItIs)
{
    set("style", "Don't Render");
    renderFrame();
    // Whole images are compared exactly: with nothing selected, Ghosting must match the DontRender
    // frame pixel for pixel.
    const QVector<QVector4D> plain = read("molecules");
    set("style", "Ghosting");
    renderFrame();
    EXPECT_EQ(plain, read("molecules"));
}

TEST_F(SecondaryPartsGLTest, ContoursOutlineEachUnselectedMolecule)
{
    selectLeftProtein();
    set("style", "Contours");
    renderFrame();
    // The unselected protein's interior shows the background; only its outline is drawn.
    EXPECT_TRUE(nearByte(pixel("molecules", 0, rightPixel()), background)) << "inside the outline";
    // Along the row through the unselected protein: its two edges are outlined in white at 0.8.
    const QVector4D outline(0.8f + 0.2f * background.x(), 0.8f + 0.2f * background.y(),
                            0.8f + 0.2f * background.z(), 0.8f * 0.8f + 0.2f);
    int outlined = 0;
    // The scan covers the right half of the row through the unselected protein. Between two and
    // six pixels must match the outline within 0.02: both edges, each at most a few pixels wide.
    for (int x = width / 2; x < width; ++x)
        outlined += PixelReadback::near(pixel("molecules", 0, QPoint(x, rightPixel().y())), outline, 0.02f) ? 1 : 0;
    EXPECT_GE(outlined, 2);
    EXPECT_LE(outlined, 6);
    const QVector4D solid = pixel("molecules", 0, leftPixel());
    EXPECT_FALSE(nearByte(solid, background));
}

TEST_F(SecondaryPartsGLTest, ContoursWithLabelsOutlineTheRegionsAndWriteTheOutlineIds)
{
    // The labelling buffer holds one vec4 per instance, and its z component gives the region.
    // Instance 0 has region 0 and instance 1 has region 5.
    unsigned int labels = 0;
    functions.glGenBuffers(1, &labels);
    // Instance 1, the unselected protein, lies in region 5.
    core->copyArrayToBuffer(std::vector<QVector4D>{QVector4D(0, 0, 0, 0), QVector4D(0, 0, 5, 0)}, labels,
                            GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    renderer->setLabelingInfoGPUBuffer(labels);
    selectLeftProtein();
    // The default frame: the transparency frame runs the region pass again for the transparent twin.
    set("enableTransparency", false);
    set("style", "Contours");
    renderFrame();
    // Attachment 1 of "multiscale-contours-regions" at the right protein holds instance 1 in x and
    // region 5 in y. Pixels outside any secondary part hold -1.
    EXPECT_EQ(QVector4D(1, 5, 0, 1), pixel("multiscale-contours-regions", 1, rightPixel()));
    EXPECT_EQ(QVector4D(-1, -1, -1, 1), pixel("multiscale-contours-regions", 1, QPoint(3, 3)));
    // The outline ids (0) go into the molecule frame buffer's id attachment; inside stays -1.
    int outlineIds = 0;
    // Pixels along the row whose global id is exactly 0 count as outline pixels; there must be at
    // least the two edges.
    for (int x = width / 2; x < width; ++x)
        outlineIds += pixel("molecules", 5, QPoint(x, rightPixel().y())).x() == 0.0f ? 1 : 0;
    EXPECT_GE(outlineIds, 2);
    EXPECT_EQ(-1.0f, pixel("molecules", 5, rightPixel()).x());
    // The test created the labelling buffer, so it deletes it here.
    functions.glDeleteBuffers(1, &labels);
}

// Without a labelling buffer, each instance is its own region: the right protein shows instance 1
// and region 1. No log line containing "skipped" may appear.
TEST_F(SecondaryPartsGLTest, ContoursWithoutLabelsMakeEachInstanceARegionAndLogNothingAmiss)
{
    selectLeftProtein();
    // The default frame: the transparency frame runs the region pass again for the transparent twin.
    set("enableTransparency", false);
    set("style", "Contours");
    MessageCapture capture;
    renderFrame();
    EXPECT_FALSE(capture.contains("skipped"));
    EXPECT_EQ(QVector4D(1, 1, 0, 1), pixel("multiscale-contours-regions", 1, rightPixel()));
    EXPECT_EQ(QVector4D(-1, -1, -1, 1), pixel("multiscale-contours-regions", 1, leftPixel()))
        << "the selected protein is no secondary part";
}

// With DontRender, the right protein stays primary even though it is unselected. The secondary ids
// stay at -1, and the final image equals the contoured one exactly.
TEST_F(SecondaryPartsGLTest, DontRenderDrawsEveryMoleculeAsPrimaryAndLeavesTheFrameIds)
{
    selectLeftProtein();
    set("style", "Don't Render");
    renderFrame();
    EXPECT_EQ(float(unselected), pixel("molecules", 3, rightPixel()).x());
    EXPECT_EQ(-1.0f, pixel("secondaryParts", 3, rightPixel()).x());
    EXPECT_EQ(-1.0f, pixel("molecules", 5, QPoint(3, 3)).x());
    EXPECT_EQ(read("molecules_withContours"), read("molecules"));
}

} // namespace
