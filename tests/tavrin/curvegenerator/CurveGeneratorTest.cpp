// The curve generator without a context:
//   - point file: fields, short lines, missing file
//   - backbone and neighbour sequence
//   - Catmull-Rom segments, cubic mix, compute
//   - midpoint displacement: order, bounds for every setting, early stop
//   - random walk
//   - stage handlers, widget creation, overlay panel
#include "curvegenerator/CurveGenerator.h"
#include "curvegenerator/CurveGeneratorWidget.h"
#include "CurveGeneratorFixture.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "tavrin/gui/ImGuiContextFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtGlobal>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "imgui.h"
#include "imgui_internal.h"

namespace {

// Tolerance for expectNear, applied to each coordinate separately.
constexpr float tolerance = 1e-5f;

void expectNear(const QVector3D& expected, const QVector3D& actual)
{
    // Only the x check streams y and z, so a failure shows the whole point once.
    EXPECT_NEAR(expected.x(), actual.x(), tolerance) << "y " << actual.y() << " z " << actual.z();
    EXPECT_NEAR(expected.y(), actual.y(), tolerance);
    EXPECT_NEAR(expected.z(), actual.z(), tolerance);
}

// False as soon as any coordinate of any point is infinite or NaN; an empty list counts as finite.
bool allFinite(const QVector<QVector3D>& points)
{
    for (const QVector3D& p : points)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
            return false;
    return true;
}

QVector<QVector3D> lastEmission(const QSignalSpy& spy)
{
    // Takes the first argument of the latest curvePointsGenerated emission; the spy must hold at
    // least one, which callers assert where it is not certain.
    return spy.last().at(0).value<QVector<QVector3D>>();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Point file

TEST_F(CurveGeneratorFixture, PointFileLines)
{
    // Fields are split on single spaces only: "1  2 3" has an empty second field, and "1\t2 3 4"
    // has "1\t2" as its first field, which reads as 0.
    const struct {
        const char* name;
        QByteArray line;
        QVector<QVector3D> expected;
    } cases[] = {
        {"three fields", "1 2 3\n", {{1, 2, 3}}},
        {"two blanks make an empty field that reads as 0", "1  2 3\n", {{1, 0, 2}}},
        {"fields after the third are ignored", "1 2 3 4 5\n", {{1, 2, 3}}},
        {"a field that is no number reads as 0", "x 2.5 -3e-2\n", {{0, 2.5f, -0.03f}}},
        {"non-finite numbers read as 0", "inf 1 nan\n", {{0, 1, 0}}},
        {"windows line end", "1 2 3\r\n", {{1, 2, 3}}},
        {"no line end at the end of the file", "4 5 6", {{4, 5, 6}}},
        {"tabs are no separators", "1\t2 3 4\n", {{0, 3, 4}}},
        {"two fields: skipped", "1 2\n", {}},
        {"one field: skipped", "7\n", {}},
        {"empty line: skipped", "\n", {}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file, so the generator reads only that case's content.
        writePointFile(c.line);
        EXPECT_EQ(c.expected, generator.loadPoints(pointFileName));
    }
}

TEST_F(CurveGeneratorFixture, ShortLinesAreSkippedAndNamed)
{
    writePointFile("1 2 3\n4 5\n\n7 8 9\n\n");
    MessageCapture capture;
    EXPECT_EQ((QVector<QVector3D>{{1, 2, 3}, {7, 8, 9}}), generator.loadPoints(pointFileName));
    ASSERT_EQ(1, capture.messages().size()) << capture.texts().join('\n').toStdString();
    EXPECT_EQ(QtWarningMsg, capture.messages()[0].type);
    EXPECT_TRUE(capture.texts()[0].contains("bps.txt line 2:")) << capture.texts()[0].toStdString();
}

TEST_F(CurveGeneratorFixture, MissingPointFileGivesNoPoints)
{
    MessageCapture capture;
    EXPECT_TRUE(generator.loadPoints(pointFileName).isEmpty());
    EXPECT_TRUE(capture.contains("File: " + QDir::currentPath() + pointFileName + " does not exist"))
        << capture.texts().join('\n').toStdString();
}

TEST_F(CurveGeneratorFixture, UnreadablePointFileGivesNoPointsAndSaysSo)
{
    // A directory at the point file's path makes the path exist but fail to read, which reaches
    // the read error rather than the missing-file message.
    ASSERT_TRUE(QDir().mkpath("data/modeling/models/bps.txt"));
    MessageCapture capture;
    EXPECT_TRUE(generator.loadPoints(pointFileName).isEmpty());
    ASSERT_EQ(1, capture.messages().size());
    EXPECT_TRUE(capture.texts()[0].startsWith("CurveGenerator: cannot read " + QDir::currentPath() + pointFileName))
        << capture.texts()[0].toStdString();
}

// ---------------------------------------------------------------------------------------------
// Backbone and neighbour sequence

TEST_F(CurveGeneratorFixture, BackboneOrdersByNearestRemainingPoint)
{
    // The backbone starts at the first input point and keeps taking the nearest remaining point,
    // ties going to the earliest remaining one. Distances from -3e38 to 3e38 overflow to infinity,
    // so (0, 0, 0) wins first; in the next case, from (-3e38, 1, 0) both rest distances are
    // infinite and the earlier (3e38, 0, 0) is taken. A duplicate at distance 0 is taken next.
    const struct {
        const char* name;
        QVector<QVector3D> input;
        QVector<QVector3D> expected;
    } cases[] = {
        {"greedy chain", {{0, 0, 0}, {5, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}}},
        {"tie: the earlier remaining point wins", {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}}},
        {"tie, other order", {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}}},
        {"tie after a removal: the rest keep their order",
         {{0, 0, 0}, {2, 1, 0}, {1, 0, 0}, {2, -1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, -1, 0}}},
        {"tie after a removal, other order",
         {{0, 0, 0}, {2, -1, 0}, {1, 0, 0}, {2, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}}},
        {"two points stay in input order", {{4, 4, 4}, {0, 0, 0}}, {{4, 4, 4}, {0, 0, 0}}},
        {"an overflowing distance loses to a finite one", {{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 0, 0}},
         {{-3e38f, 0, 0}, {0, 0, 0}, {3e38f, 0, 0}}},
        {"no finite distance left: the earliest remaining point",
         {{-3e38f, 0, 0}, {-3e38f, 1, 0}, {3e38f, 0, 0}, {3e38f, 1, 0}},
         {{-3e38f, 0, 0}, {-3e38f, 1, 0}, {3e38f, 0, 0}, {3e38f, 1, 0}}},
        {"duplicates are all kept", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, generator.generateRNABackbone(c.input));
    }
}

TEST_F(CurveGeneratorFixture, BackboneOfFewerThanTwoPointsIsEmpty)
{
    // Both empty and single-point input give an empty backbone with the same message.
    for (const QVector<QVector3D>& input : {QVector<QVector3D>{}, QVector<QVector3D>{{1, 2, 3}}}) {
        SCOPED_TRACE(input.size());
        MessageCapture capture;
        EXPECT_TRUE(generator.generateRNABackbone(input).isEmpty());
        EXPECT_TRUE(capture.contains("CurveGenerator::generateRNABackbone: size of input points is too small."));
    }
}

// Reference: the same greedy rule written out over a list that really loses its points.
TEST_F(CurveGeneratorFixture, BackboneMatchesGreedyReferenceOnRandomClouds)
{
    // A fixed seed makes the twenty clouds the same on every run.
    std::mt19937 engine(5);
    std::uniform_int_distribution<int> coordinate(-6, 6); // small integers: many ties
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QVector<QVector3D> cloud;
        for (int i = 0; i < 40; ++i)
            cloud.append(QVector3D(coordinate(engine), coordinate(engine), coordinate(engine)));
        // The reference removes each chosen point with takeAt so the rest keep their order, and
        // its strict less-than keeps the earliest of tied points, the rule the generator must
        // match.
        QVector<QVector3D> expected{cloud.first()};
        QVector<QVector3D> remaining = cloud.mid(1);
        while (!remaining.isEmpty()) {
            int best = 0;
            for (int i = 1; i < remaining.size(); ++i)
                if (expected.last().distanceToPoint(remaining[i]) < expected.last().distanceToPoint(remaining[best]))
                    best = i;
            expected.append(remaining.takeAt(best));
        }
        EXPECT_EQ(expected, generator.generateRNABackbone(cloud));
    }
}

