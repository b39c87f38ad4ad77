/*
 * Keeps a mesh's CPU vertex and index lists beside the two OpenGL buffer objects it owns. Moves
 * hand the buffer pointers over and null the source's, so the source's destructor deletes nothing.
 * Replacing the buffers through createBuffers or move assignment deletes the old ones first. The
 * list getters and setters copy between Qt lists and the stored vectors, while the adopt methods
 * move vectors in without copying.
 */
#include "data/MeshData.h"

#include <QOpenGLBuffer>
#include <utility>

// Exchanging the source's pointers for null leaves its destructor nothing to free; its element
// count drops to zero with them.
MeshData::MeshData(MeshData&& other) noexcept
    : MData(std::move(other))
    , vertexBuffer(std::exchange(other.vertexBuffer, nullptr))
    , indexBuffer(std::exchange(other.indexBuffer, nullptr))
    , vertices(std::move(other.vertices))
    , indices(std::move(other.indices))
    , boundingBoxCenter(other.boundingBoxCenter)
    , boundingBoxSize(other.boundingBoxSize)
    , elementCount(std::exchange(other.elementCount, 0))
{
}

MeshData& MeshData::operator=(MeshData&& other) noexcept
{
    // Without this check, a self-move would delete the buffers and then take back only the nulls.
    if (this == &other)
        return *this;
    // The buffers held until now are freed before the source's are taken, so none are leaked.
    deleteBuffers();
    MData::operator=(std::move(other));
    vertexBuffer = std::exchange(other.vertexBuffer, nullptr);
    indexBuffer = std::exchange(other.indexBuffer, nullptr);
    vertices = std::move(other.vertices);
    indices = std::move(other.indices);
    boundingBoxCenter = other.boundingBoxCenter;
    boundingBoxSize = other.boundingBoxSize;
    elementCount = std::exchange(other.elementCount, 0);
    return *this;
}

MeshData::~MeshData()
{
    deleteBuffers();
}

// Nulling each pointer after its delete lets a later call, such as the destructor after a move,
// run without deleting the same object twice.
void MeshData::deleteBuffers()
{
    delete vertexBuffer;
    vertexBuffer = nullptr;
    delete indexBuffer;
    indexBuffer = nullptr;
}

void MeshData::createBuffers()
{
    // Buffers made before are freed first, so calling this again leaks nothing.
    deleteBuffers();
    vertexBuffer = new QOpenGLBuffer(QOpenGLBuffer::VertexBuffer);
    indexBuffer = new QOpenGLBuffer(QOpenGLBuffer::IndexBuffer);
    for (QOpenGLBuffer* buffer : {vertexBuffer, indexBuffer}) {
        buffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
        buffer->create();
    }
}

QOpenGLBuffer* MeshData::getArrayBuffer() const
{
    return vertexBuffer;
}

QOpenGLBuffer* MeshData::getArrayElementBuffer() const
{
    return indexBuffer;
}

void MeshData::setArrayBuffer(QOpenGLBuffer* buffer)
{
    vertexBuffer = buffer;
}

void MeshData::setArrayElementBuffer(QOpenGLBuffer* buffer)
{
    indexBuffer = buffer;
}

QList<float> MeshData::getVertices() const
{
    // Builds a new list on each call; the stored vector is left unchanged.
    return QList<float>(vertices.begin(), vertices.end());
}

void MeshData::setVertices(QList<float> records)
{
    vertices.assign(records.begin(), records.end());
}

QList<unsigned int> MeshData::getIndices() const
{
    return QList<unsigned int>(indices.begin(), indices.end());
}

void MeshData::setIndices(QList<unsigned int> triangleIndices)
{
    indices.assign(triangleIndices.begin(), triangleIndices.end());
}

void MeshData::adoptVertices(std::vector<float>&& records)
{
    vertices = std::move(records);
}

void MeshData::adoptIndices(std::vector<unsigned int>&& triangleIndices)
{
    indices = std::move(triangleIndices);
}

int MeshData::getElementCount() const
{
    return elementCount;
}

void MeshData::setElementCount(int count)
{
    elementCount = count;
}

QVector3D MeshData::getBoundingBoxCenter() const
{
    return boundingBoxCenter;
}

QVector3D MeshData::getBoundingBoxSize() const
{
    return boundingBoxSize;
}

void MeshData::setBoundingBox(QVector3D center, QVector3D size)
{
    boundingBoxCenter = center;
    boundingBoxSize = size;
}
