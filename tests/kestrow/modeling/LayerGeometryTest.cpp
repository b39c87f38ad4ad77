// The layer writers: the 16-float vertex layout, the float counts and order of the segment
// writers, and colour blending.
#include "modeling/LayerGeometry.h"

#include "support/QtPrinters.h"
#include "PlacedElementFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Checks the geometry writers that append line-segment vertices of sixteen floats each to a float
// buffer. It covers the order of a vertex's fields and how many floats each shape appends. It also
// covers where boxes, crosses, axes, the icosahedral sphere and the XZ grid put their corners and
// colours, and how two colours are blended. The small readers below pick position, colour and id
// out of a buffer by vertex index, with layerVertexFloats as the stride, so every positional check
// depends on that layout.
const QVector4D red(1.0f, 0.0f, 0.0f, 1.0f);
const QVector4D green(0.0f, 1.0f, 0.0f, 1.0f);
const QVector4D blue(0.0f, 0.0f, 1.0f, 1.0f);
const QVector4D white(1.0f, 1.0f, 1.0f, 1.0f);
const QVector4D grey(0.412f, 0.412f, 0.412f, 1.0f);

// Integer division, so a trailing partial vertex is not counted.
int vertexCount(const QVector<float>& buffer)
{
    return buffer.size() / layerVertexFloats;
}

QVector3D positionOf(const QVector<float>& buffer, int vertex)
{
    const int at = vertex * layerVertexFloats;
    return QVector3D(buffer[at], buffer[at + 1], buffer[at + 2]);
}

QVector4D colourOf(const QVector<float>& buffer, int vertex)
{
    // The colour starts at float 4, after the position and one zero float.
    const int at = vertex * layerVertexFloats + 4;
    return QVector4D(buffer[at], buffer[at + 1], buffer[at + 2], buffer[at + 3]);
}

float idOf(const QVector<float>& buffer, int vertex)
{
    // Float 8 holds the id; floats 9 and 10, read directly in the line test, hold width and size.
    return buffer[vertex * layerVertexFloats + 8];
}

TEST(LayerVertex, WritesPositionColourInfoAndNormalInThatOrder)
{
    QVector<float> buffer;
    addLayerVertex(buffer, QVector3D(1, 2, 3), QVector4D(0.1f, 0.2f, 0.3f, 0.4f), QVector4D(5, 6, 7, 9), 42, 2.5f,
                   11.0f);
    addLayerVertex(buffer, QVector3D(-1, -2, -3), red, -1, 2.0f, 10.0f);
    // Each vertex holds position, 0, colour, id, width, size, 0, then the xyz of the extra vector
    // and 1, so its w of 9 is not kept. The overload without that vector writes 0, 0, 0, 1 there.
    const QVector<float> expected = {1, 2, 3, 0, 0.1f, 0.2f, 0.3f, 0.4f, 42, 2.5f, 11, 0, 5, 6, 7, 1,
                                     -1, -2, -3, 0, 1, 0, 0, 1, -1, 2, 10, 0, 0, 0, 0, 1};
    EXPECT_EQ(buffer, expected);
}

TEST(LayerSegments, AppendTheirFixedFloatCounts)
{
    // Counts are sixteen floats per vertex. A line is 2 vertices, each box 24 (twelve edges), the
    // sphere 120, the 10 x 10 grid 48, and the axes and cross 6 each, three segments.
    const struct
    {
        const char* name;
        void (*write)(QVector<float>&);
        int floats;
    } cases[] = {
        {"line", [](QVector<float>& b) { addLine(b, QVector3D(), QVector3D(1, 0, 0), red); }, 32},
        {"box", [](QVector<float>& b) { addBox(b, QVector3D(0, 0, 0), QVector3D(1, 1, 1)); }, 384},
        {"bounding box", [](QVector<float>& b) { addBoundingBox(b, QVector3D(0, 0, 0), QVector3D(1, 1, 1)); }, 384},
        {"sphere", [](QVector<float>& b) { addSphere(b, QVector4D(0, 0, 0, 1), red); }, 1920},
        {"grid", [](QVector<float>& b) { addXZGrid(b, 0.01f, 10, 10); }, 768},
        {"axes", [](QVector<float>& b) { addAxes(b, QVector3D(), QVector3D(1, 0, 0), QVector3D(0, 1, 0),
                                                  QVector3D(0, 0, 1), 3); }, 96},
        {"cross", [](QVector<float>& b) { addCross(b, QVector3D(), 1.0f, 3); }, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer starts with a marker float, so a writer that cleared it would fail both the
        // size check and the first-value check.
        QVector<float> buffer = {7.0f};
        c.write(buffer);
        EXPECT_EQ(buffer.size() - 1, c.floats);
        EXPECT_EQ(buffer.first(), 7.0f) << "writers append, never clear";
    }
}

TEST(LayerSegments, LineHasIdMinusOneWidthTwoAndSizeTen)
{
    QVector<float> buffer;
    addLine(buffer, QVector3D(1, 2, 3), QVector3D(4, 5, 6), green);
    ASSERT_EQ(vertexCount(buffer), 2);
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(idOf(buffer, v), -1.0f);
        EXPECT_EQ(buffer[v * 16 + 9], 2.0f);
        EXPECT_EQ(buffer[v * 16 + 10], 10.0f);
        EXPECT_EQ(colourOf(buffer, v), green);
    }
    EXPECT_EQ(positionOf(buffer, 0), QVector3D(1, 2, 3));
    EXPECT_EQ(positionOf(buffer, 1), QVector3D(4, 5, 6));
}

