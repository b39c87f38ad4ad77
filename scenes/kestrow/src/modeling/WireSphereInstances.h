#pragma once

// Wire spheres drawn as instances of one mesh: the bounding-sphere wire mesh of radius 1 is
// uploaded once, and each sphere is four floats (centre in x, y, z, radius in w) of an instance
// buffer, so moving one sphere rewrites 16 bytes instead of its 120 line vertices.

#include <QOpenGLBuffer>
#include <QVector4D>
#include <QVector>

class QOpenGLShaderProgram;
class Tavrin;

class WireSphereInstances
{
public:
    explicit WireSphereInstances(Tavrin* core);
    ~WireSphereInstances();
    WireSphereInstances(const WireSphereInstances&) = delete;
    WireSphereInstances& operator=(const WireSphereInstances&) = delete;

    // Replaces every sphere; an empty list frees the instance buffer.
    void setSpheres(const QVector<QVector4D>& spheres);
    // Overwrites the spheres first to first + count - 1; a range outside the current set is refused
    // with a log line.
    void updateSpheres(int first, const QVector4D* spheres, int count);
    int count() const { return sphereCount; }
    // Draws every sphere with the bound program: the layer vertex attributes (position, color,
    // info, normal) from the mesh, "sphere" from the instance buffer. Nothing when there is no sphere.
    void draw(QOpenGLShaderProgram* program, GLenum mode);

private:
    void uploadMesh();

    Tavrin* core;
    QOpenGLBuffer mesh{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer instances{QOpenGLBuffer::VertexBuffer};
    int meshVertexCount = 0;
    int sphereCount = 0;
};
