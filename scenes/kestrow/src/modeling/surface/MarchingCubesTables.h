#pragma once

#include <QVector3D>
#include <QVector>
#include <array>

// Lookup data of marching cubes over a binary volume. Cube corners are numbered by their offsets
// (dx, dy, dz): 0 (0,0,0), 1 (1,0,0), 2 (1,0,1), 3 (0,0,1), 4 (0,1,0), 5 (1,1,0), 6 (1,1,1), 7 (0,1,1);
// bit b of a case index is corner b. Corner flags handed in are stored at 4 dx + 2 dy + dz.
class MarchingCubesTables
{
public:
    static const int triangleTable[256][16];
    static const float edgeMidpoints[12][3];

    // The case's triangle corners in cube coordinates, three per triangle.
    QVector<QVector3D> getCaseVertices(const bool corners[8]);
    static int caseIndex(const bool corners[8]);
    static int cornerIndex(int i, int j, int k) { return 4 * i + 2 * j + k; }
    void buildCaseVertices();
    void fillCaseVertices(int caseNumber);

private:
    std::array<QVector<QVector3D>, 256> caseVertices;
    bool caseVerticesBuilt = false;
};
