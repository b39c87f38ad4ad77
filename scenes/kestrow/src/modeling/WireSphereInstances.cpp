/*
 * Keeps one static wire mesh of a unit bounding sphere and one dynamic buffer of per-sphere
 * four-float values, and draws them with a single instanced call. setSpheres builds the mesh
 * lazily on the first non-empty set and uploads the whole instance buffer again. updateSpheres
 * rewrites a slice of that buffer in place. draw binds the mesh attributes per vertex and the
 * sphere attribute per instance. Every upload goes through the core's transfer helper.
 */
#include "modeling/WireSphereInstances.h"

#include "core/Tavrin.h"
#include "modeling/LayerGeometry.h"

#include <QDebug>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>

namespace {

// Byte stride of one instance: four floats for centre and radius.
constexpr int sphereBytes = int(sizeof(QVector4D));
// Byte stride of one mesh vertex; draw reads four vec4 attributes from it at offsets 0, 16, 32 and
// 48 bytes.
constexpr int vertexBytes = layerVertexFloats * int(sizeof(float));

} // namespace

WireSphereInstances::WireSphereInstances(Tavrin* core)
    : core(core)
{
}

WireSphereInstances::~WireSphereInstances()
{
    mesh.destroy();
    instances.destroy();
}

void WireSphereInstances::setSpheres(const QVector<QVector4D>& spheres)
{
    // The count is set before the early return, so after an empty list count() and draw both see
    // 0.
    sphereCount = spheres.size();
    if (spheres.isEmpty()) {
        instances.destroy();
        return;
    }
    // The mesh is built only once, on the first non-empty set, and an empty set later keeps it.
    if (!mesh.isCreated())
        uploadMesh();
    if (!instances.isCreated()) {
        instances.create();
        instances.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    }
    // For example, 3 spheres upload 3 * 16 = 48 bytes.
    core->transfers().uploadVertexData(instances, spheres.constData(), sphereCount * sphereBytes);
}

void WireSphereInstances::updateSpheres(int first, const QVector4D* spheres, int count)
{
    // Only spheres already present can be rewritten; growing the set needs setSpheres. With 5
    // spheres, first 3 and count 3 gives 6 > 5 and is refused.
    if (first < 0 || count < 0 || first + count > sphereCount) {
        qWarning() << "WireSphereInstances: spheres" << first << "to" << first + count - 1 << "are not among the"
                   << sphereCount << "drawn; nothing updated";
        return;
    }
    // A count of 0 passes the check but uploads nothing.
    if (count > 0)
        core->transfers().uploadVertexSubData(instances, first * sphereBytes, spheres, count * sphereBytes);
}

void WireSphereInstances::uploadMesh()
{
    QVector<float> vertices;
    addUnitBoundingSphere(vertices);
    // Kept for draw, which draws this many vertices for each instance.
    meshVertexCount = vertices.size() / layerVertexFloats;
    mesh.create();
    mesh.setUsagePattern(QOpenGLBuffer::StaticDraw);
    core->transfers().uploadVertexData(mesh, vertices.constData(), meshVertexCount * vertexBytes);
}

void WireSphereInstances::draw(QOpenGLShaderProgram* program, GLenum mode)
{
    // A program without a "sphere" attribute gets location -1 and draws nothing.
    const int sphereLocation = program->attributeLocation("sphere");
    if (sphereCount == 0 || sphereLocation < 0 || !mesh.isCreated() || !instances.isCreated())
        return;
    QOpenGLFunctions_4_3_Core* f = core->gl43();
    const char* attributes[] = {"position", "color", "info", "normal"};
    mesh.bind();
    for (int index = 0; index < 4; ++index) {
        program->enableAttributeArray(attributes[index]);
        program->setAttributeBuffer(attributes[index], GL_FLOAT, index * 4 * int(sizeof(float)), 4, vertexBytes);
    }
    mesh.release();
    instances.bind();
    program->enableAttributeArray(sphereLocation);
    program->setAttributeBuffer(sphereLocation, GL_FLOAT, 0, 4, sphereBytes);
    // Divisor 1 advances the sphere attribute once per instance instead of once per vertex, so
    // every vertex of one mesh copy sees the same centre and radius.
    f->glVertexAttribDivisor(GLuint(sphereLocation), 1);
    instances.release();

    // One call draws meshVertexCount vertices sphereCount times.
    f->glDrawArraysInstanced(mode, 0, meshVertexCount, sphereCount);

    // Attribute state is shared with the layer's other draws: the divisor goes back to per vertex.
    f->glVertexAttribDivisor(GLuint(sphereLocation), 0);
    program->disableAttributeArray(sphereLocation);
    for (const char* attribute : attributes)
        program->disableAttributeArray(attribute);
}
