#pragma once

#include <QList>

class MeshFace;
class SurfaceVertex;

// A triangle mesh that owns its vertices and faces.
class SurfaceMesh
{
public:
    SurfaceMesh() = default;
    ~SurfaceMesh();
    SurfaceMesh(const SurfaceMesh&) = delete;
    SurfaceMesh& operator=(const SurfaceMesh&) = delete;

    // Both take ownership.
    void addVertex(SurfaceVertex* vertex);
    void addFace(MeshFace* face);
    QList<SurfaceVertex*> getVertices() const { return vertices; }
    QList<MeshFace*> getFaces() const { return faces; }
    // Takes ownership of the new vertices and frees the old ones that are not among them.
    void setVertices(QList<SurfaceVertex*> replacement);

private:
    QList<SurfaceVertex*> vertices;
    QList<MeshFace*> faces;
};
