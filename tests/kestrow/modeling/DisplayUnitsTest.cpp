// Display units, the length texts of the labels and the scale bar, including the inputs that
// used to keep the decade count from ever ending.
#include "modeling/DisplayUnits.h"

#include "core/SmoothCamera.h"
#include "support/QtPrinters.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

const QString micro = QString(QChar(0x00B5));

class DisplayUnits : public ::testing::Test
{
protected:
    void TearDown() override { displayScaleFactor = savedFactor; }

    float savedFactor = displayScaleFactor;
};

TEST_F(DisplayUnits, FactorIsOneTenthUntilTheModelLoadsAndThreeHundredAfter)
{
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(lengthToString(0.0003f, c.length, nullptr), c.text);
    }
}

// Distance 2 from its target, field of view 45, viewport 1000 pixels wide.
class ScaleBar : public ::testing::Test
{
protected:
    ScaleBar()
    {
        camera.setPosition(QVector3D(0.0f, 0.0f, 2.0f));
        camera.setTargetPosition(QVector3D(0.0f, 0.0f, 0.0f));
        camera.setFOV(45.0f);
        camera.setViewport(QRect(0, 0, 1000, 600));
    }

    SmoothCamera camera;
    float screenFactor = -7.0f;
    float length = -7.0f;
    QString text;
};

TEST_F(ScaleBar, RoundsToHundredNanometresAtTheExampleCamera)
{
    computeScaleBar(0.0003f, screenFactor, length, text, &camera, true);
    EXPECT_EQ(text, QStringLiteral("100 nm"));
    EXPECT_NEAR(length, 4.713e-9f, 0.001e-9f);
    EXPECT_NEAR(screenFactor, 0.4244f, 0.0001f);
}

TEST_F(ScaleBar, WithoutRoundingTheFactorIsTheViewportShare)
{
    computeScaleBar(0.0003f, screenFactor, length, text, &camera, false);
    EXPECT_FLOAT_EQ(screenFactor, 0.2f);
    EXPECT_EQ(text, QStringLiteral("100 nm"));
}

TEST_F(ScaleBar, FarCameraKeepsTheCallersTextBelowTenMicrometres)
{
    text = QStringLiteral("units");
    computeScaleBar(1.0f, screenFactor, length, text, &camera, false);
    EXPECT_EQ(text, QStringLiteral("1 units"));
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera.setPosition(c.position);
        camera.setViewport(c.viewport);
        text = QStringLiteral("last");
        computeScaleBar(c.scaling, screenFactor, length, text, &camera, true);
        EXPECT_EQ(screenFactor, -7.0f);
        EXPECT_EQ(length, -7.0f);
        EXPECT_EQ(text, QStringLiteral("last"));
    }
    computeScaleBar(0.0003f, screenFactor, length, text, nullptr, true);
    EXPECT_EQ(length, -7.0f);
}

} // namespace
