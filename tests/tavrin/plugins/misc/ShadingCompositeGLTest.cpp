// The two-pass shading composite and the four-layer frame composition against CPU references.
#include "EffectsGLFixture.h"
#include "support/QtPrinters.h"

#include <QOpenGLFunctions_4_3_Core>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// One row of four pixels: each test puts one case in each pixel.
const int size = 4;
// The same near and far planes go to ssaoCombine and to windowDepthFor, so depths round-trip to
// the intended eye depths.
const float zNear = 0.01f;
const float zFar = 10.0f;

// Hue-chroma-luminance to sRGB through CIE L*a*b* and XYZ (D65), rounded to 1/255.
QVector3D hclToRgb(float h, float c, float l)
{
    // Degrees to radians; hue and chroma give the a and b axes of L*a*b*.
    const double a = std::cos(h * 0.01745329252) * c;
    const double b = std::sin(h * 0.01745329252) * c;
    const double y = (l + 16.0) / 116.0;
    const double x = y + a / 500.0;
    const double z = y - b / 200.0;
    // Above 0.206893034 the Lab function is inverted by cubing, below by its linear segment.
    auto g = [](double t) { return t > 0.206893034 ? t * t * t : (t - 4.0 / 29.0) / 7.787037; };
    auto s = [](double v) {
        // sRGB companding, then rounding to a multiple of 1/255 and clamping to [0, 1].
        const double companded = v <= 0.00304 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        return std::min(std::max(std::round(255.0 * companded) / 255.0, 0.0), 1.0);
    };
    const double X = g(x) * 0.950470, Y = g(y), Z = g(z) * 1.088830;
    return QVector3D(float(s(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z)),
                     float(s(-0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z)),
                     float(s(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z)));
}

// Window depth that the composite turns back into the given eye depth.
float windowDepthFor(float eyeDepth)
{
    // Inverse of the perspective depth mapping: eye depth 10 (zFar) gives (10.01 - 0.02) / 9.99 =
    // 1 in NDC and window depth 1, eye depth 0.01 (zNear) gives (10.01 - 20) / 9.99 = -1 and
    // window depth 0.
    const float zn = (zFar + zNear - 2.0f * zNear * zFar / eyeDepth) / (zFar - zNear);
    return (zn + 1.0f) / 2.0f;
}

QVector3D mixed(const QVector3D& a, const QVector3D& b, float t)
{
    // t = 0 gives a, t = 1 gives b.
    return a * (1.0f - t) + b * t;
}

// One pixel's inputs; composite packs the ids into one texture, the atom into another and the
// depth into a third, with grey as the default colour.
struct Pixel
{
    float instanceId;
    float renderingType;
    float atomId;
    float eyeDepth;
    QVector4D color = QVector4D(0.5f, 0.5f, 0.5f, 1);
};

class ShadingCompositeGLTest : public EffectsGLFixture
{
protected:
    void SetUp() override
    {
        EffectsGLFixture::SetUp();
        core->resizeGL(size, 1);
        // The passes draw over the viewport their caller set up.
        core->gl43()->glViewport(0, 0, size, 1);
        // The id tables go to the GPU as storage buffers; instance 3's protein row has x = 2,
        // ingredient row 2 has y = 12 and atom row 2 has w = 11, which the chain-shift test relies
        // on.
        atomInfos = {QVector4D(0, 0, 0, 0), QVector4D(0, 3, 0, 1), QVector4D(0, 1, 0, 11)};
        proteinInfos = {QVector4D(0, 0, 1, 0), QVector4D(1, 0, 1, 1), QVector4D(47, 0, 1, 0),
                        QVector4D(2, 0, 1, 0)};
        ingredientInfos = {QVector4D(0, 1, 0, 0), QVector4D(0, 1, 0, 0), QVector4D(0, 12, 0, 0)};
        floatTarget("out");
    }

    // Tables are uploaded at each call, so a test may change the members before calling; uniform
    // occlusion of 1 keeps occlusion from changing the colours.
    QVector<QVector4D> composite(const std::vector<Pixel>& pixels, bool somethingSelected)
    {
        std::vector<QVector4D> colors, atoms, ids, depths;
        for (const Pixel& pixel : pixels) {
            colors.push_back(pixel.color);
            atoms.emplace_back(pixel.atomId, 0, 0, 1);
            ids.emplace_back(pixel.instanceId, pixel.renderingType, 0, 1);
            const float depth = windowDepthFor(pixel.eyeDepth);
            // Depth is repeated in red, green and blue of the depth texture.
            depths.emplace_back(depth, depth, depth, 1);
        }
        const unsigned int occlusion = uniformTexture(size, 1, QVector4D(1, 1, 1, 1));
        effects->ssaoCombine(zNear, zFar, somethingSelected, floatTexture(size, 1, colors), occlusion, occlusion,
                             floatTexture(size, 1, atoms), floatTexture(size, 1, ids), floatTexture(size, 1, depths),
                             storageBuffer(proteinInfos), storageBuffer(ingredientInfos), storageBuffer(atomInfos),
                             storageBuffer(fiberInfos), storageBuffer(lipidInfos), storageBuffer(externalColors),
                             storageBuffer(instanceColors), QVector4D(0.2f, 0.3f, 0.4f, 1), "out");
        EXPECT_NO_GL_ERROR("composite");
        return read(core->fbo("out"));
    }

