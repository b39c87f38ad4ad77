// Display units, the length texts of the labels and the scale bar, including the inputs that
// used to keep the decade count from ever ending.
#include "modeling/DisplayUnits.h"

#include "core/SmoothCamera.h"
#include "support/QtPrinters.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QMap>
#include <QSize>

namespace {

// Checks how lengths are converted between scene and display units under the global
// displayScaleFactor, which unit and decimals lengthToString picks for a length, and the scale
// bar. The scale bar is tested first through chooseScaleBar, given metres per pixel and room, and
// then through computeScaleBar driven by a SmoothCamera. Tests that change the global factor get
// it back through the DisplayUnits fixture. metresOfText reads a text back into metres, so a bar's
// pixels and scene length can be compared with the length it names. Degenerate input, from a zero
// scale to a camera on its pivot, must give no bar or leave the caller's values as they were.
// micro holds the micro sign used in the micrometre texts.
const QString micro = QString(QChar(0x00B5));

class DisplayUnits : public ::testing::Test
{
protected:
    // Restores the factor read when the fixture was built, so a test that sets it to 300 leaves
    // the next test at the default.
    void TearDown() override { displayScaleFactor = savedFactor; }

    float savedFactor = displayScaleFactor;
};

TEST_F(DisplayUnits, FactorIsOneTenthUntilTheModelLoadsAndThreeHundredAfter)
{
    // At the default factor a scene length of 1 shows as 0.1. Once the factor is set, vectors
    // scale per component and keep their signs.
    EXPECT_FLOAT_EQ(toDisplayUnits(1.0f), 0.1f);
    displayScaleFactor = 300.0f;
    EXPECT_FLOAT_EQ(toDisplayUnits(1.0f), 300.0f);
    EXPECT_EQ(toDisplayUnits(QVector3D(1.0f, 2.0f, -3.0f)), QVector3D(300.0f, 600.0f, -900.0f));
}

TEST_F(DisplayUnits, ConversionsAreInverse)
{
    for (float factor : {0.1f, 300.0f}) {
        displayScaleFactor = factor;
        for (float v : {0.0f, 0.0003f, 1.0f, -42.5f}) {
            SCOPED_TRACE(v);
            // The tolerance is an absolute 1e-6 near zero and relative for larger magnitudes, so
            // -42.5 may be off by 4.25e-5 after the round trip through 300.
            EXPECT_NEAR(fromDisplayUnits(toDisplayUnits(v)), v, 1e-6f * std::max(1.0f, std::fabs(v)));
        }
        const QVector3D p(0.01f, -2.0f, 7.0f);
        EXPECT_TRUE(qFuzzyCompare(fromDisplayUnits(toDisplayUnits(p)), p));
    }
}

TEST(LengthText, PicksTheUnitByDecades)
{
    const struct
    {
        float length;
        QString text;
    } cases[] = {
        {1e-4f, QStringLiteral("30.00 pm")},
        {0.01f, QStringLiteral("3.00 nm")},
        {1.0f, QStringLiteral("300.00 nm")},
        {1000.0f, QStringLiteral("300.00 %1m").arg(micro)},
        {1e5f, QStringLiteral("300.00 ")},
    };
    // At scaling 0.0003 a hundredfold length moves the text two decades: 0.01 gives 3.00 nm and
    // 1.0 gives 300.00 nm. The unit steps from pm to nm to micrometres at each thousandfold.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(lengthToString(0.0003f, c.length, nullptr), c.text);
    }
}

TEST(LengthText, DegenerateLengthsGiveAFixedTextAtOnce)
{
    const struct
    {
        float length;
        QString text;
    } cases[] = {
        {0.0f, QStringLiteral("0.00 nm")},
        {-1.0f, QStringLiteral("0.00 nm")},
        // So small that the length in metres is 0 in single precision.
        {1e-40f, QStringLiteral("0.00 nm")},
        {std::numeric_limits<float>::quiet_NaN(), QStringLiteral("--")},
        {std::numeric_limits<float>::infinity(), QStringLiteral("--")},
        {-std::numeric_limits<float>::infinity(), QStringLiteral("--")},
    };
    // Zero, negative and underflowing lengths give zero nanometres, while NaN and either infinity
    // give the dash text instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(lengthToString(0.0003f, c.length, nullptr), c.text);
    }
}

// Metres of a length text such as "100 nm" or "300.00 nm"; NaN for a text without a known unit.
double metresOfText(const QString& text)
{
    // The text must be exactly a number and a unit separated by one space. A text such as "300.00
    // " splits into an empty unit, which is not in the map, so it yields NaN.
    const QStringList parts = text.split(' ');
    const QMap<QString, double> units = {{"pm", 1e-12}, {"nm", 1e-9}, {micro + "m", 1e-6}, {"mm", 1e-3}, {"m", 1.0}};
    if (parts.size() != 2 || !units.contains(parts[1]))
        return std::nan("");
    return parts[0].toDouble() * units.value(parts[1]);
}

struct ScaleBarCase
{
    const char* name;
    double metresPerPixel;
    double maximumPixels;
    QString text;
};

