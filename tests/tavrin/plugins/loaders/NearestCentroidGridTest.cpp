// The grid's nearest centroid against a scan over every centroid in index order, on centroid
// sets that stress it: exact ties on a lattice, duplicates, flat and single-point sets, huge and
// tiny spreads, queries far outside the grid and coordinates that are not finite.
#include "plugins/loaders/NearestCentroidGrid.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace {

// Reference answer: a linear scan that keeps a centroid only when its distance is strictly smaller
// than the best so far, so on an exact tie the lowest index wins, and it returns -1 when no
// centroid comes closer than the starting bound.
int scanForNearest(const std::vector<QVector4D>& centroids, const QVector4D& point)
{
    // Starting bound: a centroid at distance 999999 or more is never chosen, and neither is one at
    // a NaN distance, because every comparison with NaN is false.
    float nearest = 999999.0f;
    int chosen = -1;
    for (size_t index = 0; index < centroids.size(); ++index) {
        const float dx = point.x() - centroids[index].x();
        const float dy = point.y() - centroids[index].y();
        const float dz = point.z() - centroids[index].z();
        // For coordinates like 1e30 the squares overflow to infinity, so the distance is infinite
        // and can never beat the bound.
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Strict less-than keeps the earlier index on exact ties, e.g. the two copies of one point
        // in the Duplicates case.
        if (distance < nearest) {
            nearest = distance;
            chosen = int(index);
        }
    }
    return chosen;
}

// side^3 points with x varying fastest, spaced from the origin; latticeOf(6, 2.0f) gives 216
// points at 0, 2, ..., 10 on each axis.
std::vector<QVector4D> latticeOf(int side, float spacing)
{
    std::vector<QVector4D> points;
    for (int z = 0; z < side; ++z)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                points.emplace_back(float(x) * spacing, float(y) * spacing, float(z) * spacing, 1.0f);
    return points;
}

// A normal cloud about the origin with standard deviation spread; the fixed seed makes every run
// draw the same points, so a failing query reproduces.
std::vector<QVector4D> randomCloud(int count, float spread, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<float> coordinate(0.0f, spread);
    std::vector<QVector4D> points;
    for (int index = 0; index < count; ++index)
        points.emplace_back(coordinate(engine), coordinate(engine), coordinate(engine), 1.0f);
    return points;
}

// One parameter row; the generators run inside the test, so the sets are built only for the case
// being run.
struct GridCase
{
    const char* name;
    std::function<std::vector<QVector4D>()> centroids;
    std::function<std::vector<QVector4D>()> queries;
};

// gtest uses this to print a parameter; only the name is printed, which keeps failure output
// short.
void PrintTo(const GridCase& gridCase, std::ostream* out)
{
    *out << gridCase.name;
}

const float infinity = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

