/*
 * Turns a list of slice depths into a vertex buffer and draws ranges of it. upload asks
 * SliceGeometry for the four corners at each depth, expands them into two triangles of interleaved
 * position and texture coordinate, and replaces the whole buffer. draw binds the buffer, points
 * the program's "position" and "texCoord" attributes at it and draws six vertices per slice.
 * upload must come first, because draw refuses any range beyond the last upload.
 */
#include "plugins/views/SliceQuadBuffer.h"

#include "plugins/views/SliceGeometry.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <array>

namespace {
// Three position floats, then two texture-coordinate floats: a 20-byte stride, with texture
// coordinates at byte offset 12.
const int floatsPerVertex = 5;
const int verticesPerSlice = 6;
// Two triangles over the quad corners 0, 1, 2, 3.
const std::array<int, verticesPerSlice> triangleCorners = {0, 1, 2, 0, 2, 3};
}

SliceQuadBuffer::SliceQuadBuffer()
    : buffer(QOpenGLBuffer::VertexBuffer)
{
    // Stream usage, because upload rewrites the contents every frame.
    buffer.setUsagePattern(QOpenGLBuffer::StreamDraw);
}

SliceQuadBuffer::~SliceQuadBuffer()
{
    buffer.destroy();
}

void SliceQuadBuffer::upload(const QMatrix4x4& unprojection, const std::vector<float>& depths)
{
    // Created lazily on the first upload, since create needs a current GL context.
    if (!buffer.isCreated())
        buffer.create();
    const std::array<QVector2D, 4>& coordinates = SliceGeometry::textureCoordinates();
    std::vector<float> vertices;
    vertices.reserve(depths.size() * verticesPerSlice * floatsPerVertex);
    for (float depth : depths) {
        const std::array<QVector3D, 4> corners = SliceGeometry::sliceCorners(unprojection, depth);
        for (int corner : triangleCorners) {
            const QVector3D& position = corners[size_t(corner)];
            const QVector2D& coordinate = coordinates[size_t(corner)];
            vertices.insert(vertices.end(),
                            {position.x(), position.y(), position.z(), coordinate.x(), coordinate.y()});
        }
    }
    slices = int(depths.size());
    buffer.bind();
    // allocate replaces the previous contents; 334 slices take 334 x 6 x 5 = 10020 floats, or
    // 40080 bytes.
    buffer.allocate(vertices.data(), int(vertices.size() * sizeof(float)));
    buffer.release();
}

int SliceQuadBuffer::sliceCount() const
{
    return slices;
}

void SliceQuadBuffer::draw(QOpenGLShaderProgram* program, int first, int count)
{
    // Example: after an upload of 334 slices, draw(p, 333, 1) is accepted and draw(p, 334, 1) does
    // nothing.
    if (!program || count <= 0 || first < 0 || first + count > slices)
        return;
    buffer.bind();
    const int stride = floatsPerVertex * int(sizeof(float));
    const int position = program->attributeLocation("position");
    const int texCoord = program->attributeLocation("texCoord");
    if (position >= 0) {
        program->enableAttributeArray(position);
        program->setAttributeBuffer(position, GL_FLOAT, 0, 3, stride);
    }
    if (texCoord >= 0) {
        program->enableAttributeArray(texCoord);
        program->setAttributeBuffer(texCoord, GL_FLOAT, 3 * int(sizeof(float)), 2, stride);
    }
    // Slice s starts at vertex 6s, so slice 3 covers vertices 18 to 23.
    QOpenGLContext::currentContext()->functions()->glDrawArrays(GL_TRIANGLES, first * verticesPerSlice,
                                                                count * verticesPerSlice);
    if (position >= 0)
        program->disableAttributeArray(position);
    if (texCoord >= 0)
        program->disableAttributeArray(texCoord);
    buffer.release();
}