void PrintTo(const ScaleBarCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScaleBarChoiceTest : public ::testing::TestWithParam<ScaleBarCase>
{
};

// The bar is the largest power of ten that fits the room, it is drawn exactly as long as its
// text says, and the measurement labels name the same length alike.
TEST_P(ScaleBarChoiceTest, IsTheLargestPowerOfTenThatFitsAndAsLongAsItsText)
{
    const ScaleBarCase& c = GetParam();
    // chooseScaleBar works in scene units, so the case's metres per pixel is divided by
    // metresPerSceneUnit first.
    const double sceneUnitsPerPixel = c.metresPerPixel / metresPerSceneUnit;
    const ScaleBarChoice bar = chooseScaleBar(sceneUnitsPerPixel, c.maximumPixels);
    EXPECT_EQ(bar.text, c.text);
    EXPECT_LE(bar.pixels, c.maximumPixels);
    // With the bound above, this pins the bar to the one power of ten in (room / 10, room]. At
    // 9.9e-10 m per pixel and 100 pixels the room is 99 nm, so 10 nm is chosen. At 1.01e-9 the
    // room is 101 nm, so 100 nm fits.
    EXPECT_GT(bar.pixels * 10.0, c.maximumPixels) << "a ten times longer bar would fit too";
    const double metres = metresOfText(bar.text);
    // The drawn pixels and the scene length must each match the text to a relative 1e-12, so
    // neither may be rounded apart from the label.
    EXPECT_NEAR(bar.pixels * c.metresPerPixel, metres, metres * 1e-12);
    EXPECT_NEAR(bar.sceneLength * metresPerSceneUnit, metres, metres * 1e-12);
    // Only bars below ten micrometres are read back through lengthToString. The tolerance is
    // looser because the length passes through a float.
    if (metres < 1e-5) {
        const QString measured = lengthToString(0.0003f, float(bar.sceneLength), nullptr);
        EXPECT_NEAR(metresOfText(measured), metres, metres * 1e-5) << measured.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ScaleBarChoiceTest,
    ::testing::Values(ScaleBarCase{"hundred picometres", 1e-12, 500.0, QStringLiteral("100 pm")},
                      ScaleBarCase{"one nanometre", 1e-11, 150.0, QStringLiteral("1 nm")},
                      ScaleBarCase{"just under a hundred nanometres", 9.9e-10, 100.0, QStringLiteral("10 nm")},
                      ScaleBarCase{"just over a hundred nanometres", 1.01e-9, 100.0, QStringLiteral("100 nm")},
                      ScaleBarCase{"small window, same scale", 3.0e-10, 133.0, QStringLiteral("10 nm")},
                      ScaleBarCase{"large window, same scale", 3.0e-10, 700.0, QStringLiteral("100 nm")},
                      ScaleBarCase{"one micrometre", 1e-8, 300.0, QStringLiteral("1 %1m").arg(micro)},
                      ScaleBarCase{"one millimetre", 1e-5, 400.0, QStringLiteral("1 mm")},
                      ScaleBarCase{"below a picometre", 1e-16, 500.0, QStringLiteral("0.01 pm")},
                      ScaleBarCase{"at most a hundred metres", 1.0, 500.0, QStringLiteral("100 m")}),
    [](const ::testing::TestParamInfo<ScaleBarCase>& info) {
        // Test names may hold only letters, digits and underscores, so spaces and the comma of
        // "small window, same scale" become underscores.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), ',', '_');
        return name;
    });

TEST(ScaleBarChoice, NoBarWithoutAScaleOrRoom)
{
    const struct
    {
        const char* name;
        double sceneUnitsPerPixel;
        double maximumPixels;
    } cases[] = {
        {"zero scale", 0.0, 500.0},
        {"negative scale", -1.0, 500.0},
        {"scale not a number", std::nan(""), 500.0},
        {"infinite scale", std::numeric_limits<double>::infinity(), 500.0},
        {"no room", 1.0, 0.0},
        {"not even a femtometre fits", 1e-12, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No bar means an empty text and zero pixels. NaN and infinite scales are refused as well
        // as non-positive ones.
        const ScaleBarChoice bar = chooseScaleBar(c.sceneUnitsPerPixel, c.maximumPixels);
        EXPECT_EQ(bar.pixels, 0.0);
        EXPECT_TRUE(bar.text.isEmpty());
    }
}

// Depth 2 to its pivot, field of view 45, viewport 1000 x 600 pixels: a pixel at the pivot's
// depth spans 2 x 2 x tan(22.5 degrees) / 600 = 0.0027614 scene units, 0.82843 nm.
class ScaleBar : public ::testing::Test
{
protected:
    ScaleBar()
    {
        camera.setPosition(QVector3D(0.0f, 0.0f, 2.0f));
        // The half turn about y puts the pivot at the origin in front of the camera at depth 2, so
        // placing the camera at z = -2 later puts the pivot behind it.
        camera.setRotation(QQuaternion::fromAxisAndAngle(0.0f, 1.0f, 0.0f, 180.0f));
        camera.setPivot(QVector3D(0.0f, 0.0f, 0.0f));
        camera.setFOV(45.0f);
        camera.setViewport(QRect(0, 0, 1000, 600));
    }

    static constexpr double sceneUnitsPerPixel = 0.00276142;

    SmoothCamera camera;
    // The -7 values are sentinels: they show whether computeScaleBar wrote its outputs, since a
    // degenerate camera must leave them unchanged.
    float screenFactor = -7.0f;
    float length = -7.0f;
    QString text;
};

// Half the width is 500 pixels, 414 nm: the bar shows 100 nm in 120.7 pixels.
TEST_F(ScaleBar, RoundsToHundredNanometresAtTheExampleCamera)
{
    // screenFactor is a fraction of the 1000-pixel width, so 120.71 pixels give 0.12071. One third
    // of a scene unit spans 100 nm, since a scene unit is 0.82843 nm / 0.0027614.
    computeScaleBar(0.0003f, screenFactor, length, text, &camera, true);
    EXPECT_EQ(text, QStringLiteral("100 nm"));
    EXPECT_NEAR(length, 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(screenFactor, 0.12071f, 0.00001f);
}

TEST_F(ScaleBar, WithoutRoundingTheBarIsHalfTheWidthAndNamedAsMeasured)
{
    // Without rounding, the bar takes the whole room, half the width. Its text is the measured 500
    // x 0.82843 nm with two decimals.
    computeScaleBar(0.0003f, screenFactor, length, text, &camera, false);
    EXPECT_FLOAT_EQ(screenFactor, 0.5f);
    EXPECT_NEAR(length, 500 * sceneUnitsPerPixel, 1e-5);
    EXPECT_EQ(text, QStringLiteral("414.21 nm"));
}

// The same camera seen through views of many sizes: the bar never takes more than half the
// width, and its text is the length it spans there.
TEST_F(ScaleBar, FitsEveryViewAndSpansWhatItsTextSays)
{
    for (const QSize view : {QSize(120, 330), QSize(266, 330), QSize(800, 500), QSize(1400, 900), QSize(3000, 300)}) {
        SCOPED_TRACE(::testing::PrintToString(QRect(QPoint(), view)));
        camera.setViewport(QRect(QPoint(), view));
        computeScaleBar(0.0003f, screenFactor, length, text, &camera, true);
        // Pixels follow the width through screenFactor, while the size of a pixel follows the
        // height alone: 4 tan(22.5 degrees) scene units span the vertical view at depth 2.
        const double pixels = double(screenFactor) * view.width();
        EXPECT_LE(pixels, 0.5 * view.width() + 1e-3);
        const double unitsPerPixel = 4.0 * std::tan(M_PI / 8.0) / view.height();
        EXPECT_NEAR(pixels * unitsPerPixel * metresPerSceneUnit, metresOfText(text), 1e-4 * metresOfText(text));
    }
}

TEST_F(ScaleBar, FarCameraNamesTheBarInMillimetres)
{
    // Ten thousand times farther, a pixel spans 8.2843 micrometres and the 500-pixel room 4.14 mm,
    // so the bar drops to 1 mm.
    camera.setPosition(QVector3D(0.0f, 0.0f, 20000.0f));
    computeScaleBar(0.0003f, screenFactor, length, text, &camera, true);
    EXPECT_EQ(text, QStringLiteral("1 mm"));
}

TEST_F(ScaleBar, DegenerateCamerasLeaveEveryValueUnchanged)
{
    const struct
    {
        const char* name;
        QVector3D position;
        QRect viewport;
        float scaling;
    } cases[] = {
        {"camera on its target", QVector3D(0.0f, 0.0f, 0.0f), QRect(0, 0, 1000, 600), 0.0003f},
        {"empty viewport", QVector3D(0.0f, 0.0f, 2.0f), QRect(), 0.0003f},
        {"zero scaling", QVector3D(0.0f, 0.0f, 2.0f), QRect(0, 0, 1000, 600), 0.0f},
        {"negative scaling", QVector3D(0.0f, 0.0f, 2.0f), QRect(0, 0, 1000, 600), -1.0f},
        {"position not a number", QVector3D(std::nanf(""), 0.0f, 0.0f), QRect(0, 0, 1000, 600), 0.0003f},
        {"pivot behind the camera", QVector3D(0.0f, 0.0f, -2.0f), QRect(0, 0, 1000, 600), 0.0003f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera.setPosition(c.position);
        camera.setViewport(c.viewport);
        // The text is preset too, so a call that cleared or rewrote it would show.
        text = QStringLiteral("last");
        computeScaleBar(c.scaling, screenFactor, length, text, &camera, true);
        EXPECT_EQ(screenFactor, -7.0f);
        EXPECT_EQ(length, -7.0f);
        EXPECT_EQ(text, QStringLiteral("last"));
    }
    // A null camera is also refused without touching the outputs.
    computeScaleBar(0.0003f, screenFactor, length, text, nullptr, true);
    EXPECT_EQ(length, -7.0f);
}

} // namespace
