#pragma once

#include <array>
#include <cstddef>

// A triangle of a surface mesh: three indices into the mesh's vertex list, in winding order.
class MeshFace
{
public:
    MeshFace(int a, int b, int c) : vertexIndices{a, b, c} {}

    int getVertexIndex(int i) const { return vertexIndices[std::size_t(i)]; }

private:
    std::array<int, 3> vertexIndices;
};