TEST(LayerSegments, CrossOfSizeZeroIsThreeSegmentsAtTheCentre)
{
    QVector<float> buffer;
    const QVector3D centre(0.5f, -1.0f, 2.0f);
    // At size zero both ends of each segment fall on the centre, yet all six vertices are still
    // written.
    addCross(buffer, centre, 0.0f, 9);
    ASSERT_EQ(vertexCount(buffer), 6);
    const QVector4D colours[3] = {red, green, blue};
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(positionOf(buffer, v), centre);
        // Vertices pair into segments, so v / 2 is the axis: x in red, y in green, z in blue.
        EXPECT_EQ(colourOf(buffer, v), colours[v / 2]);
        EXPECT_EQ(idOf(buffer, v), 9.0f);
    }
}

TEST(LayerSegments, CrossRunsAlongEachAxisInItsColour)
{
    QVector<float> buffer;
    const QVector4D orange(1.0f, 0.5f, 0.0f, 1.0f);
    addCross(buffer, QVector3D(1, 1, 1), orange, 0.5f, 4);
    ASSERT_EQ(vertexCount(buffer), 6);
    // Each arm reaches the size on both sides of the centre, so with 0.5 the x segment spans 0.5
    // to 1.5.
    EXPECT_EQ(positionOf(buffer, 0), QVector3D(0.5f, 1, 1));
    EXPECT_EQ(positionOf(buffer, 1), QVector3D(1.5f, 1, 1));
    EXPECT_EQ(positionOf(buffer, 2), QVector3D(1, 0.5f, 1));
    EXPECT_EQ(positionOf(buffer, 5), QVector3D(1, 1, 1.5f));
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(colourOf(buffer, v), orange);
}

TEST(LayerSegments, BoxesWalkTheirFacesInOrder)
{
    const QVector3D min(0, 0, 0);
    const QVector3D max(1, 2, 3);
    QVector<float> bounding;
    addBoundingBox(bounding, min, max);
    // Face z = min.z first, then z = max.z, then the edges along z.
    EXPECT_EQ(positionOf(bounding, 0), QVector3D(0, 0, 0));
    EXPECT_EQ(positionOf(bounding, 1), QVector3D(1, 0, 0));
    EXPECT_EQ(positionOf(bounding, 3), QVector3D(1, 2, 0));
    // Vertex 8 opens the z = max face, and the edges along z begin at vertex 16. So vertex 17, (0,
    // 0, 3), is the far end of the edge from the origin.
    EXPECT_EQ(positionOf(bounding, 8), QVector3D(0, 0, 3));
    EXPECT_EQ(positionOf(bounding, 17), QVector3D(0, 0, 3));
    EXPECT_EQ(positionOf(bounding, 23), QVector3D(0, 2, 3));
    // Bounding boxes are blue, while the plain box below is white.
    EXPECT_EQ(colourOf(bounding, 5), blue);

    QVector<float> box;
    addBox(box, min, max);
    // Face y = min.y first: mmm-Mmm, Mmm-MmM.
    EXPECT_EQ(positionOf(box, 2), QVector3D(1, 0, 0));
    EXPECT_EQ(positionOf(box, 3), QVector3D(1, 0, 3));
    EXPECT_EQ(positionOf(box, 8), QVector3D(0, 2, 0));
    EXPECT_EQ(positionOf(box, 16), QVector3D(0, 0, 0));
    EXPECT_EQ(positionOf(box, 17), QVector3D(0, 2, 0));
    EXPECT_EQ(colourOf(box, 5), white);
}

TEST(LayerSegments, AxesFadeFromTheirColourToWhite)
{
    QVector<float> buffer;
    // The axis vectors are drawn at one hundredth of their length from the origin: the y end is
    // (1, 0, 0) + 0.01 x (0, 2, 0) = (1, 0.02, 0), as vertex 3 shows.
    addAxes(buffer, QVector3D(1, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 2, 0), QVector3D(0, 0, 3), 5);
    ASSERT_EQ(vertexCount(buffer), 6);
    EXPECT_EQ(colourOf(buffer, 0), red);
    EXPECT_EQ(colourOf(buffer, 2), green);
    EXPECT_EQ(colourOf(buffer, 4), blue);
    EXPECT_EQ(colourOf(buffer, 5), white);
    EXPECT_TRUE(qFuzzyCompare(positionOf(buffer, 3), QVector3D(1, 0.02f, 0)));
    EXPECT_EQ(idOf(buffer, 3), 5.0f);
}