// The first output is the first input; each later one is the candidate nearest the previous
// output. Candidates are not removed, so once (1, 0, 0) is chosen it is at distance 0 from itself
// and wins again. In these cases the first input is never chosen again.
TEST_F(CurveGeneratorFixture, NeighbourSequenceNeverRemovesCandidates)
{
    const struct {
        const char* name;
        QVector<QVector3D> input;
        QVector<QVector3D> expected;
    } cases[] = {
        {"empty", {}, {}},
        {"one point", {{1, 2, 3}}, {{1, 2, 3}}},
        {"the nearest is chosen again from itself", {{0, 0, 0}, {5, 0, 0}, {1, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
        {"tie: the earlier candidate wins", {{0, 0, 0}, {2, 0, 0}, {-2, 0, 0}}, {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, generator.generateNeighbors(c.input));
    }
}

// ---------------------------------------------------------------------------------------------
// Catmull-Rom segments, cubic mix, compute

TEST_F(CurveGeneratorFixture, CatmullRomPassesThroughTheInnerPoints)
{
    const QVector3D p0(-1, 2, 0.5f), p1(0.3f, -1, 2), p2(4, 1, -1), p3(2, 2, 2);
    // The spline gives p1 at t = 0 and p2 at t = 1; evenly spaced collinear points give the
    // midpoint 1.5 at t = 0.5.
    expectNear(p1, generator.mixCatmullRom(p0, p1, p2, p3, 0.0));
    expectNear(p2, generator.mixCatmullRom(p0, p1, p2, p3, 1.0));
    expectNear({1.5f, 0, 0}, generator.mixCatmullRom({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0.5));
    // Hand-computed: at t = 0.5 the spline is (-p0 + 9 p1 + 9 p2 - p3) / 16.
    expectNear((-p0 + 9 * p1 + 9 * p2 - p3) / 16.0f, generator.mixCatmullRom(p0, p1, p2, p3, 0.5));
}

TEST_F(CurveGeneratorFixture, CubicMix)
{
    // Evenly spaced values give no straight line here: 0, 1, 2, 3 at t = 0.25 gives 1.34375, not
    // 1.25, while t = 0 gives the second value and t = 1 the third.
    EXPECT_DOUBLE_EQ(1.34375, generator.mix(0.0, 1.0, 2.0, 3.0, 0.25));
    EXPECT_DOUBLE_EQ(1.0, generator.mix(0.0, 1.0, 2.0, 3.0, 0.0));
    EXPECT_DOUBLE_EQ(2.0, generator.mix(0.0, 1.0, 2.0, 3.0, 1.0));
    // The vector form works per coordinate: a constant y stays 2 and a negated x gives -1.34375.
    expectNear({1.34375f, 2.0f, -1.34375f},
               generator.mix(QVector3D(0, 2, 0), QVector3D(1, 2, -1), QVector3D(2, 2, -2), QVector3D(3, 2, -3), 0.25));
}

TEST_F(CurveGeneratorFixture, SegmentLeavesOutItsEndAndKeepsEarlierPoints)
{
    const QVector<QVector3D> line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    QVector<QVector3D> out{{9, 9, 9}};
    // Samples run from t = 0 in steps of 1/4 and stop before t = 1, giving x = 1, 1.25, 1.5, 1.75
    // between the inner points; the (9, 9, 9) already in the list stays at index 0.
    EXPECT_TRUE(generator.generatePathCubic(out, line, 4));
    ASSERT_EQ(5, out.size());
    const float expectedX[] = {1.0f, 1.25f, 1.5f, 1.75f};
    for (int i = 0; i < 4; ++i)
        expectNear({expectedX[i], 0, 0}, out[i + 1]);

    QVector<QVector3D> none;
    // A count of 0 appends nothing and still returns true.
    EXPECT_TRUE(generator.generatePathCubic(none, line, 0));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(CurveGeneratorFixture, SegmentWithoutFourControlPointsAppendsNothing)
{
    MessageCapture capture;
    QVector<QVector3D> out;
    // With only three control points the call still returns true, appends nothing and logs one
    // message.
    EXPECT_TRUE(generator.generatePathCubic(out, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 3));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(1, capture.messages().size());
}

TEST_F(CurveGeneratorFixture, ComputeKeepsPointsWithinTheRadius)
{
    // Points within 0.2 are kept, then ordered and interpolated with 2 points per segment: five
    // kept points give (5 - 3) * 2 = 4, four give 2, and three or fewer give 0.
    const struct {
        const char* name;
        QVector<QVector3D> input;
        int expectedSize;
    } cases[] = {
        // 0.2f lies a little above 0.2 in double precision.
        {"(0.2, 0, 0) is dropped", {{0.2f, 0, 0}, {0, 0, 0}, {0.01f, 0, 0}, {0.02f, 0, 0}, {0.03f, 0, 0}}, 2},
        {"(0.19999, 0, 0) is kept", {{0.19999f, 0, 0}, {0, 0, 0}, {0.01f, 0, 0}, {0.02f, 0, 0}, {0.03f, 0, 0}}, 4},
        {"all points far away", {{1, 0, 0}, {0, -0.3f, 0}, {0, 0, 0.25f}, {0.2f, 0.2f, 0}, {-5, 5, 5}}, 0},
        {"three points", {{0, 0, 0}, {0.01f, 0, 0}, {0.02f, 0, 0}}, 0},
        {"no points", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expectedSize, generator.compute(c.input).size());
    }
}

TEST_F(CurveGeneratorFixture, ComputeOrdersAndInterpolatesWithoutTouchingTheStages)
{
    // Backbone (0, 0.01, 0.02, 0.03, 0.05) from shuffled input; 2 points per segment.
    const QVector<QVector3D> input{{0, 0, 0}, {0.03f, 0, 0}, {0.01f, 0, 0}, {0.05f, 0, 0}, {0.02f, 0, 0}};
    // The spy is connected before compute, so it also catches compute's own emission.
    QSignalSpy spy(&generator, &CurveGenerator::curvePointsGenerated);
    MessageCapture capture;
    const QVector<QVector3D> curve = generator.compute(input);

    // Five backbone points give (5 - 3) * 2 = 4 points, starting at backbone[1] = 0.01 and
    // backbone[2] = 0.02, one segment each.
    ASSERT_EQ(4, curve.size());
    expectNear({0.01f, 0, 0}, curve[0]);
    expectNear({0.02f, 0, 0}, curve[2]);
    for (const QVector3D& p : curve)
        EXPECT_LT(p.x(), 0.03f - tolerance) << "backbone point 3 is left out";
    // Every curve the generator builds is announced, the rules engine's too: it keeps the list
    // as its RNA line.
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(curve, lastEmission(spy));
    EXPECT_EQ((QStringList{"points: 5", "points: 5"}), capture.texts());

    // An empty emission from the interpolation stage shows that compute stored no backbone for the
    // stage handlers.
    generator.interpolatBackboneHandler();
    ASSERT_EQ(2, spy.count());
    EXPECT_TRUE(lastEmission(spy).isEmpty()) << "compute left no backbone behind";
}

// ---------------------------------------------------------------------------------------------
// Midpoint displacement

TEST_F(CurveGeneratorFixture, DisplacementAppendsInteriorPointsOnlyForLongEnoughSegments)
{
    // A fixed seed makes the random offsets repeat.
    seedRandomSource(3);
    QVector<QVector3D> shorter;
    // A segment of 0.0099 is shorter than the 0.01 split distance and gets no point; a segment of
    // 0.5 equal to the distance is still split.
    generator.midpointDisplacement({0, 0, 0}, {0.0099f, 0, 0}, shorter, 2.0f, 0.01f);
    EXPECT_TRUE(shorter.isEmpty());

    QVector<QVector3D> exact;
    generator.midpointDisplacement({0, 0, 0}, {0.5f, 0, 0}, exact, 2.0f, 0.5f);
    EXPECT_GE(exact.size(), 1);
}

TEST_F(CurveGeneratorFixture, DisplacedPointsRunFromAToB)
{
    seedRandomSource(11);
    QVector<QVector3D> out{{-1, -1, -1}};
    // A high roughness keeps the offsets far below the spacing, so the order shows in x.
    generator.midpointDisplacement({0, 0, 0}, {1, 0, 0}, out, 1000.0f, 0.1f);
    // Halving 1 gives pieces of 0.5, 0.25, 0.125 and then 0.0625 below 0.1, so 16 pieces with 15
    // interior points at i / 16; the first entry of out was already there.
    ASSERT_EQ(15, out.size() - 1) << "halving 1 down to below 0.1 gives 15 interior points";
    for (int i = 1; i < out.size(); ++i) {
        EXPECT_NEAR(i / 16.0, out[i].x(), 0.01);
        EXPECT_NEAR(0.0, out[i].y(), 0.01);
    }
}

// Every setting the form and the console can give (the form clamps the console's numbers), and
// the extremes a direct setter can give: each run ends, finite and within the bounds.
TEST_F(CurveGeneratorFixture, DisplacementStageIsBoundedForEverySetting)
{
    // Twelve points with 4 inserted per segment give (12 - 3) * 4 = 36 interpolated points. The
    // spy is attached only after these stages, so each loop pass sees only the displacement
    // emission.
    writeWavePointFile(12, 0.05f);
    generator.setNumPointsInsertedA(4);
    generator.generateRBABackboneHandler();
    generator.interpolatBackboneHandler();
    QSignalSpy spy(&generator, &CurveGenerator::curvePointsGenerated);
    const int interpolatedSize = (12 - 3) * 4;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and infinite values are included alongside the usual ones, as are
    // roughness values above 1.
    const float distances[] = {0.0f, 0.001f, 0.007f, 10.0f, -1.0f, nan, infinity};
    const float roughnesses[] = {0.0f, 0.01f, 0.5f, 1.0f, 1.01f, 2.3f, 99.99f, -2.0f, nan, infinity};
    for (float distance : distances)
        for (float roughness : roughnesses) {
            SCOPED_TRACE(QString("distance %1 roughness %2").arg(distance).arg(roughness).toStdString());
            generator.setMidpointDistance(distance);
            generator.setRoughness(roughness);
            spy.clear();
            // Reseeding makes every combination draw the same random numbers.
            seedRandomSource(1);
            generator.midpointDisplacementHandler();
            ASSERT_EQ(1, spy.count());
            const QVector<QVector3D> displaced = lastEmission(spy);
            // The lower bound allows the interpolated list's last point to be absent; the upper
            // bound allows the displaced-point limit on top of the interpolated points.
            EXPECT_GE(displaced.size(), interpolatedSize - 1);
            EXPECT_LE(displaced.size(), CurveGenerator::maximumDisplacedPoints + interpolatedSize);
            EXPECT_TRUE(allFinite(displaced));
        }
}

TEST_F(CurveGeneratorFixture, DisplacementStopsAtItsDepth)
{
    seedRandomSource(2);
    MessageCapture capture;
    QVector<QVector3D> out;
    // With distance 0, splitting never stops on length, so only the depth limit ends it: at most
    // 2^depth - 1 interior points, more than 1000 here, with one warning.
    generator.midpointDisplacement({0, 0, 0}, {1000, 0, 0}, out, 0.0f, 0.0f);
    EXPECT_LE(out.size(), (1 << CurveGenerator::maximumDisplacementDepth) - 1);
    EXPECT_GT(out.size(), 1000);
    EXPECT_TRUE(allFinite(out));
    EXPECT_EQ(1, capture.messages().size());
    EXPECT_EQ(QtWarningMsg, capture.messages().value(0).type);
}

TEST_F(CurveGeneratorFixture, DisplacementStageStopsAtItsPointCount)
{
    // 200 segments of length 1000 would give far more than the point bound at full depth.
    QVector<QVector3D> line;
    // The 204 points give a backbone of 204 and, at 1 inserted point per segment, (204 - 3) * 1 =
    // 201 interpolated points, hence the + 201 bound below.
    for (int i = 0; i < 204; ++i)
        line.append(QVector3D(1000.0f * i, 0, 0));
    writePointFile(pointLines(line));
    generator.setNumPointsInsertedA(1);
    generator.setMidpointDistance(0.0f);
    generator.setRoughness(1.0f);
    QSignalSpy spy(&generator, &CurveGenerator::curvePointsGenerated);
    generator.generateRBABackboneHandler();
    generator.interpolatBackboneHandler();
    MessageCapture capture;
    generator.midpointDisplacementHandler();
    const QVector<QVector3D> displaced = lastEmission(spy);
    EXPECT_LE(displaced.size(), CurveGenerator::maximumDisplacedPoints + 201);
    EXPECT_GE(displaced.size(), CurveGenerator::maximumDisplacedPoints);
    // The limit is reported once for the stage, not once per segment.
    EXPECT_EQ(1, capture.messages().size()) << "one warning for the whole stage";
}

// ---------------------------------------------------------------------------------------------
// Random walk

TEST_F(CurveGeneratorFixture, WalkEndsWithinHalfAStepOfTheEnd)
{
    // The end lies 5 from the start (3, 4, 5), so at 0.25 per step the walk needs at least 20
    // steps, that is 21 points.
    const QVector3D start(0, 0, 0);
    const QVector3D end(0, 3, 4);
    const float step = 0.25f;
    QVector<QVector3D> path;
    MessageCapture capture;
    EXPECT_TRUE(generator.generatePath(path, start, end, 42, step));
    ASSERT_GE(path.size(), 21);
    EXPECT_LT(path.size(), 200);
    EXPECT_EQ(start, path.first());
    EXPECT_LE(path.last().distanceToPoint(end), step / 2);
    // Every point but the last is more than half a step from the end, so the walk stops at the
    // first point within half a step.
    for (int i = 0; i + 1 < path.size(); ++i)
        EXPECT_GT(path[i].distanceToPoint(end), step / 2) << "the walk goes on only while still away from the end";
    for (int i = 1; i < path.size(); ++i)
        EXPECT_NEAR(step, path[i - 1].distanceToPoint(path[i]), 1e-4);

    QVector<QVector3D> again;
    // The fourth argument is the seed; the same seed gives the same walk.
    generator.generatePath(again, start, end, 42, step);
    EXPECT_EQ(path, again) << "the seed makes the walk repeat";
}

TEST_F(CurveGeneratorFixture, WalkThatNeedsNoStep)
{
    // Each case needs no step: the end is already within half a step (0.5 of step 1), or the step
    // is zero, negative or NaN. Only the start is appended after the existing (7, 7, 7), and the
    // call returns true.
    const struct {
        const char* name;
        QVector3D end;
        float step;
    } cases[] = {
        {"end within half a step", {0.5f, 0, 0}, 1.0f},
        {"zero step", {1, 0, 0}, 0.0f},
        {"negative step", {1, 0, 0}, -1.0f},
        {"step is no number", {1, 0, 0}, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<QVector3D> path{{7, 7, 7}};
        EXPECT_TRUE(generator.generatePath(path, {0, 0, 0}, c.end, 1, c.step));
        EXPECT_EQ((QVector<QVector3D>{{7, 7, 7}, {0, 0, 0}}), path);
    }
}

// ---------------------------------------------------------------------------------------------
// Stage handlers, widget creation, overlay panel

TEST_F(CurveGeneratorFixture, StagesFollowEachOther)
{
    // Ten wave points keep file order as the backbone; the default insertion gives (10 - 3) * 2 =
    // 14 points below.
    writeWavePointFile(10, 0.05f);
    generator.setMidpointDistance(0.01f);
    QSignalSpy spy(&generator, &CurveGenerator::curvePointsGenerated);

    generator.generateRBABackboneHandler();
    const QVector<QVector3D> backbone = lastEmission(spy);
    EXPECT_EQ(10, backbone.size());
    // The backbone stage equals loading the file and ordering it directly.
    EXPECT_EQ(generator.generateRNABackbone(generator.loadPoints(pointFileName)), backbone);

    generator.interpolatBackboneHandler();
    const QVector<QVector3D> interpolated = lastEmission(spy);
    ASSERT_EQ((10 - 3) * 2, interpolated.size());
    // Interpolation starts at backbone[1], the start of the first inner segment.
    EXPECT_EQ(backbone[1], interpolated[0]);

    generator.midpointDisplacementHandler();
    const QVector<QVector3D> displaced = lastEmission(spy);
    EXPECT_GT(displaced.size(), interpolated.size() - 1) << "segments of about 0.05 are split at 0.01";
    // The scan matches the interpolated points except the last, in order, as a subsequence of the
    // displaced list: each segment contributes its start and its interior points, but the final
    // end point is not emitted.
    int found = 0;
    for (const QVector3D& p : displaced)
        if (found < interpolated.size() - 1 && p == interpolated[found])
            ++found;
    EXPECT_EQ(interpolated.size() - 1, found) << "every interpolated point but the last, in order";
    EXPECT_FALSE(displaced.contains(interpolated.last()));

    generator.interpolateDisplacedPointsHandler();
    // The second interpolation gives (displaced - 3) * 4 points, and each of the four stages
    // emitted once.
    EXPECT_EQ((displaced.size() - 3) * 4, lastEmission(spy).size());
    EXPECT_EQ(4, spy.count());
}

TEST_F(CurveGeneratorFixture, AllStagesEmitOnlyTheLastOne)
{
    writeWavePointFile(10, 0.05f);
    QSignalSpy spy(&generator, &CurveGenerator::curvePointsGenerated);
    // Seeding before each run makes the displacement draws identical, so the step-by-step and the
    // all-stages result must match, with generateAllHandler emitting once.
    seedRandomSource(9);
    generator.generateRBABackboneHandler();
    generator.interpolatBackboneHandler();
    generator.midpointDisplacementHandler();
    generator.interpolateDisplacedPointsHandler();
    const QVector<QVector3D> stepByStep = lastEmission(spy);

    spy.clear();
    seedRandomSource(9);
    generator.generateAllHandler();
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(stepByStep, lastEmission(spy));
}

TEST_F(CurveGeneratorFixture, StagesWithoutAPointFileEmitEmptyLists)
{
    QSignalSpy spy(&generator, &CurveGenerator::curvePointsGenerated);
    MessageCapture capture;
    // Without a point file every handler still emits exactly once, with an empty list, whatever
    // stage ran before it.
    generator.interpolatBackboneHandler();
    generator.generateAllHandler();
    generator.generateRBABackboneHandler();
    generator.midpointDisplacementHandler();
    generator.interpolateDisplacedPointsHandler();
    ASSERT_EQ(5, spy.count());
    for (const QList<QVariant>& emission : spy)
        EXPECT_TRUE(emission.at(0).value<QVector<QVector3D>>().isEmpty());
    EXPECT_TRUE(capture.contains("CurveGenerator::generateRNABackbone: size of input points is too small."));
}

// A run that draws nothing (fewer than two points, no line) says why in one warning, naming the
// first stage that came up short: the sample data set has no point file, and "Generate RNA (All
// Stages)" said so only in debug lines.
TEST_F(CurveGeneratorFixture, RunThatDrawsNothingSaysWhyInOneWarning)
{
    // The path the generator reads: the current directory followed by pointFileName.
    const QString file = QDir::currentPath() + pointFileName;
    struct Case
    {
        const char* name;
        int pointCount; // -1: no point file
        int pointsInsertedA;
        // Member pointer to the handler the case runs.
        void (CurveGenerator::*run)();
        QString expected; // empty: a curve is drawn and nothing is said
    };
    // Each case names the first shortfall: a missing file, too few points (4 for all stages, 2 for
    // the backbone, with "point" singular for 1), zero inserted points, or an earlier stage not
    // yet run.
    const Case cases[] = {
        {"all stages, no point file", -1, 2, &CurveGenerator::generateAllHandler,
         "CurveGenerator: Generate RNA (All Stages) draws nothing: the point file " + file + " does not exist"},
        {"all stages, three points", 3, 2, &CurveGenerator::generateAllHandler,
         "CurveGenerator: Generate RNA (All Stages) draws nothing: the point file " + file
             + " holds 3 points, at least 4 are needed"},
        {"all stages, first interpolation inserts none", 10, 0, &CurveGenerator::generateAllHandler,
         "CurveGenerator: Generate RNA (All Stages) draws nothing: \"Num Inserted Points (Interpolation) 1\" is 0, "
         "at least 1 is needed"},
        {"backbone, one point", 1, 2, &CurveGenerator::generateRBABackboneHandler,
         "CurveGenerator: Generate RNA Backbone draws nothing: the point file " + file
             + " holds 1 point, at least 2 are needed"},
        {"interpolation before a backbone", 10, 2, &CurveGenerator::interpolatBackboneHandler,
         "CurveGenerator: Interpolate Backbone draws nothing: there is no backbone; run \"Generate RNA Backbone\" "
         "first"},
        {"displacement before an interpolation", 10, 2, &CurveGenerator::midpointDisplacementHandler,
         "CurveGenerator: Midpoint Displacement draws nothing: there is no interpolated backbone; run \"Interpolate "
         "Backbone\" first"},
        {"all stages, ten points", 10, 2, &CurveGenerator::generateAllHandler, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the previous case's file and using a fresh generator keeps any file or stage
        // state from carrying over.
        QFile::remove(file);
        if (c.pointCount >= 0)
            writeWavePointFile(c.pointCount, 0.05f);
        CurveGenerator fresh(nullptr);
        fresh.setNumPointsInsertedA(c.pointsInsertedA);
        QSignalSpy spy(&fresh, &CurveGenerator::curvePointsGenerated);
        MessageCapture capture;
        (fresh.*c.run)();
        ASSERT_EQ(1, spy.count());
        QStringList warnings;
        for (const MessageCapture::Message& message : capture.messages())
            if (message.type == QtWarningMsg)
                warnings << message.text;
        // An empty expectation means a curve of at least 2 points and no warning; otherwise fewer
        // than 2 points and exactly the expected warning.
        if (c.expected.isEmpty()) {
            EXPECT_GE(lastEmission(spy).size(), 2);
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        } else {
            EXPECT_LT(lastEmission(spy).size(), 2);
            EXPECT_EQ(QStringList{c.expected}, warnings);
        }
    }
}

TEST_F(CurveGeneratorFixture, WidgetIsCreatedOnce)
{
    // getWidget is null until createWidget; a second call keeps the same widget. It has no parent,
    // so the test deletes it.
    EXPECT_EQ(nullptr, generator.getWidget());
    generator.createWidget();
    CurveGeneratorWidget* widget = generator.getWidget();
    ASSERT_NE(nullptr, widget);
    generator.createWidget();
    EXPECT_EQ(widget, generator.getWidget());
    EXPECT_EQ(nullptr, widget->parent());
    delete widget;
}

TEST_F(CurveGeneratorFixture, PanelIsBalancedAndSeedsTheRandomSource)
{
    ImGuiTestContext imgui(320, 180);
    ImGuiContext* context = imgui.get();

    generator.setSeed(77);
    ImGui::NewFrame();
    const int windowsBefore = context->CurrentWindowStack.Size;
    generator.createImGui();
    // An unchanged window stack shows the panel closes every window it opens.
    EXPECT_EQ(windowsBefore, context->CurrentWindowStack.Size);
    // Drawing right after createImGui and comparing with a draw after seeding 77 shows the panel
    // seeded the random source with setSeed's value.
    const int drawn = drawRandomInteger();
    ImGui::EndFrame();

    seedRandomSource(77);
    EXPECT_EQ(drawRandomInteger(), drawn);
}