    std::vector<QVector4D> atomInfos, proteinInfos, ingredientInfos;
    std::vector<QVector4D> fiberInfos{QVector4D(0, 0, 0, 0)};
    std::vector<QVector4D> lipidInfos{QVector4D(0, 0, 0, 0)};
    std::vector<QVector4D> externalColors{QVector4D(0, 1, 0, 1)};
    std::vector<QVector4D> instanceColors{QVector4D(0, 0, 0, 0)};
};

TEST_F(ShadingCompositeGLTest, FarProteinsTakeTheirIngredientHue)
{
    const QVector<QVector4D> out = composite({{0, 0, 0, 5.0f}, {2, 0, 0, 5.0f}, {-1, 0, 0, 5.0f}, {3, 0, 0, 5.0f}},
                                             false);
    EXPECT_TRUE(nearColor(out[0], QVector4D(hclToRgb(35, 77 - 15, 70), 1))) << "ingredient 0 at (35, 77, 70)";
    EXPECT_TRUE(nearColor(out[1], QVector4D(hclToRgb(126, 71 - 15, 72), 1))) << "ingredient 47, the last row";
    // Instance -1 gets no protein row and shows the clear colour (0.2, 0.3, 0.4) given to
    // ssaoCombine.
    EXPECT_TRUE(nearColor(out[2], QVector4D(0.2f, 0.3f, 0.4f, 1))) << "no instance shows the clear colour";
    EXPECT_TRUE(nearColor(out[3], QVector4D(hclToRgb(30, 70 - 15, 75), 1)));
}

TEST_F(ShadingCompositeGLTest, SelectionBrightensTheSelectedAndGreysTheOthersAtTheFloor)
{
    effects->setHighlightTransitionProgress(1.0f);
    const QVector<QVector4D> out = composite({{0, 0, 0, 5.0f}, {1, 0, 0, 5.0f}, {0, 0, 0, 5.0f}, {0, 0, 0, 5.0f}},
                                             true);
    const QVector3D unselected = hclToRgb(35, 77 - 30 - 15, 70 - 11);
    // Grey from Rec. 601 luma weights; the unselected pixel is 60 % grey and 40 % colour.
    const float gray = 0.299f * unselected.x() + 0.587f * unselected.y() + 0.114f * unselected.z();
    EXPECT_TRUE(nearColor(out[0], QVector4D(mixed(QVector3D(gray, gray, gray), unselected, 0.4f), 1)));
    // Instance 1, whose protein row ends in 1, gets chroma raised by 30 and luminance by 11.
    EXPECT_TRUE(nearColor(out[1], QVector4D(hclToRgb(38, 70 + 30 - 15, 70 + 11), 1)));
}

TEST_F(ShadingCompositeGLTest, NearAtomsBlendToTheirAtomColourAndChainsShiftTheHue)
{
    // Instance 3 is a 12-chain protein (ingredient 2); atom 2 is hydrogen (white) of chain 11.
    const QVector<QVector4D> out = composite({{3, 0, 2, 0.0f}, {3, 0, 2, 0.025f}, {3, 0, 2, 0.2f}, {0, 0, 1, 0.0f}},
                                             false);
    EXPECT_TRUE(nearColor(out[0], QVector4D(1, 1, 1, 1))) << "at eye depth 0 the atom colour alone";

    const float f = 1.0f;
    const float shift = 10.0f * f;
    const QVector3D atDetail = hclToRgb(30 - shift * 11 * 0.5f + 11 * shift, 70 - 15, 75 - 13 * f);
    EXPECT_TRUE(nearColor(out[1], QVector4D(mixed(atDetail, QVector3D(1, 1, 1), 0.5f), 1), 3.0f / 255.0f))
        << "halfway between the shifted ingredient colour and the atom colour";

    // At eye depth 0.2 the factor is 1 - 0.15 / 0.25 = 0.4 and the shift 4, so hue 30 - 22 + 44 =
    // 52 and luminance 75 - 5.2 = 69.8; at depth 0.025 the factor is 1, giving hue 85 and
    // luminance 62.
    const float f2 = 1.0f - (0.2f - 0.05f) / 0.25f;
    const float shift2 = 10.0f * f2;
    EXPECT_TRUE(nearColor(out[2], QVector4D(hclToRgb(30 - shift2 * 11 * 0.5f + 11 * shift2, 70 - 15, 75 - 13 * f2), 1),
                          3.0f / 255.0f));
    EXPECT_TRUE(nearColor(out[3], QVector4D(0.941f, 0, 0, 1))) << "oxygen";
}

