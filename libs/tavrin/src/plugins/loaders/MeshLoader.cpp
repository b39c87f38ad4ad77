// Mesh loader:
//   - number and token reading (byte level: OBJ files run to millions of lines)
//   - load: count the triangles, then read, centre, upload
//   - faces: corners, normals, fan triangulation
//   - bounding box and centring
#include "plugins/loaders/MeshLoader.h"

#include "core/InputFile.h"
#include "data/MeshData.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLBuffer>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

const QByteArray utf8ByteOrderMark("\xEF\xBB\xBF");
constexpr float defaultGrey = 0.7f;
// Buffer sizes are ints: the records of one mesh must stay below 2 GiB. Reading stops there, so
// a hostile file cannot make the loader allocate without bound.
constexpr size_t maxTriangles =
    size_t(std::numeric_limits<int>::max()) / (3 * MeshData::floatsPerVertex * sizeof(float));
// A face line is fanned into (corners - 2) triangles of 132 bytes each, so one short line could
// ask for gigabytes. Real polygons have far fewer corners, and real files spend well over four
// bytes of text on each triangle ("f 1 2 3 4\n" gives two triangles from ten bytes).
constexpr size_t maxFaceCorners = 65536;
constexpr size_t bytesPerTriangle = 4;
constexpr size_t triangleAllowance = 1024;

