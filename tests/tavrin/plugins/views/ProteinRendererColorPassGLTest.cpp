// Protein renderer colour pass: id, depth and colour images written by the test, one case per
// stripe of ten columns, and the pixels of the pass compared with a CPU computation of the
// colouring (type hue, chroma and luminance, element and chain shifts near the camera, blend
// into the element colour very near, conversion to sRGB).
#include "ProteinRendererFixture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The renderer receives these planes in SetUp, and the two depth conversions below use them too,
// so the CPU expectation and the pass read depths the same way.
constexpr float zNear = 0.01f;
constexpr float zFar = 100.0f;
// Each PixelCase fills ten adjacent columns of every row; the checks sample inside the stripe at
// columns 4 and 6.
constexpr int stripeWidth = 10;
const QVector3D background(0.1f, 0.2f, 0.3f);
// Every pixel's colour input holds this colour, and the expectation returns it unchanged for
// pixels whose source tag is non-zero.
const QVector3D lipidColour(0.25f, 0.5f, 0.75f);

// Hue, chroma and luminance of a protein type, written the way the colour scheme groups them.
QVector3D hclRowOf(int type)
{
    // Types that share a row are listed together. Every row from 0 to 47, the range expectedColour
    // clamps to, has an entry; any other value records a failure and returns a zero vector.
    const struct
    {
        std::vector<int> types;
        QVector3D row;
    } groups[] = {
        {{0, 4, 5, 6, 7, 11, 13, 14, 16, 17, 19}, {35, 77, 70}},
        {{1}, {38, 70, 70}}, {{2}, {30, 70, 75}}, {{3}, {33, 77, 70}}, {{8}, {25, 77, 70}},
        {{9}, {15, 77, 60}}, {{10}, {35, 77, 50}}, {{12}, {35, 69, 40}}, {{15}, {35, 77, 10}},
        {{18}, {35, 90, 50}}, {{20}, {54, 23, 75}}, {{21, 31, 37, 38}, {290, 66, 62}},
        {{22}, {280, 60, 75}}, {{23}, {275, 54, 79}}, {{24}, {290, 70, 50}}, {{25}, {290, 64, 55}},
        {{26}, {290, 61, 62}}, {{27}, {290, 69, 61}}, {{28}, {290, 71, 68}}, {{29}, {290, 72, 65}},
        {{30}, {290, 60, 61}}, {{32}, {290, 66, 65}}, {{33}, {290, 66, 68}}, {{34}, {290, 66, 59}},
        {{35}, {290, 66, 75}}, {{36}, {290, 66, 80}}, {{39}, {120, 50, 150}},
        {{40, 41, 42, 43, 44, 45, 46}, {126, 61, 82}}, {{47}, {126, 71, 72}},
    };
    for (const auto& group : groups) {
        if (std::find(group.types.begin(), group.types.end(), type) != group.types.end())
            return group.row;
    }
    ADD_FAILURE() << "no colour row for type " << type;
    return QVector3D();
}

// There is no bounds check here; the only caller clamps the symbol to 0..6, which matches the
// seven entries.
QVector3D atomColourOf(int symbol)
{
    const QVector3D colours[] = {{0.784f, 0.784f, 0.784f}, {1, 1, 1},          {0.561f, 0.561f, 1},
                                 {0.941f, 0, 0},           {1, 0.647f, 0},     {1, 0.784f, 0.196f},
                                 {1, 0, 1}};
    return colours[symbol];
}

// Undoes the Lab companding: the value is cubed above the threshold and follows the linear segment
// below it.
double fromLab(double v)
{
    return v > 0.206893034 ? v * v * v : (v - 4.0 / 29.0) / 7.787037;
}

// Linear below the small threshold and a power curve above it; the result is then rounded to the
// nearest multiple of 1/255 and clamped to 0..1, so the expectation moves in 8-bit steps.
double toSrgbChannel(double v)
{
    const double encoded = v <= 0.00304 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    return std::clamp(std::round(255.0 * encoded) / 255.0, 0.0, 1.0);
}