TEST_F(ShadingCompositeGLTest, FibresAndLipidsKeepTheirColourAndNeverTakeProteinColours)
{
    effects->setUseInstanceColors(true);
    effects->setUseExternalColor(true);
    instanceColors = {QVector4D(1, 0, 1, 1)};
    // Protein 1's row has x = 1, and external colour row 1 is the green expected for it.
    externalColors = {QVector4D(1, 1, 1, 1), QVector4D(0, 1, 0, 1)};
    const QVector4D fiberColor(0.1f, 0.6f, 0.3f, 1);
    const QVector<QVector4D> out = composite(
        {{0, 1, 0, 5.0f, fiberColor}, {0, 2, 0, 5.0f, fiberColor}, {0, 0, 0, 5.0f}, {1, 0, 0, 5.0f}}, false);
    EXPECT_TRUE(nearColor(out[0], fiberColor)) << "fibre 0 does not take protein 0's instance colour";
    EXPECT_TRUE(nearColor(out[1], fiberColor)) << "lipid 0 neither";
    EXPECT_TRUE(nearColor(out[2], QVector4D(1, 0, 1, 1))) << "protein 0 takes its instance colour";
    EXPECT_TRUE(nearColor(out[3], QVector4D(0, 1, 0, 1))) << "protein 1 takes its ingredient's external colour";
}

TEST_F(ShadingCompositeGLTest, IdsBeyondTheirTablesAreClampedNotReadPastTheBuffers)
{
    // Row 4 is added with type 900; instance 4 also points at atom 50, past the three-row atom
    // table, and instance 77 is past every row.
    proteinInfos.push_back(QVector4D(900, 0, 1, 0));
    const QVector<QVector4D> out = composite({{4, 0, 50, 5.0f}, {77, 0, 0, 5.0f}, {0, 1, 9, 5.0f}, {0, 0, 0, 5.0f}},
                                             false);
    EXPECT_TRUE(nearColor(out[0], QVector4D(hclToRgb(126, 71 - 15, 72), 1))) << "type 900 takes the last table row";
    EXPECT_TRUE(nearColor(out[1], QVector4D(hclToRgb(35, 77 - 15, 70), 1))) << "an unknown instance reads as empty";
}

class LayerCompositionGLTest : public EffectsGLFixture
{
protected:
    void SetUp() override
    {
        EffectsGLFixture::SetUp();
        core->resizeGL(size, 1);
        // The passes draw over the viewport their caller set up.
        core->gl43()->glViewport(0, 0, size, 1);
        // The final target has three attachments and molecules-alpha seven, since the tests read
        // attachments 1 and 2 of the first and fill attachment 6 of the second.
        floatTarget("final", 2);
        for (const char* layer : {"molecules", "modeling", "selections"})
            floatTarget(layer);
        floatTarget("molecules-alpha", 6);
        // An empty texture that combineResults fills with a depth copy; it goes into the fixture's
        // texture list alongside those made by floatTexture.
        core->gl43()->glGenTextures(1, &depthCopy);
        textures.push_back(depthCopy);
    }

    QVector<QVector4D> compose(bool withSelections, bool useModelingDepth, bool withAlpha)
    {
        // Molecule depth, modeling depth, a uniform 1 texture and name 0, in that order.
        unsigned int depths[] = {floatTexture(size, 1, moleculeDepth), floatTexture(size, 1, modelingDepth),
                                 uniformTexture(size, 1, QVector4D(1, 1, 1, 1)), 0};
        effects->combineResults("final", core->fbo("molecules"), core->fbo("modeling"),
                                withSelections ? core->fbo("selections") : nullptr, depthCopy,
                                QVector4D(0, 0, 0, 1), depths, useModelingDepth,
                                withAlpha ? core->fbo("molecules-alpha") : nullptr);
        EXPECT_NO_GL_ERROR("composition");
        return read(core->fbo("final"));
    }

    // One red depth per pixel: 0.5 for the molecules and 0.8 for modeling unless a test replaces
    // it.
    std::vector<QVector4D> moleculeDepth{4, QVector4D(0.5f, 0, 0, 1)};
    std::vector<QVector4D> modelingDepth{4, QVector4D(0.8f, 0, 0, 1)};
    unsigned int depthCopy = 0;
};

