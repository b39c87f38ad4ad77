#pragma once

#include "core/MLoaderPlugin.h"

#include <QByteArray>
#include <QString>
#include <QVector3D>
#include <string_view>
#include <vector>

class MeshData;
class QFile;

// Reads a triangle mesh from the "v", "vn", "vt" and "f" lines of a Wavefront OBJ file into a
// MeshData: one 10-float record per triangle corner, sequential indices, the mesh centred on the
// origin, both OpenGL buffers created and filled. One loader can load several files in turn.
class MeshLoader : public MLoaderPlugin
{
    Q_OBJECT
public:
    explicit MeshLoader(Tavrin* core);

    // Needs the core's OpenGL context current. The six numbers are accepted and not used.
    // Returns a mesh the caller owns, or null when the file cannot be opened or has no triangle.
    MeshData* load(QString path, float, float, float, float, float, float);

signals:
    void invalidFile();

private:
    using Tokens = std::vector<std::string_view>;

    static QByteArray nextLine(QFile& file, int& lineNumber);
    size_t countTriangles(QFile& file, int& lineNumber);
    size_t faceTriangleCount(size_t positionsRead);
    void readLine(const QByteArray& line);
    void splitLine(const QByteArray& line);
    static QVector3D stringListToVector3D(const Tokens& tokens);
    void constructFace(const Tokens& tokens);
    void appendTriangle(int first, int second, int third, bool withCornerNormals, const QVector3D& faceNormal);
    void appendRecord(const QVector3D& position, const QVector3D& normal);
    void getBoundingBox(QVector3D& center, QVector3D& size) const;
    void centerMesh(const QVector3D& center);
    MeshData* createMesh(const QVector3D& center, const QVector3D& size);
    void clearFileLists();

    std::vector<float> vertexRecords;
    std::vector<unsigned int> indices;
    std::vector<QVector3D> positions;
    std::vector<QVector3D> normals;
    std::vector<QVector3D> textureCoordinates;

    // Why reading stopped; empty while the file is within its bounds.
    QString refusal;
    // Triangles the file may give, from its size: a fan of a few bytes a corner cannot outgrow it.
    size_t triangleBudget = 0;

    // Scratch space of the line being read, kept between lines to spare allocations.
    Tokens tokens;
    std::vector<QVector3D> cornerPositions;
    std::vector<QVector3D> cornerNormals;
};