QVector3D hclToSrgb(QVector3D hcl)
{
    // The hue is given in degrees and turned into radians; the chroma then gives the a and b
    // components as a point on a circle, and the luminance gives the y term.
    const double hue = hcl.x() * 0.01745329252;
    const double a = std::cos(hue) * hcl.y();
    const double b = std::sin(hue) * hcl.y();
    const double y = (hcl.z() + 16.0) / 116.0;
    // X and Z are scaled by the reference white, then the matrix maps XYZ to linear RGB and each
    // channel is encoded.
    const double X = 0.950470 * fromLab(y + a / 500.0);
    const double Y = fromLab(y);
    const double Z = 1.088830 * fromLab(y - b / 200.0);
    return QVector3D(float(toSrgbChannel(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z)),
                     float(toSrgbChannel(-0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z)),
                     float(toSrgbChannel(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z)));
}

// Maps an eye-space depth to a [0,1] depth-buffer value under a perspective projection with these
// planes: 0.01 gives 0 and 100 gives 1.
float depthForEyeDepth(float eyeDepth)
{
    return ((zFar + zNear - 2.0f * zNear * zFar / eyeDepth) / (zFar - zNear) + 1.0f) / 2.0f;
}

// The inverse of depthForEyeDepth, worked in double; expectedColour applies both, so it uses the
// depth as stored in float rather than the exact case value.
double eyeDepthOf(float depth)
{
    return 2.0 * zNear * zFar / (zFar + zNear - (2.0 * depth - 1.0) * (zFar - zNear));
}

// One colouring case. instance is the id written into the instance image (-1 or past the count
// means background), and sourceTag goes in the second channel of the same pixel. atom indexes
// proteinAtomInfos, and eyeDepth is the depth before conversion.
struct PixelCase
{
    const char* name;
    int instance;
    int sourceTag;
    int atom;
    float eyeDepth;
};

// Order matters: case k covers columns 10k to 10k+9, and every column past the last stripe repeats
// the last case.
const PixelCase pixelCases[] = {
    {"background", -1, 0, 0, 1.0f},
    {"far, one chain", 0, 0, 0, 1.0f},
    {"near, four chains, element shift", 1, 0, 1, 0.2f},
    {"blend at 0.03", 1, 0, 2, 0.03f},
    {"blend at 0.01", 0, 0, 1, 0.01f},
    {"type 50 and element 9", 2, 0, 3, 0.02f},
    {"atom past the buffer", 3, 0, 99999, 0.5f},
    {"instance past the buffer", 999999, 0, 0, 1.0f},
    {"lipid pixel", 5, 2, 0, 1.0f},
    {"instance 8181", 8181, 0, 0, 1.0f},
    {"instance 1000", 1000, 0, 2, 0.1f},
};
constexpr int caseCount = int(sizeof(pixelCases) / sizeof(pixelCases[0]));

class ProteinRendererColorPassGLTest : public ProteinRendererFixture
{
protected:
    void SetUp() override
    {
        ProteinRendererFixture::SetUp();
        core->addFbo("colours");
        // One type with four atoms; each atom info holds the element symbol in y and the chain
        // index in w, which is how expectedColour reads them.
        addType(atomsInRow(4));
        const QVector4D atomInfos[] = {{0, 0, 0, 0}, {1, 2, 0, 1}, {0, 3, 0, 2}, {0, 9, 0, 0}};
        renderer->proteinAtomInfos.assign(std::begin(atomInfos), std::end(atomInfos));
        // The ingredient infos are indexed by type and hold the chain count in y. Type 0 has one
        // chain and type 3 has four, so only type 3 gets the chain hue shift; types 20 and 50 lie
        // past the four entries and count as zero chains.
        renderer->proteinIngredientInfos = {QVector4D(0, 1, 0, 0), QVector4D(), QVector4D(), QVector4D(0, 4, 0, 0)};
        const int types[] = {0, 3, 50, 20};
        for (int type : types)
            addInstance(QVector3D(), float(type));
        // Padding to 8200 instances of type 0 makes instances 1000 and 8181 real, while 999999
        // stays past the count and renders as background.
        while (renderer->getInstancesCount() < 8200)
            addInstance(QVector3D(), 0);
        // The data goes to the GPU, then the planes are set, then the input images are written;
        // all of it must be in place before checkEveryCase renders.
        renderer->copyDataToGPU();
        renderer->setNearPlane(zNear);
        renderer->setFarPlane(zFar);
        createInputs();
    }

