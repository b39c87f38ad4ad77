#pragma once

#include "core/MData.h"

#include <QList>
#include <QVector3D>
#include <vector>

class QOpenGLBuffer;

// A triangle mesh ready to draw: 10-float vertex records (position, normal, colour) and 32-bit
// triangle indices, on the CPU and in one vertex and one index buffer on the graphics card.
// The mesh owns its two buffer objects, so it can be moved but not copied: a copy would share
// them and free them twice. The CPU lists are kept contiguous (a QList of floats takes twice the
// memory); the list getters and setters convert.
class MeshData : public MData
{
public:
    static constexpr int floatsPerVertex = 10;

    MeshData() = default;
    MeshData(const MeshData&) = delete;
    MeshData& operator=(const MeshData&) = delete;
    MeshData(MeshData&& other) noexcept;
    MeshData& operator=(MeshData&& other) noexcept;
    // Frees the buffers' OpenGL storage: runs with the owning context current.
    ~MeshData() override;

    // Creates both buffer objects (static draw usage) and their OpenGL names; uploads nothing.
    void createBuffers();

    QOpenGLBuffer* getArrayBuffer() const;
    QOpenGLBuffer* getArrayElementBuffer() const;
    // Replace the pointers without deleting the objects held before.
    void setArrayBuffer(QOpenGLBuffer* buffer);
    void setArrayElementBuffer(QOpenGLBuffer* buffer);

    QList<float> getVertices() const;
    void setVertices(QList<float> records);
    QList<unsigned int> getIndices() const;
    void setIndices(QList<unsigned int> triangleIndices);
    // Take a loader's lists without copying them.
    void adoptVertices(std::vector<float>&& records);
    void adoptIndices(std::vector<unsigned int>&& triangleIndices);

    int getElementCount() const;
    void setElementCount(int count);

    QVector3D getBoundingBoxCenter() const;
    QVector3D getBoundingBoxSize() const;
    void setBoundingBox(QVector3D center, QVector3D size);

private:
    void deleteBuffers();

    QOpenGLBuffer* vertexBuffer = nullptr;
    QOpenGLBuffer* indexBuffer = nullptr;
    std::vector<float> vertices;
    std::vector<unsigned int> indices;
    QVector3D boundingBoxCenter;
    QVector3D boundingBoxSize;
    int elementCount = 0;
};