TEST_F(LayerCompositionGLTest, SelectionsModelingAndMoleculesComposeByTheirRules)
{
    const QVector4D molecule(0.5f, 0.2f, 0.2f, 1);
    const QVector4D modeling(0.1f, 0.9f, 0.1f, 1);
    const QVector4D selection(0.9f, 0.9f, 0.0f, 1);
    fillRow("molecules", 0, {molecule, molecule, molecule, molecule});
    fillRow("modeling", 0, {modeling, QVector4D(0.1f, 0.9f, 0.1f, 0), QVector4D(0.1f, 0.9f, 0.1f, 0), modeling});
    modelingDepth = {QVector4D(0.8f, 0, 0, 1), QVector4D(0.8f, 0, 0, 1), QVector4D(0.3f, 0, 0, 1),
                     QVector4D(0.8f, 0, 0, 1)};
    fillRow("selections", 0, {QVector4D(0, 0, 0, 1), selection, QVector4D(0, 0, 0, 1), QVector4D(0, 0, 0, 1)});

    const QVector<QVector4D> free = compose(true, false, false);
    // Pixel 0's modeling colour has alpha 1 and shows even though its depth of 0.8 lies behind the
    // molecules' 0.5.
    EXPECT_EQ(modeling, free[0]) << "a modeling pixel with alpha shows whatever its depth";
    EXPECT_EQ(selection, free[1]) << "a non-black selection pixel wins";
    // Pixel 2's modeling alpha is 0 but its depth of 0.3 lies before the molecules' 0.5.
    EXPECT_EQ(QVector4D(0.1f, 0.9f, 0.1f, 0), free[2]) << "alpha 0, but nearer than the molecules";
    EXPECT_EQ(QVector4D(0, 0, 0, 1), read(core->fbo("final"), 1)[0]) << "ids of the molecules' red channel";
    EXPECT_EQ(QVector4D(1, 1, 0, 1), read(core->fbo("final"), 2)[0]);

    const QVector<QVector4D> byDepth = compose(false, true, false);
    // With the modeling depth used, pixel 0's modeling at 0.8 loses to the molecule at 0.5.
    EXPECT_EQ(molecule, byDepth[0]) << "with the modeling depth, the nearer molecule wins";
    EXPECT_EQ(molecule, byDepth[1]) << "without a selections layer, selections are not drawn";
    // combineResults leaves depth test off, blending on, LEQUAL as the depth function and the
    // depth copy bound, grown to the 4-pixel width.
    EXPECT_FALSE(core->gl43()->glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(core->gl43()->glIsEnabled(GL_BLEND));
    GLint depthFunc = 0, width = 0, bound = 0;
    core->gl43()->glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(GL_LEQUAL, depthFunc);
    core->gl43()->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(depthCopy), bound) << "the depth copy stays bound on unit 0";
    core->gl43()->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(size, width);
}

TEST_F(LayerCompositionGLTest, TransparentLayerBlendsOnlyForPartialOpacityInFront)
{
    const QVector4D molecule(0.8f, 0.0f, 0.0f, 1);
    const QVector4D glass(0.0f, 0.0f, 0.8f, 1);
    fillRow("molecules", 0, {molecule, molecule, molecule, molecule});
    fillRow("modeling", 0, std::vector<QVector4D>(4, QVector4D(0, 0, 0, 0)));
    modelingDepth = std::vector<QVector4D>(4, QVector4D(1, 0, 0, 1));
    fillRow("molecules-alpha", 0, {glass, glass, glass, glass});
    // Depth information: g = the transparent layer's depth, b = 1 − opacity.
    fillRow("molecules-alpha", 6, {QVector4D(0, 0.2f, 0.75f, 1), QVector4D(0, 0.2f, 1.0f, 1), QVector4D(0, 0.2f, 0.0f, 1),
                                QVector4D(0, 0.9f, 0.75f, 1)});

    const QVector<QVector4D> out = compose(false, true, true);
    // The glass weighs b = 0.75 and the molecule 0.25: red 0.8 × 0.25 = 0.2, blue 0.8 × 0.75 =
    // 0.6.
    EXPECT_TRUE(nearColor(out[0], QVector4D(0.8f * 0.25f, 0, 0.8f * 0.75f, 1), 1e-5f)) << "opacity 0.75 in front";
    EXPECT_EQ(molecule, out[1]) << "opacity 0 leaves the molecule";
    EXPECT_EQ(molecule, out[2]) << "opacity 1 leaves the molecule";
    EXPECT_EQ(molecule, out[3]) << "behind the molecule";
}

} // namespace
