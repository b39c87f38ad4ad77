/*
 * Frees the vertices and faces the mesh owns, and swaps in a new vertex list while keeping the
 * vertices the two lists share.
 */
#include "modeling/surface/SurfaceMesh.h"

#include "modeling/surface/MeshFace.h"
#include "modeling/surface/SurfaceVertex.h"

#include <QSet>

SurfaceMesh::~SurfaceMesh()
{
    qDeleteAll(vertices);
    qDeleteAll(faces);
}

void SurfaceMesh::addVertex(SurfaceVertex* vertex)
{
    vertices.append(vertex);
}

void SurfaceMesh::addFace(MeshFace* face)
{
    faces.append(face);
}

void SurfaceMesh::setVertices(QList<SurfaceVertex*> replacement)
{
    // The set gives a quick membership test for each old vertex, so a vertex in both lists is kept
    // rather than freed.
    const QSet<SurfaceVertex*> kept(replacement.begin(), replacement.end());
    for (SurfaceVertex* vertex : qAsConst(vertices)) {
        if (!kept.contains(vertex))
            delete vertex;
    }
    vertices = std::move(replacement);
}