    void TearDown() override
    {
        // The four input textures are deleted before the fixture's own teardown runs.
        for (GLuint* texture : {&atomIds, &instanceIds, &depth, &colour})
            functions.glDeleteTextures(1, texture);
        ProteinRendererFixture::TearDown();
    }

    // Column 37 gives stripe 3, "blend at 0.03"; column 150 gives 15, which is clamped to the last
    // case, index 10.
    const PixelCase& caseAtColumn(int column) const { return pixelCases[std::min(column / stripeWidth, caseCount - 1)]; }

    void createInputs()
    {
        // Every row holds the same sequence, so the samples on rows 3 and 150 of a stripe must
        // agree.
        for (GLuint* texture : {&atomIds, &instanceIds, &depth, &colour})
            functions.glGenTextures(1, texture);
        std::vector<GLint> atoms;
        std::vector<GLint> instances;
        std::vector<float> depths;
        std::vector<float> colours;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const PixelCase& c = caseAtColumn(column);
                // Atom ids go in the red channel of an integer image; the instance image holds the
                // instance id in red and the source tag in green.
                atoms.insert(atoms.end(), {c.atom, 0, 0, 1});
                instances.insert(instances.end(), {c.instance, c.sourceTag, 0, 1});
                depths.push_back(depthForEyeDepth(c.eyeDepth));
                colours.insert(colours.end(), {lipidColour.x(), lipidColour.y(), lipidColour.z(), 1.0f});
            }
        }
        upload(atomIds, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, atoms.data());
        upload(instanceIds, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, instances.data());
        upload(depth, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        upload(colour, GL_RGBA32F, GL_RGBA, GL_FLOAT, colours.data());
    }

    void upload(GLuint texture, GLenum internalFormat, GLenum format, GLenum type, const void* data)
    {
        functions.glBindTexture(GL_TEXTURE_2D, texture);
        functions.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, format, type, data);
        // Nearest filtering on both ends keeps these single-level textures complete without
        // mipmaps, which integer formats also require, and stops neighbouring stripes from mixing.
        functions.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        functions.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        functions.glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The colouring computed on the CPU from the same inputs, the depth as stored.
    QVector3D expectedColour(const PixelCase& c, bool debugColours) const
    {
        // Cases -1 and 999999 end here; the bound is the instance count after padding.
        if (c.instance < 0 || c.instance >= renderer->getInstancesCount())
            return background;
        // This check comes before the debug branch, so the lipid pixel keeps the input colour even
        // with debug colours on.
        if (c.sourceTag != 0)
            return lipidColour;
        if (debugColours && c.instance == 8181)
            return QVector3D(1.0f, 1.0f, 0.4f);
        const int type = int(renderer->getProteinInstanceInfo(c.instance).x());
        // Atom 99999 lies past the four infos and reads as a zero vector, which means symbol 0 and
        // chain 0.
        const QVector4D atomInfo = c.atom < int(renderer->proteinAtomInfos.size())
                                       ? renderer->proteinAtomInfos[size_t(c.atom)]
                                       : QVector4D();
        // The case "type 50 and element 9" uses atom 3, whose symbol 9 is clamped to 6, and type
        // 50, whose row is clamped to 47 just below.
        const int symbol = std::clamp(int(atomInfo.y()), 0, 6);
        const int chain = int(atomInfo.w());
        const int chains = type < int(renderer->proteinIngredientInfos.size())
                               ? int(renderer->proteinIngredientInfos[size_t(type)].y())
                               : 0;
        int row = std::clamp(type, 0, 47);
        // Instances 1000 to 1004 take fixed rows only while debug colours are on; the case at
        // instance 1000 uses row 10.
        if (debugColours && c.instance >= 1000 && c.instance <= 1004)
            row = std::vector<int>{10, 25, 20, 22, 35}[size_t(c.instance - 1000)];
        QVector3D hcl = hclRowOf(row);
        const double eyeDepth = eyeDepthOf(depthForEyeDepth(c.eyeDepth));
        // Within 0.30 of the camera, w is 1 up to 0.05 and falls linearly to 0 at 0.30. For "near,
        // four chains" at about 0.2, w = 1 - 0.15/0.25 = 0.4. Atom 1 has symbol 2, so luminance
        // drops from 70 by 5.2. Type 3 has four chains, so shift = 50 × 0.4 = 20, and chain 1
        // moves the hue from 33 to 33 - 30 + 20 = 23.
        if (eyeDepth < 0.30) {
            const double w = 1.0 - std::max(eyeDepth - 0.05, 0.0) / 0.25;
            if (symbol > 0)
                hcl.setZ(float(hcl.z() - 13.0 * w));
            if (chains > 1) {
                const double shift = (chains <= 6 ? 50.0 : chains == 7 ? 40.0 : chains <= 9 ? 30.0 : chains == 10 ? 15.0 : 10.0) * w;
                hcl.setX(float(hcl.x() - shift * (chains - 1) / 2.0 + chain * shift));
            }
        }
        // Chroma drops by 15 for every protein pixel, near or far.
        hcl.setY(hcl.y() - 15.0f);
        QVector3D colour = hclToSrgb(hcl);
        // Below 0.05 the colour moves toward the element colour by t = 1 - d/0.05, which is 0.4 at
        // depth 0.03 and 0.8 at 0.01.
        if (eyeDepth < 0.05) {
            const float t = 1.0f - std::clamp(float(eyeDepth / 0.05), 0.0f, 1.0f);
            colour = colour * (1.0f - t) + atomColourOf(symbol) * t;
        }
        return colour;
    }

    void checkEveryCase(bool debugColours)
    {
        // The debug switch is set before the single render; both tests use the same inputs and
        // differ only in this flag.
        renderer->setDebugColorsOnOff(debugColours);
        renderer->renderColors("colours", background, atomIds, instanceIds, depth, colour);
        EXPECT_NO_GL_ERROR("colour pass");
        for (int index = 0; index < caseCount; ++index) {
            const PixelCase& c = pixelCases[index];
            SCOPED_TRACE(c.name);
            const QVector4D expected(expectedColour(c, debugColours), 1.0f);
            // Each stripe gets two samples on different rows and columns, each allowed a
            // difference of 1.5/255 per channel; alpha is expected to be 1.
            for (const QPoint& pixel : {QPoint(index * stripeWidth + 4, 3), QPoint(index * stripeWidth + 6, 150)}) {
                const QVector4D actual = PixelReadback::pixelAt(core->fbo("colours"), 0, pixel.x(), pixel.y());
                EXPECT_TRUE(PixelReadback::near(actual, expected, 1.5f / 255.0f))
                    << "got " << actual.x() << " " << actual.y() << " " << actual.z() << ", expected "
                    << expected.x() << " " << expected.y() << " " << expected.z();
            }
        }
    }

    GLuint atomIds = 0;
    GLuint instanceIds = 0;
    GLuint depth = 0;
    GLuint colour = 0;
};

TEST_F(ProteinRendererColorPassGLTest, PixelsMatchTheCpuColouring)
{
    // With debug colours off, instances 8181 and 1000 take the normal colouring of their type.
    checkEveryCase(false);
}

TEST_F(ProteinRendererColorPassGLTest, DebugColoursOnlyBehindTheirSwitch)
{
    // With debug colours on, instance 8181 turns to the fixed yellow, and instance 1000 uses row
    // 10 instead of its type's row.
    checkEveryCase(true);
}

} // namespace
