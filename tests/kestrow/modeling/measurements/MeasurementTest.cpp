// Length and angle measurements: texts, label positions and layer geometry, following their
// elements as they move.
#include "modeling/measurements/AngleMeasurement.h"
#include "modeling/measurements/LengthMeasurement.h"

#include "support/QtPrinters.h"
#include "../PlacedElementFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

namespace {

// This check stops the build if Measurement's destructor is not virtual. The last test deletes
// both measurement kinds through std::unique_ptr<Measurement>, and that only works with a virtual
// destructor.
static_assert(std::has_virtual_destructor<Measurement>::value, "measurements are deleted through their base");

// Colour the tests expect on the length measurement's line vertices.
const QVector4D green(0.0f, 1.0f, 0.0f, 1.0f);
// Colour the tests expect on the angle marker's triangle vertices; its fourth component is 0.75,
// not 1.
const QVector4D yellow(1.0f, 1.0f, 0.0f, 0.75f);
// The degree sign that ends every angle text in these tests.
const QString degree = QString(QChar(0x00B0));

// Each rendered vertex takes 16 floats, and its position is the first three of them. So vertex 1
// starts at float 16, and a buffer of 32 floats holds exactly two vertices.
QVector3D positionOf(const QVector<float>& buffer, int vertex)
{
    return QVector3D(buffer[vertex * 16], buffer[vertex * 16 + 1], buffer[vertex * 16 + 2]);
}

QVector4D colourOf(const QVector<float>& buffer, int vertex)
{
    // The colour starts at offset 4 inside the vertex, so float 3 of each vertex is never read by
    // these helpers.
    const int at = vertex * 16 + 4;
    return QVector4D(buffer[at], buffer[at + 1], buffer[at + 2], buffer[at + 3]);
}

// The segment from (0,0,0) to (0.3,0.4,0) has length sqrt(0.09 + 0.16) = 0.5, and the text prints
// it without trailing zeros.
TEST(LengthMeasurement, MeasuresAndLabelsTheExampleSegment)
{
    PlacedElement a(QVector3D(0, 0, 0));
    PlacedElement b(QVector3D(0.3f, 0.4f, 0));
    LengthMeasurement measurement(&a, &b);
    EXPECT_FLOAT_EQ(measurement.getLength(), 0.5f);
    EXPECT_EQ(measurement.getText(), QStringLiteral("0.5"));
    // The asserted text position lies 0.0001 above the midpoint (0.15, 0.2, 0) in y.
    EXPECT_TRUE(qFuzzyCompare(measurement.getTextPosition(), QVector3D(0.15f, 0.2001f, 0)));

    QVector<float> lines;
    QVector<float> triangles;
    measurement.renderLines(lines);
    measurement.renderTriangles(triangles);
    // 32 floats are two vertices, a single segment from a to b. A length measurement adds nothing
    // to the triangle buffer.
    ASSERT_EQ(lines.size(), 32);
    EXPECT_EQ(positionOf(lines, 0), a.location);
    EXPECT_EQ(positionOf(lines, 1), b.location);
    EXPECT_EQ(colourOf(lines, 1), green);
    EXPECT_TRUE(triangles.isEmpty());
}

// The measurement reads its elements' locations through the pointers it holds, so moving b is seen
// with no call in between: the length becomes 2 and the text "2".
TEST(LengthMeasurement, FollowsItsElements)
{
    PlacedElement a(QVector3D(0, 0, 0));
    PlacedElement b(QVector3D(1, 0, 0));
    LengthMeasurement measurement(&a, &b);
    b.location = QVector3D(0, 0, 2);
    EXPECT_FLOAT_EQ(measurement.getLength(), 2.0f);
    EXPECT_EQ(measurement.getText(), QStringLiteral("2"));
    QVector<float> lines;
    measurement.renderLines(lines);
    EXPECT_EQ(positionOf(lines, 1), QVector3D(0, 0, 2));
}

// The arms (1,0,0) and (0,1,0) meet at the origin. The text sits 0.005 along the unit bisector, at
// about (0.00354, 0.00354, 0), and the marker reaches 0.006 along each arm.
TEST(AngleMeasurement, RightAngleTextPositionAndMarker)
{
    PlacedElement a(QVector3D(1, 0, 0));
    PlacedElement vertex(QVector3D(0, 0, 0));
    PlacedElement c(QVector3D(0, 1, 0));
    AngleMeasurement measurement(&a, &vertex, &c);
    EXPECT_EQ(measurement.getText(), QStringLiteral("90.00") + degree);
    const QVector3D expected = 0.005f * QVector3D(0.70710678f, 0.70710678f, 0);
    EXPECT_NEAR(measurement.getTextPosition().distanceToPoint(expected), 0.0f, 1e-7f);

    QVector<float> triangles;
    measurement.renderTriangles(triangles);
    // 48 floats are three vertices, one marker triangle: the vertex first, then one point on each
    // arm.
    ASSERT_EQ(triangles.size(), 48);
    EXPECT_EQ(positionOf(triangles, 0), QVector3D(0, 0, 0));
    EXPECT_TRUE(qFuzzyCompare(positionOf(triangles, 1), QVector3D(0.006f, 0, 0)));
    EXPECT_TRUE(qFuzzyCompare(positionOf(triangles, 2), QVector3D(0, 0.006f, 0)));
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(colourOf(triangles, v), yellow);

    QVector<float> lines;
    measurement.renderLines(lines);
    // 64 floats are four vertices: the segment from a to the vertex, then the segment from the
    // vertex to c.
    ASSERT_EQ(lines.size(), 64);
    EXPECT_EQ(positionOf(lines, 0), a.location);
    EXPECT_EQ(positionOf(lines, 1), vertex.location);
    EXPECT_EQ(positionOf(lines, 2), vertex.location);
    EXPECT_EQ(positionOf(lines, 3), c.location);
}

// Angles are printed with two decimals. The arm lengths do not matter: arms of length 2 and 1
// pointing opposite ways give 180.00, and two arms along z give 0.00.
TEST(AngleMeasurement, TextsOfOtherAngles)
{
    const struct
    {
        QVector3D first;
        QVector3D third;
        QString text;
    } cases[] = {
        {QVector3D(1, 0, 0), QVector3D(1, 1, 0), QStringLiteral("45.00")},
        {QVector3D(2, 0, 0), QVector3D(-1, 0, 0), QStringLiteral("180.00")},
        {QVector3D(0, 0, 3), QVector3D(0, 0, 1), QStringLiteral("0.00")},
    };
    // The vertex is shared by all cases, and only the outer elements change per case.
    PlacedElement vertex(QVector3D(0, 0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        PlacedElement a(c.first);
        PlacedElement b(c.third);
        EXPECT_EQ(AngleMeasurement(&a, &vertex, &b).getText(), c.text + degree);
    }
}

// The arms from the vertex are (0.5,-0.5,-0.5) and (-0.5,0.5,0.5), which are exact opposites.
// Their bisector has no direction, and the text is placed on the vertex itself.
TEST(AngleMeasurement, OppositeArmsPutTheTextOnTheVertex)
{
    PlacedElement a(QVector3D(1, 0, 0));
    PlacedElement vertex(QVector3D(0.5f, 0.5f, 0.5f));
    PlacedElement c(QVector3D(0, 1, 1));
    EXPECT_EQ(AngleMeasurement(&a, &vertex, &c).getTextPosition(), vertex.location);
}

// Element a lies on the vertex, so one arm has zero length. The angle text starts with "nan" in
// any letter case, and the marker still has three vertices, the first arm point collapsing onto
// the origin.
TEST(AngleMeasurement, CoincidingElementsGiveNotANumberAndACollapsedMarker)
{
    PlacedElement a(QVector3D(0, 0, 0));
    PlacedElement vertex(QVector3D(0, 0, 0));
    PlacedElement c(QVector3D(0, 1, 0));
    AngleMeasurement measurement(&a, &vertex, &c);
    EXPECT_TRUE(measurement.getText().startsWith(QStringLiteral("nan"), Qt::CaseInsensitive));
    QVector<float> triangles;
    measurement.renderTriangles(triangles);
    ASSERT_EQ(triangles.size(), 48);
    EXPECT_EQ(positionOf(triangles, 1), QVector3D(0, 0, 0));
}

// Built from two elements only: the text is empty and sits on the vertex, one segment is drawn (32
// floats), and no marker is drawn.
TEST(AngleMeasurement, WithoutAThirdElementShowsNoAngle)
{
    PlacedElement a(QVector3D(1, 0, 0));
    PlacedElement vertex(QVector3D(0, 0, 0));
    AngleMeasurement measurement(&a, &vertex);
    EXPECT_TRUE(measurement.getText().isEmpty());
    EXPECT_EQ(measurement.getTextPosition(), vertex.location);
    QVector<float> lines;
    QVector<float> triangles;
    measurement.renderLines(lines);
    measurement.renderTriangles(triangles);
    EXPECT_EQ(lines.size(), 32);
    EXPECT_TRUE(triangles.isEmpty());
}

// The angle at b, measured between (1,0,0) and (0,1,0), is 90 degrees. Clearing the vector then
// deletes both kinds through the base pointer.
TEST(Measurement, DeletingThroughTheBaseReleasesEitherKind)
{
    PlacedElement a(QVector3D(1, 0, 0));
    PlacedElement b(QVector3D(0, 0, 0));
    PlacedElement c(QVector3D(0, 1, 0));
    std::vector<std::unique_ptr<Measurement>> measurements;
    measurements.emplace_back(new LengthMeasurement(&a, &b));
    measurements.emplace_back(new AngleMeasurement(&a, &b, &c));
    EXPECT_EQ(measurements[1]->getText(), QStringLiteral("90.00") + degree);
    measurements.clear();
}

} // namespace