TEST(LayerSegments, SphereCornersLieAtAboutPointNineFiveOneRadii)
{
    QVector<float> buffer;
    const QVector4D sphere(1, 2, 3, 2.0f);
    addSphere(buffer, sphere, green);
    ASSERT_EQ(vertexCount(buffer), 120);
    for (int v = 0; v < 120; ++v)
        EXPECT_NEAR(positionOf(buffer, v).distanceToPoint(QVector3D(1, 2, 3)), 0.951f * 2.0f, 0.001f);
    // First face (0, 4, 1): corner 0 is direction (-1, 0, t).
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    EXPECT_TRUE(qFuzzyCompare(positionOf(buffer, 0), QVector3D(1, 2, 3) + QVector3D(-1, 0, t)));
    EXPECT_TRUE(qFuzzyCompare(positionOf(buffer, 1), QVector3D(1, 2, 3) + QVector3D(0, t, 1)));
}

TEST(LayerSegments, BoundingSphereIsTheElementsSphereInBlue)
{
    PlacedElement element(QVector3D(0.1f, 0.2f, 0.3f), 0.04f);
    QVector<float> buffer;
    // The element's centre (0.1, 0.2, 0.3) and radius 0.04 must give exactly the floats of a plain
    // blue sphere.
    addBoundingSphere(buffer, &element);
    QVector<float> expected;
    addSphere(expected, QVector4D(0.1f, 0.2f, 0.3f, 0.04f), blue);
    EXPECT_EQ(buffer, expected);
}

TEST(LayerSegments, GridCentreLinesAreGreyOnlyOnTheirNegativeHalves)
{
    QVector<float> buffer;
    addXZGrid(buffer, 0.01f, 10, 10);
    // Ten cells of 0.01 give eleven lines each way, spanning -0.05 to 0.05. That is 22 segments,
    // plus the two coloured half axes: 24 segments, 48 vertices.
    ASSERT_EQ(vertexCount(buffer), 48);
    // Column 5 is the centre line x = 0: it stops at z = 0.
    EXPECT_NEAR(positionOf(buffer, 11).x(), 0.0f, 1e-7f);
    // Segment 5 is vertices 10 and 11. Column 5 lies at -0.05 + 5 x 0.01 = 0, and its end at z = 0
    // leaves the positive half to the blue axis.
    EXPECT_EQ(positionOf(buffer, 11).z(), 0.0f);
    EXPECT_NEAR(positionOf(buffer, 1).z(), 0.05f, 1e-7f);
    EXPECT_EQ(colourOf(buffer, 11), grey);
    // Last two segments: the red X and blue Z half axes.
    EXPECT_EQ(colourOf(buffer, 44), red);
    EXPECT_NEAR(positionOf(buffer, 45).x(), 0.05f, 1e-7f);
    EXPECT_EQ(colourOf(buffer, 46), blue);
    EXPECT_NEAR(positionOf(buffer, 47).z(), 0.05f, 1e-7f);
}

TEST(LayerSegments, GridWithOddCountsDrawsEveryLineWhole)
{
    QVector<float> buffer;
    addXZGrid(buffer, 1.0f, 3, 3);
    // With 3 cells of size 1 the lines fall at -1.5, -0.5, 0.5 and 1.5, none on an axis. So every
    // line runs to 1.5 and only the two half axes are added.
    ASSERT_EQ(vertexCount(buffer), 2 * (4 + 4 + 2));
    for (int segment = 0; segment < 4; ++segment)
        EXPECT_EQ(positionOf(buffer, 2 * segment + 1).z(), 1.5f);
}

TEST(LayerColours, InterpolationClampsItsWeight)
{
    const struct
    {
        float t;
        QVector4D expected;
    } cases[] = {
        {0.25f, QVector4D(1.0f, 0.25f, 0.25f, 1.0f)},
        {0.0f, red},
        {1.0f, white},
        {-3.0f, red},
        {7.0f, white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // The weight goes to the first colour: at t = 0.25 green is 0.25 x 1 + 0.75 x 0 = 0.25.
        // Alpha stays 1 in every case although the second colour's is 0.2. A t outside 0 to 1 is
        // clamped.
        EXPECT_EQ(interpolateColor(white, QVector4D(1.0f, 0.0f, 0.0f, 0.2f), c.t), c.expected);
    }
}

} // namespace
