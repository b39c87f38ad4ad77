// The marching-cubes lookup data: every case cuts exactly the edges whose corners differ.
#include "modeling/surface/MarchingCubesTables.h"
#include "support/QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Corner k's offset within a unit cube: corners 0 to 3 go round the y = 0 face and corners 4 to 7
// go round the y = 1 face in the same order, so corner k + 4 sits directly above corner k.
const int cornerOffsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                 {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
// The two corners each edge joins: edges 0 to 3 ring the bottom face, 4 to 7 the top face, and 8
// to 11 are the verticals. Edge numbers are the values stored in triangleTable rows and the row
// index of edgeMidpoints.
const int edgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Reads a row up to its first -1, or all 16 slots if none appears, so the list holds only real
// edge numbers.
QList<int> rowEntries(int caseNumber)
{
    QList<int> entries;
    for (int entry = 0; entry < 16 && MarchingCubesTables::triangleTable[caseNumber][entry] != -1; ++entry)
        entries.append(MarchingCubesTables::triangleTable[caseNumber][entry]);
    return entries;
}

TEST(MarchingCubesTablesTest, EveryRowCutsExactlyTheEdgesBetweenSetAndClearCorners)
{
    for (int caseNumber = 0; caseNumber < 256; ++caseNumber) {
        SCOPED_TRACE(caseNumber);
        const QList<int> entries = rowEntries(caseNumber);
        // A row holds whole triangles, at most five of them. The following loop then requires
        // every slot from the end of the list to slot 15 to be -1, so each row ends with at least
        // one terminator.
        ASSERT_EQ(0, entries.size() % 3);
        ASSERT_LE(entries.size(), 15);
        for (int entry = entries.size(); entry < 16; ++entry)
            ASSERT_EQ(-1, MarchingCubesTables::triangleTable[caseNumber][entry]);

        QSet<int> cutEdges;
        for (int edge = 0; edge < 12; ++edge) {
            // Bit k of the case number is corner k's flag. For case 3 corners 0 and 1 are set,
            // which cuts edges 1 (1-2), 3 (3-0), 8 (0-4) and 9 (1-5): the set {1, 3, 8, 9} of
            // KnownRows' case 3 row.
            const bool first = caseNumber & (1 << edgeCorners[edge][0]);
            const bool second = caseNumber & (1 << edgeCorners[edge][1]);
            if (first != second)
                cutEdges.insert(edge);
        }
        // Compared as sets, so order and repeats are ignored: every cut edge must appear at least
        // once, and no uncut edge may appear.
        EXPECT_EQ(cutEdges, QSet<int>(entries.begin(), entries.end()));
    }
}

TEST(MarchingCubesTablesTest, KnownRows)
{
    EXPECT_EQ(QList<int>(), rowEntries(0));
    EXPECT_EQ(QList<int>({0, 8, 3}), rowEntries(1));
    EXPECT_EQ(QList<int>({1, 8, 3, 9, 8, 1}), rowEntries(3));
    EXPECT_EQ(QList<int>({2, 8, 3, 2, 10, 8, 10, 9, 8}), rowEntries(7));
    // Case 254 is the complement of case 1. It cuts the same three edges with the winding
    // reversed, so the triangle faces the other way.
    EXPECT_EQ(QList<int>({0, 3, 8}), rowEntries(254));
    EXPECT_EQ(QList<int>(), rowEntries(255));
}

TEST(MarchingCubesTablesTest, EdgeMidpointsLieBetweenTheirCorners)
{
    for (int edge = 0; edge < 12; ++edge) {
        SCOPED_TRACE(edge);
        for (int axis = 0; axis < 3; ++axis) {
            // For edge 1, corners 1 (1,0,0) and 2 (1,0,1) give the midpoint (1, 0, 0.5).
            const float expected = (cornerOffsets[edgeCorners[edge][0]][axis]
                                    + cornerOffsets[edgeCorners[edge][1]][axis]) / 2.0f;
            EXPECT_EQ(expected, MarchingCubesTables::edgeMidpoints[edge][axis]);
        }
    }
}

TEST(MarchingCubesTablesTest, CaseIndexReadsCornerFlagsByOffset)
{
    for (int corner = 0; corner < 8; ++corner) {
        SCOPED_TRACE(corner);
        bool corners[8] = {};
        const int* offset = cornerOffsets[corner];
        corners[MarchingCubesTables::cornerIndex(offset[0], offset[1], offset[2])] = true;
        // cornerIndex gives the slot for an offset, and caseIndex must set bit k for that slot
        // exactly when the offset is cornerOffsets[k].
        EXPECT_EQ(1 << corner, MarchingCubesTables::caseIndex(corners));
    }
}

TEST(MarchingCubesTablesTest, CaseVerticesAreTheMidpointsOfTheRowInOrder)
{
    MarchingCubesTables tables;
    bool corners[8] = {};
    corners[MarchingCubesTables::cornerIndex(0, 0, 0)] = true;
    corners[MarchingCubesTables::cornerIndex(1, 0, 0)] = true; // case 3
    // Case 3's row 1,8,3,9,8,1 mapped through the midpoints: edge 1 gives (1,0,0.5), edge 8 gives
    // (0,0.5,0), edge 3 gives (0,0,0.5) and edge 9 gives (1,0.5,0). The result keeps row order,
    // one vertex per entry, with repeats kept.
    const QVector<QVector3D> expected{{1, 0, 0.5f}, {0, 0.5f, 0}, {0, 0, 0.5f},
                                      {1, 0.5f, 0}, {0, 0.5f, 0}, {1, 0, 0.5f}};
    EXPECT_EQ(expected, tables.getCaseVertices(corners));
}

} // namespace
