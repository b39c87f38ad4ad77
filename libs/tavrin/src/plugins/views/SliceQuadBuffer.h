#pragma once

#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <vector>

class QOpenGLShaderProgram;

// The slice quads of one frame in a vertex buffer, two triangles per slice, each vertex the
// corner's model-space position (attribute "position") and its quad texture coordinate
// (attribute "texCoord"). Stands in for the compatibility profile's immediate mode.
class SliceQuadBuffer
{
public:
    SliceQuadBuffer();
    ~SliceQuadBuffer();
    SliceQuadBuffer(const SliceQuadBuffer&) = delete;
    SliceQuadBuffer& operator=(const SliceQuadBuffer&) = delete;

    // Builds the quads of the given slice depths (Slice geometry) and uploads them.
    void upload(const QMatrix4x4& unprojection, const std::vector<float>& depths);
    int sliceCount() const;
    // Draws slices first .. first + count - 1 with the bound program.
    void draw(QOpenGLShaderProgram* program, int first, int count);

private:
    QOpenGLBuffer buffer;
    int slices = 0;
};