bool startsAsUtf16(QFile& file)
{
    const QByteArray start = file.peek(2);
    return start == QByteArray("\xFF\xFE") || start == QByteArray("\xFE\xFF");
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view withoutPlusSign(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

// A piece that is not wholly a finite number reads as 0: a stray "nan" must not poison the
// bounding box, and through the centring every vertex of the mesh.
float readFloat(std::string_view text)
{
    text = withoutPlusSign(text);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return 0.0f;
    return value;
}

// An OBJ index counts from 1; returns the 0-based index, or -1 when the piece is no integer.
long long readIndex(std::string_view text)
{
    text = withoutPlusSign(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return -1;
    return value - 1;
}

// The position and normal pieces of a corner token: "p", "p/t", "p/t/n" or "p//n".
void readCorner(std::string_view token, long long& positionIndex, long long& normalIndex)
{
    const size_t firstSlash = token.find('/');
    positionIndex = readIndex(token.substr(0, firstSlash));
    normalIndex = -1;
    if (firstSlash == std::string_view::npos)
        return;
    const size_t secondSlash = token.find('/', firstSlash + 1);
    if (secondSlash == std::string_view::npos)
        return;
    const size_t thirdSlash = token.find('/', secondSlash + 1);
    normalIndex = readIndex(token.substr(secondSlash + 1, thirdSlash - secondSlash - 1));
}

template <typename List>
bool holds(const List& list, long long index)
{
    return index >= 0 && index < static_cast<long long>(list.size());
}

} // namespace

MeshLoader::MeshLoader(Tavrin* core)
    : MLoaderPlugin(core)
{
}

MeshData* MeshLoader::load(QString path, float, float, float, float, float, float)
{
    vertexRecords.clear();
    indices.clear();

    QFile file(path);
    QString problem;
    if (!InputFile::open(file, problem)) {
        qWarning() << "Mesh file" << path << "cannot be opened:" << problem;
        emit invalidFile();
        return nullptr;
    }
    qDebug() << ":: Loading Mesh:" << path;
    clearFileLists();
    if (startsAsUtf16(file)) {
        qWarning() << "Mesh file" << path << "is UTF-16 text; meshes are read as UTF-8 text; nothing loaded";
        return nullptr;
    }

    refusal.clear();
    triangleBudget = std::min(maxTriangles, triangleAllowance + size_t(file.size()) / bytesPerTriangle);
    int lineNumber = 0;
    const size_t triangles = countTriangles(file, lineNumber);
    if (refusal.isEmpty() && !file.seek(0))
        refusal = QStringLiteral("the file cannot be read again after counting its triangles (%1)").arg(file.errorString());
    if (refusal.isEmpty()) {
        vertexRecords.reserve(triangles * 3 * MeshData::floatsPerVertex);
        indices.reserve(triangles * 3);
        lineNumber = 0;
        while (!file.atEnd())
            readLine(nextLine(file, lineNumber));
    }
    file.close();

    if (!refusal.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Mesh file \"%1\" line %2: %3; nothing loaded").arg(path).arg(lineNumber).arg(refusal);
        std::vector<float>().swap(vertexRecords);
        std::vector<unsigned int>().swap(indices);
        return nullptr;
    }
    if (vertexRecords.empty() || indices.empty()) {
        qWarning() << "Mesh file" << path << "holds no triangle (it needs \"v\" and \"f\" lines); nothing loaded";
        return nullptr;
    }

    const qsizetype recordFloats = qsizetype(vertexRecords.size());
    QVector3D center;
    QVector3D size;
    getBoundingBox(center, size);
    centerMesh(center);
    MeshData* mesh = createMesh(center, size);
    qDebug() << "Mesh loaded:" << recordFloats << mesh->getElementCount();
    return mesh;
}

QByteArray MeshLoader::nextLine(QFile& file, int& lineNumber)
{
    QByteArray line = file.readLine();
    if (lineNumber == 0 && line.startsWith(utf8ByteOrderMark))
        line.remove(0, utf8ByteOrderMark.size());
    ++lineNumber;
    return line;
}

// The first pass: the triangles the faces will give, counted as the lines are read and before
// any is built. A file that asks for more than its budget is refused having built nothing: its
// triangles cost 36 times the bytes of text that name them.
size_t MeshLoader::countTriangles(QFile& file, int& lineNumber)
{
    size_t positionsRead = 0;
    size_t triangles = 0;
    while (!file.atEnd() && refusal.isEmpty()) {
        // The tokens point into the line.
        const QByteArray line = nextLine(file, lineNumber);
        splitLine(line);
        if (tokens.empty())
            continue;
        if (tokens.front() == "v") {
            ++positionsRead;
        } else if (tokens.front() == "f") {
            triangles += faceTriangleCount(positionsRead);
            if (triangles > triangleBudget)
                refusal = triangleBudget == maxTriangles
                              ? QStringLiteral("more than %1 triangles, more than one buffer can take").arg(maxTriangles)
                              : QStringLiteral("more than %1 triangles, more than a file of its size can describe")
                                    .arg(triangleBudget);
        }
    }
    return triangles;
}

// The triangles constructFace makes of the face in tokens, with positionsRead "v" lines before it.
size_t MeshLoader::faceTriangleCount(size_t positionsRead)
{
    if (tokens.size() - 1 > maxFaceCorners) {
        refusal = QStringLiteral("a face of %1 corners, more than %2").arg(tokens.size() - 1).arg(maxFaceCorners);
        return 0;
    }
    size_t keptCorners = 0;
    for (size_t t = 1; t < tokens.size(); ++t) {
        long long positionIndex = -1;
        long long normalIndex = -1;
        readCorner(tokens[t], positionIndex, normalIndex);
        if (positionIndex >= 0 && size_t(positionIndex) < positionsRead)
            ++keptCorners;
    }
    return keptCorners < 3 ? 0 : keptCorners - 2;
}

void MeshLoader::clearFileLists()
{
    positions.clear();
    normals.clear();
    textureCoordinates.clear();
}

void MeshLoader::readLine(const QByteArray& line)
{
    splitLine(line);
    if (tokens.empty())
        return;
    const std::string_view keyword = tokens.front();
    if (keyword == "v")
        positions.push_back(stringListToVector3D(tokens));
    else if (keyword == "vn")
        normals.push_back(stringListToVector3D(tokens));
    else if (keyword == "vt")
        textureCoordinates.push_back(stringListToVector3D(tokens));
    else if (keyword == "f")
        constructFace(tokens);
}

// Splits at runs of white space, empty pieces dropped. White space is that of the pattern "\s"
// without Unicode properties, which is ASCII only, so the split can work on the UTF-8 bytes.
void MeshLoader::splitLine(const QByteArray& line)
{
    tokens.clear();
    const char* cursor = line.constData();
    const char* end = cursor + line.size();
    while (cursor < end) {
        while (cursor < end && isAsciiSpace(*cursor))
            ++cursor;
        const char* tokenStart = cursor;
        while (cursor < end && !isAsciiSpace(*cursor))
            ++cursor;
        if (cursor > tokenStart)
            tokens.emplace_back(tokenStart, size_t(cursor - tokenStart));
    }
}

QVector3D MeshLoader::stringListToVector3D(const Tokens& tokens)
{
    QVector3D vector;
    for (size_t axis = 0; axis < 3 && axis + 1 < tokens.size(); ++axis)
        vector[int(axis)] = readFloat(tokens[axis + 1]);
    return vector;
}

// Corners whose position index is out of range (0, negative, beyond the "v" lines read so far)
// are skipped. Corner normals are used only when every kept corner names one; otherwise all
// corners get the face normal, so each corner always has exactly one normal.
void MeshLoader::constructFace(const Tokens& tokens)
{
    cornerPositions.clear();
    cornerNormals.clear();
    bool everyCornerHasNormal = true;
    for (size_t t = 1; t < tokens.size(); ++t) {
        long long positionIndex = -1;
        long long normalIndex = -1;
        readCorner(tokens[t], positionIndex, normalIndex);
        if (!holds(positions, positionIndex))
            continue;
        cornerPositions.push_back(positions[size_t(positionIndex)]);
        if (holds(normals, normalIndex))
            cornerNormals.push_back(normals[size_t(normalIndex)].normalized());
        else
            everyCornerHasNormal = false;
    }
    if (cornerPositions.size() < 3)
        return;

    const QVector3D faceNormal =
        QVector3D::crossProduct(cornerPositions[1] - cornerPositions[0], cornerPositions[2] - cornerPositions[0])
            .normalized();
    for (size_t j = 0; j + 2 < cornerPositions.size(); ++j)
        appendTriangle(0, int(j + 1), int(j + 2), everyCornerHasNormal, faceNormal);
}

void MeshLoader::appendTriangle(int first, int second, int third, bool withCornerNormals,
                                const QVector3D& faceNormal)
{
    for (int corner : {first, second, third})
        appendRecord(cornerPositions[size_t(corner)], withCornerNormals ? cornerNormals[size_t(corner)] : faceNormal);
    const auto firstRecord = static_cast<unsigned int>(vertexRecords.size() / MeshData::floatsPerVertex - 3);
    for (unsigned int corner = 0; corner < 3; ++corner)
        indices.push_back(firstRecord + corner);
}

void MeshLoader::appendRecord(const QVector3D& position, const QVector3D& normal)
{
    const float record[MeshData::floatsPerVertex] = {position.x(), position.y(), position.z(),
                                                     normal.x(),   normal.y(),   normal.z(),
                                                     defaultGrey,  defaultGrey,  defaultGrey, 1.0f};
    vertexRecords.insert(vertexRecords.end(), std::begin(record), std::end(record));
}

void MeshLoader::getBoundingBox(QVector3D& center, QVector3D& size) const
{
    const float largest = std::numeric_limits<float>::max();
    QVector3D minimum(largest, largest, largest);
    QVector3D maximum(-largest, -largest, -largest);
    for (size_t record = 0; record < vertexRecords.size(); record += MeshData::floatsPerVertex) {
        for (int axis = 0; axis < 3; ++axis) {
            const float value = vertexRecords[record + size_t(axis)];
            minimum[axis] = qMin(minimum[axis], value);
            maximum[axis] = qMax(maximum[axis], value);
        }
    }
    size = maximum - minimum;
    center = minimum + 0.5f * size;
}

void MeshLoader::centerMesh(const QVector3D& center)
{
    for (size_t record = 0; record < vertexRecords.size(); record += MeshData::floatsPerVertex) {
        for (int axis = 0; axis < 3; ++axis)
            vertexRecords[record + size_t(axis)] -= center[axis];
    }
}

// Uploads the records and indices, then hands them over to the mesh as its CPU copy, so that a
// large mesh is not held twice.
MeshData* MeshLoader::createMesh(const QVector3D& center, const QVector3D& size)
{
    auto* mesh = new MeshData();
    mesh->createBuffers();
    mesh->setElementCount(int(indices.size()));

    QOpenGLBuffer* vertexBuffer = mesh->getArrayBuffer();
    vertexBuffer->bind();
    vertexBuffer->allocate(vertexRecords.data(), int(vertexRecords.size() * sizeof(float)));
    vertexBuffer->release();
    QOpenGLBuffer* indexBuffer = mesh->getArrayElementBuffer();
    indexBuffer->bind();
    indexBuffer->allocate(indices.data(), int(indices.size() * sizeof(unsigned int)));
    indexBuffer->release();

    mesh->adoptVertices(std::move(vertexRecords));
    vertexRecords.clear();
    mesh->adoptIndices(std::move(indices));
    indices.clear();
    mesh->setBoundingBox(center, size);
    return mesh;
}
