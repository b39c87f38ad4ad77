// Rings of tubulin units along a fibre: the straight-fibre example with its unit positions, the
// ring spacing, a fibre along z kept off its axis, too short a fibre, and the selection flag.
#include "data/Microtubule.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QVector2D>
#include <gtest/gtest.h>

namespace {

// For a fibre along x, the distance from the axis comes from the y and z components only.
float distanceFromXAxis(const QVector4D& position)
{
    return QVector2D(position.y(), position.z()).length();
}

TEST(MicrotubuleTest, StraightFibreGivesElevenRingsOfThirteen)
{
    // The fibre runs 1000 units along x from the origin, and 7 is the id that the warning messages
    // would carry.
    Microtubule microtubule(7, {QVector3D(0, 0, 0), QVector3D(1000, 0, 0)});
    microtubule.assembleThisMicrotubule(1.0f);

    // 1000 / 80 = 12.5 resampled points, truncated to 12: 11 rings.
    const std::vector<QVector4D> positions = microtubule.getPositions();
    // 11 rings of 13 units each make 143 units; each of the four per-unit arrays must have exactly
    // that length.
    ASSERT_EQ(143u, positions.size());
    EXPECT_EQ(143u, microtubule.getRotations().size());
    EXPECT_EQ(143u, microtubule.getInstanceInfos().size());
    EXPECT_EQ(143u, microtubule.getUnitTransforms().size());
    // Unit 0 sits straight up from the axis at radius 90.
    EXPECT_NEAR(0.0f, (positions[0] - QVector4D(0, 90, 0, 1)).length(), 1e-3f);
    // Each unit turns 360/13 ≈ 27.69 degrees about x and advances 10 along x. For unit 1 that
    // gives 90·cos = 79.691 and 90·sin = 41.825. Unit 12 has turned about 332.3 degrees, which is
    // -27.69, so the sign of z flips.
    EXPECT_NEAR(0.0f, (positions[1] - QVector4D(10, 79.691f, -41.825f, 1)).length(), 1e-2f);
    EXPECT_NEAR(0.0f, (positions[12] - QVector4D(120, 79.691f, 41.825f, 1)).length(), 1e-2f);
    // Units 0 and 12 of one ring are 3 spacings apart along the tube.
    EXPECT_NEAR(120.0f, positions[12].x() - positions[0].x(), 1e-3f);
    // Every unit of every ring lies at radius 90 from the fibre.
    for (const QVector4D& position : positions)
        EXPECT_NEAR(90.0f, distanceFromXAxis(position), 1e-3f);
    // A fresh assembly leaves every instance info at zero; the selection test below uses w.
    for (const QVector4D& info : microtubule.getInstanceInfos())
        EXPECT_EQ(QVector4D(0, 0, 0, 0), info);
    EXPECT_FLOAT_EQ(30.0f, microtubule.getUnitTransforms()[5].value);
    // Each unit transform carries the same position as the matching entry in getPositions().
    EXPECT_EQ(positions[5], microtubule.getUnitTransforms()[5].position);
}

TEST(MicrotubuleTest, RotationTurnsTheFrameUpOntoTheRadialDirection)
{
    Microtubule microtubule(1, {QVector3D(0, 0, 0), QVector3D(1000, 0, 0)});
    microtubule.assembleThisMicrotubule(1.0f);
    const std::vector<QVector4D> positions = microtubule.getPositions();
    const std::vector<QQuaternion> rotations = microtubule.getRotations();
    // The first 13 units make up the first ring.
    for (size_t unit = 0; unit < 13; ++unit) {
        // The radial direction is the unit's offset from the x axis, so the x component is dropped
        // before normalising.
        const QVector3D radial = QVector3D(0, positions[unit].y(), positions[unit].z()).normalized();
        const QVector3D up = rotations[unit].rotatedVector(QVector3D(0, 1, 0));
        EXPECT_NEAR(0.0f, (up - radial).length(), 1e-4f) << unit;
    }
}

TEST(MicrotubuleTest, FibreAlongZStaysOffItsAxis)
{
    // The fibre is parallel to z and passes through x = 5, y = 5, so each unit's radius is
    // measured from that line and not from the z axis.
    Microtubule microtubule(2, {QVector3D(5, 5, 0), QVector3D(5, 5, 1000)});
    microtubule.assembleThisMicrotubule(1.0f);
    const std::vector<QVector4D> positions = microtubule.getPositions();
    ASSERT_EQ(143u, positions.size());
    for (const QVector4D& position : positions)
        EXPECT_NEAR(90.0f, QVector2D(position.x() - 5.0f, position.y() - 5.0f).length(), 1e-3f);
}

TEST(MicrotubuleTest, ShortFibresAndZeroScaleGiveNoUnits)
{
    const struct
    {
        const char* name;
        std::vector<QVector3D> points;
        float scale;
        // message says whether the "no circles" warning is expected exactly once or not at all.
        bool message;
    } cases[] = {
        {"count 0", {QVector3D(0, 0, 0), QVector3D(50, 0, 0)}, 1.0f, true},
        {"count 1", {QVector3D(0, 0, 0), QVector3D(100, 0, 0)}, 1.0f, false},
        {"scale 0", {QVector3D(0, 0, 0), QVector3D(1000, 0, 0)}, 0.0f, true},
        {"one point", {QVector3D(1, 2, 3)}, 1.0f, true},
    };
    // Worked cases: 50/80 = 0.625 truncates to 0 points and warns. 100/80 = 1.25 truncates to 1
    // point, which gives no ring and no warning.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A fresh capture for each case keeps the message counts from adding up across cases.
        MessageCapture messages;
        Microtubule microtubule(9, entry.points);
        microtubule.assembleThisMicrotubule(entry.scale);
        EXPECT_TRUE(microtubule.getPositions().empty());
        EXPECT_EQ(entry.message ? 1 : 0,
                  messages.count("No circles will be assembled for this microtubule! (id = 9)"));
    }
    MessageCapture messages;
    // An empty list of control points gives a different message from a fibre that is too short.
    Microtubule empty(3, {});
    empty.assembleThisMicrotubule(1.0f);
    EXPECT_TRUE(messages.contains("Cannot assemble microtubule: no control points!"));
}

TEST(MicrotubuleTest, SelectionFlagInW)
{
    // 500/80 = 6.25 truncates to 6 points, which gives 5 rings of units to select.
    Microtubule microtubule(1, {QVector3D(0, 0, 0), QVector3D(500, 0, 0)});
    microtubule.assembleThisMicrotubule(1.0f);
    // selectAll() sets w to 1 on every instance info, and unselectAll() sets it back to 0.
    microtubule.selectAll();
    for (const QVector4D& info : microtubule.getInstanceInfos())
        EXPECT_EQ(1.0f, info.w());
    microtubule.unselectAll();
    for (const QVector4D& info : microtubule.getInstanceInfos())
        EXPECT_EQ(0.0f, info.w());
}

TEST(MicrotubuleTest, RepeatedAssemblyRebuildsTheSameUnits)
{
    // The fibre bends through three control points. A second assembly must give the same
    // positions, not the first set with a second appended.
    Microtubule microtubule(1, {QVector3D(0, 0, 0), QVector3D(300, 200, 0), QVector3D(600, 0, 100)});
    microtubule.assembleThisMicrotubule(1.0f);
    const std::vector<QVector4D> first = microtubule.getPositions();
    microtubule.assembleThisMicrotubule(1.0f);
    EXPECT_EQ(first, microtubule.getPositions());
}

} // namespace