const GridCase gridCases[] = {
    // Lattice points and the midpoints between them are equally far from several centroids.
    {"LatticeTies", [] { return latticeOf(6, 2.0f); },
     [] {
         // The unit lattice spans 0..11 against centroids at 0..10: a query with an even
         // coordinate sits on a centroid, an odd one is equally far from two, and 11 lies outside
         // the centroid lattice.
         std::vector<QVector4D> queries = latticeOf(12, 1.0f);
         // Shifted by -0.5 on each axis these run from -0.5 to 10.5, so some lie below the grid's
         // lower corner.
         for (const QVector4D& midpoint : latticeOf(12, 1.0f))
             queries.push_back(midpoint - QVector4D(0.5f, 0.5f, 0.5f, 0.0f));
         return queries;
     }},
    // Every centroid doubled: the lower of each pair must win.
    {"Duplicates",
     [] {
         const std::vector<QVector4D> originals = randomCloud(200, 10.0f, 1);
         std::vector<QVector4D> centroids;
         // 400 centroids: index i takes original (i + 50) mod 200, so each original appears twice,
         // 200 indices apart (original 50 at 0 and at 200).
         for (size_t index = 0; index < 2 * originals.size(); ++index)
             centroids.push_back(originals[(index + 50) % originals.size()]);
         return centroids;
     },
     [] { return randomCloud(3000, 12.0f, 2); }},
    {"FlatSheet",
     [] {
         std::vector<QVector4D> centroids = randomCloud(300, 20.0f, 3);
         // Every centroid has z = 4, so the set has no extent in z.
         for (QVector4D& centroid : centroids)
             centroid.setZ(4.0f);
         return centroids;
     },
     [] { return randomCloud(3000, 25.0f, 4); }},
    // A thin rod, as a fibrous protein gives: cells along its length only.
    {"ThinRod",
     [] {
         std::vector<QVector4D> centroids = randomCloud(2000, 0.05f, 16);
         // x = (index mod 997) * 0.37 runs up to 996 * 0.37 = 368.52, while y and z stay within a
         // few hundredths of zero.
         for (size_t index = 0; index < centroids.size(); ++index)
             centroids[index].setX(float(index % 997) * 0.37f);
         return centroids;
     },
     [] {
         std::vector<QVector4D> queries = randomCloud(4000, 0.3f, 17);
         for (size_t index = 0; index < queries.size(); ++index)
             queries[index].setX(float(index % 1499) * 0.25f - 10.0f);
         return queries;
     }},
    {"SinglePoint", [] { return std::vector<QVector4D>(7, QVector4D(1, 2, 3, 1)); },
     [] { return randomCloud(500, 5.0f, 5); }},
    // Queries spread far wider than the centroids land outside the grid.
    {"QueriesOutsideTheGrid", [] { return randomCloud(400, 1.0f, 6); }, [] { return randomCloud(3000, 60.0f, 7); }},
    {"LargeCoordinates",
     [] {
         std::vector<QVector4D> centroids = randomCloud(500, 50.0f, 8);
         for (QVector4D& centroid : centroids)
             centroid += QVector4D(40000.0f, -30000.0f, 20000.0f, 0.0f);
         return centroids;
     },
     [] {
         std::vector<QVector4D> queries = randomCloud(3000, 60.0f, 9);
         for (QVector4D& query : queries)
             query += QVector4D(40000.0f, -30000.0f, 20000.0f, 0.0f);
         return queries;
     }},
    {"TinySpread", [] { return randomCloud(300, 1e-6f, 10); }, [] { return randomCloud(2000, 2e-6f, 11); }},
    // Beyond 999999 nothing is near enough; non-finite coordinates never are.
    {"UnreachableAndNonFinite",
     [] {
         std::vector<QVector4D> centroids = randomCloud(50, 10.0f, 12);
         // An infinite or NaN x gives an infinite or NaN distance, which the scan never picks.
         centroids.emplace_back(infinity, 0.0f, 0.0f, 1.0f);
         centroids.emplace_back(notANumber, 0.0f, 0.0f, 1.0f);
         return centroids;
     },
     [] {
         // Rows in order: farther than the bound from every centroid, close to the 999999 bound,
         // an infinite coordinate, a NaN coordinate, squares that overflow, and an ordinary query
         // at the origin.
         return std::vector<QVector4D>{{2e6f, 0, 0, 1}, {0, -999995.0f, 0, 1}, {infinity, 0, 0, 1},
                                       {0, notANumber, 0, 1},   {1e30f, 1e30f, 0, 1}, {0, 0, 0, 1}};
     }},
    {"NoFiniteCentroid", [] { return std::vector<QVector4D>{{notANumber, 0, 0, 1}, {0, infinity, 0, 1}}; },
     [] { return randomCloud(20, 5.0f, 13); }},
    {"ProteinSizedCloud", [] { return randomCloud(7500, 25.0f, 14); }, [] { return randomCloud(20000, 26.0f, 15); }},
};

class NearestCentroidGridTest : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(NearestCentroidGridTest, AnswersWhatTheScanAnswers)
{
    // Built once and shared by the grid and the scan, so both answer with indices into the same
    // vector.
    const std::vector<QVector4D> centroids = GetParam().centroids();
    const NearestCentroidGrid grid(centroids);
    int differing = 0;
    for (const QVector4D& query : GetParam().queries()) {
        const int expected = scanForNearest(centroids, query);
        const int found = grid.nearest(query);
        // Every mismatch is counted, but only the first five are reported, so a broken grid does
        // not flood the output.
        if (expected != found && ++differing <= 5)
            ADD_FAILURE() << "(" << query.x() << ", " << query.y() << ", " << query.z() << "): centroid " << found
                          << " instead of " << expected;
    }
    EXPECT_EQ(0, differing);
}

// Each instance is named after its case, e.g.
// CentroidSets/NearestCentroidGridTest.AnswersWhatTheScanAnswers/LatticeTies.
INSTANTIATE_TEST_SUITE_P(CentroidSets, NearestCentroidGridTest, ::testing::ValuesIn(gridCases),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(NearestCentroidGridEmptyTest, NoCentroidsAnswerMinusOne)
{
    const std::vector<QVector4D> none;
    // With no centroids the grid answers -1, just as the scan does.
    EXPECT_EQ(-1, NearestCentroidGrid(none).nearest(QVector4D(0, 0, 0, 1)));
}

} // namespace
