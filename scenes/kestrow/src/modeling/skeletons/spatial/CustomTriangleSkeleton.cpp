// Custom mesh skeleton.
//   - construction and parameters
//   - update: load once, then place the faces
//   - OBJ reader with the duplicate-vertex merge
//   - JSON reader
//   - probability normalisation

#include "modeling/skeletons/spatial/CustomTriangleSkeleton.h"

#include "core/MathHelper.h"
#include "modeling/rules/JsonDocumentCheck.h"
#include "modeling/skeletons/TriangleSkeleton.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Used whenever setMeshPath gets an empty path, including from the constructor.
const QString defaultMeshPath = QStringLiteral("data/modeling/meshes/mesh.obj");
// Vertices are merged only when strictly closer than this; the comparison is a plain less-than.
const float duplicateDistance = 1e-7f;

// ---------------------------------------------------------------------------------------------
// Duplicate-vertex merge. Vertex j is replaced by the lowest index i < j closer than 1e-7. A grid
// of cells twice that size finds the candidates: two such vertices lie in the same or adjacent
// cells, so only 27 cells are searched instead of every earlier vertex.

struct CellKey
{
    qint64 x;
    qint64 y;
    qint64 z;
    bool operator==(const CellKey& other) const { return x == other.x && y == other.y && z == other.z; }
};

// Combines the three coordinate hashes by multiplying by 1000003 and xoring in the next one, so
// keys that differ only by swapped axes usually hash apart.
struct CellKeyHash
{
    size_t operator()(const CellKey& key) const
    {
        size_t h = std::hash<qint64>()(key.x);
        h = h * 1000003u ^ std::hash<qint64>()(key.y);
        return h * 1000003u ^ std::hash<qint64>()(key.z);
    }
};

// Two points less than 1e-7 apart differ by less than one cell (2e-7) along each axis, so their
// floor cell coordinates differ by at most 1.
const double cellSize = 2.0 * duplicateDistance;
// Beyond this a float's spacing exceeds the merge distance, so only equal coordinates can merge:
// such a coordinate gets a cell of its own bits, far from every grid cell.
const double gridLimit = 1e11;
// Grid coordinates stay below 1e11 / 2e-7 = 5e17 in size, under 2^60 ≈ 1.15e18, so an off-grid key
// of 2^60 plus 32 bits never equals any grid cell.
const qint64 offGridBase = qint64(1) << 60;

// Example: 3e-7 / 2e-7 = 1.5 floors to cell 1 with onGrid true; an infinity, a NaN or 2e11 gets
// onGrid false and a key built from its bits.
qint64 cellCoordinate(float value, bool& onGrid)
{
    onGrid = std::isfinite(value) && std::fabs(double(value)) < gridLimit;
    if (onGrid)
        return qint64(std::floor(double(value) / cellSize));
    quint32 bits;
    // Copies the float's bit pattern into an unsigned integer, so two off-grid coordinates share a
    // cell only when their bits are identical.
    std::memcpy(&bits, &value, sizeof bits);
    return offGridBase + qint64(bits);
}

// For every vertex, its replacement or -1.
QVector<int> findDuplicateReplacements(const QList<QVector3D>& vertices)
{
    // Maps each occupied cell to the indices of the vertices already placed in it.
    std::unordered_map<CellKey, std::vector<int>, CellKeyHash> cells;
    QVector<int> replacements(vertices.size(), -1);
    for (int j = 0; j < vertices.size(); ++j) {
        const QVector3D& v = vertices[j];
        bool gridX, gridY, gridZ;
        const CellKey key{cellCoordinate(v.x(), gridX), cellCoordinate(v.y(), gridY), cellCoordinate(v.z(), gridZ)};
        int best = -1;
        // An off-grid axis searches offset 0 only, because its neighbouring keys hold no related
        // coordinates.
        for (int dx = gridX ? -1 : 0; dx <= (gridX ? 1 : 0); ++dx) {
            for (int dy = gridY ? -1 : 0; dy <= (gridY ? 1 : 0); ++dy) {
                for (int dz = gridZ ? -1 : 0; dz <= (gridZ ? 1 : 0); ++dz) {
                    const auto cell = cells.find(CellKey{key.x + dx, key.y + dy, key.z + dz});
                    if (cell == cells.end())
                        continue;
                    // Cells list their vertices in ascending index: the first close one is the lowest.
                    for (int i : cell->second) {
                        // A candidate at or above the current best cannot improve it, and the list
                        // is ascending, so the rest of this cell is skipped.
                        if (best >= 0 && i >= best)
                            break;
                        if ((vertices[i] - v).length() < duplicateDistance) {
                            best = i;
                            break;
                        }
                    }
                }
            }
        }
        // Vertex j joins its cell only after the search, so it never matches itself, and the
        // indices are pushed in rising order, which keeps every cell list ascending.
        replacements[j] = best;
        cells[key].push_back(j);
    }
    return replacements;
}

// Only the face indices change. Duplicate vertices remain in the vertex list, just unreferenced,
// and a replacement index is used as found, without being looked up again.
void mergeDuplicateVertices(const QList<QVector3D>& vertices, const QList<TriangleSkeleton*>& faces)
{
    const QVector<int> replacements = findDuplicateReplacements(vertices);
    for (int k = faces.size() - 1; k >= 0; --k) {
        TriangleSkeleton* face = faces[k];
        if (replacements[face->getIndexA()] >= 0)
            face->setIndexA(replacements[face->getIndexA()]);
        if (replacements[face->getIndexB()] >= 0)
            face->setIndexB(replacements[face->getIndexB()]);
        if (replacements[face->getIndexC()] >= 0)
            face->setIndexC(replacements[face->getIndexC()]);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading helpers

// Every double blank replaced by one, in a single pass, then split at every blank.
QStringList splitCollapsed(QString line)
{
    // Example: "v 1  2 3" becomes "v 1 2 3" and splits into four fields. A run of three blanks
    // only shrinks to two, which leaves an empty field.
    return line.replace(QStringLiteral("  "), QStringLiteral(" ")).split(QLatin1Char(' '));
}

// A 1-based OBJ vertex reference ("7", "7/2", "7//3") as an index into the vertex list; -1 when it
// is not a number, relative (negative), zero, beyond the vertices read so far or names a vertex
// line that was rejected.
int objVertexIndex(const QString& field, const QVector<int>& objToVertex)
{
    bool ok = false;
    // "7/2" keeps "7" and gives 6. "0" or "-1" come out below 0, and a field that is not a number
    // fails toInt; all of these return -1.
    const int objIndex = field.section(QLatin1Char('/'), 0, 0).toInt(&ok, 10) - 1;
    if (!ok || objIndex < 0 || objIndex >= objToVertex.size())
        return -1;
    // May itself be -1 when that vertex line was rejected, which the caller treats as a dropped
    // face.
    return objToVertex[objIndex];
}

// A JSON face corner: an integral number naming a vertex of the list; -1 otherwise.
int jsonVertexIndex(const QJsonValue& value, const QVector<int>& entryToVertex)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    // Example: with 3 points, 2.0 gives entry 2, while 2.5, -1 and 3 are all rejected.
    if (number != std::floor(number) || number < 0.0 || number >= double(entryToVertex.size()))
        return -1;
    return entryToVertex[int(number)];
}

// A missing key yields an undefined value, which is not a double, so absence and a wrong type are
// handled alike.
bool isNumberMember(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).isDouble();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and parameters

CustomTriangleSkeleton::CustomTriangleSkeleton()
    : TriangleBasedSkeleton(QStringLiteral("CustomTriangleSkeleton"))
    , radius(0.001f)
    , meshScale(11.0f)
{
    // Selects the default mesh and clears any remembered failure before the first update.
    setMeshPath(QString());
}

void CustomTriangleSkeleton::setMeshPath(QString path)
{
    meshPath = path.isEmpty() ? defaultMeshPath : path;
    // Clearing the failed path lets the next update try again, even when the path is unchanged.
    failedMeshPath.clear();
}

QVector4D CustomTriangleSkeleton::getParams() const
{
    return QVector4D(radius, 0.0f, 0.0f, 0.0f);
}

void CustomTriangleSkeleton::setParams(QVector4D value)
{
    // Not applied to the geometry. update() resets it to 0.001, and loading a mesh overwrites it
    // with the bounding-sphere radius.
    radius = value.x();
}

void CustomTriangleSkeleton::copyShapeFrom(const Skeleton& source)
{
    // Only a mesh source passes its path on; the faces are read from it later, by an update that
    // finds none.
    if (const auto* mesh = dynamic_cast<const CustomTriangleSkeleton*>(&source))
        setMeshPath(mesh->getMeshPath());
    TriangleBasedSkeleton::copyShapeFrom(source);
}

QStringList CustomTriangleSkeleton::getParamsNames() const
{
    return {QStringLiteral("Radius"), QStringLiteral("[not-used]"), QStringLiteral("[not-used]"),
            QStringLiteral("[not-used]")};
}

// ---------------------------------------------------------------------------------------------
// Update

void CustomTriangleSkeleton::update()
{
    // Stays at 0.001 unless the load below replaces it with the bounding radius.
    radius = 0.001f;
    if (triangles.isEmpty()) {
        // Skipping a path that already failed keeps each update from appending its vertices again.
        if (meshPath == failedMeshPath)
            return;
        QFile file(meshPath);
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug().noquote() << meshPath + QStringLiteral(" does not exist!");
            failedMeshPath = meshPath;
            return;
        }
        loadMesh(file);
        file.close();
    }
    // Runs on every update, so moving or scaling the skeleton re-places the existing faces; with
    // no faces it does nothing.
    placeFaces();
    if (octTree)
        rebuildOctTree();
    else if (molecularScaling > 0.0f)
        buildOctTree();
}

void CustomTriangleSkeleton::loadMesh(QIODevice& file)
{
    // Triangles are not cleared here; loadMesh is only reached when there are none.
    vertices.clear();
    // completeSuffix takes everything after the first dot. "mesh.obj" gives "obj"; "a.tar.json"
    // gives "tar.json", which is neither branch and gets the warning.
    const QString suffix = QFileInfo(meshPath).completeSuffix();
    if (suffix.endsWith(QLatin1String("obj")))
        loadObj(file, meshScale);
    else if (suffix == QLatin1String("json"))
        loadJson(file);
    else
        qWarning().noquote() << meshPath + QStringLiteral(": not a mesh file (expected .obj or .json)");
    // Recording the failure stops the next update from reading this file again. Any vertices read
    // stay in the list.
    if (triangles.isEmpty()) {
        qWarning().noquote() << meshPath + QStringLiteral(": no usable faces, the mesh stays empty");
        failedMeshPath = meshPath;
    }
    // Runs even when no face was read, so the radius still follows the vertices.
    centreVertices();
}

void CustomTriangleSkeleton::centreVertices()
{
    if (vertices.isEmpty())
        return;
    // Copied into a std::vector because computeBoundingSphere takes one; it writes both the centre
    // and the radius member.
    const std::vector<QVector3D> points(vertices.cbegin(), vertices.cend());
    QVector3D centre;
    MathHelper::computeBoundingSphere(points, &centre, &radius);
    // With the bounding-sphere centre moved to the origin, the rotation in placeFaces turns the
    // mesh about its own centre.
    for (QVector3D& vertex : vertices)
        vertex -= centre;
}

void CustomTriangleSkeleton::placeFaces()
{
    auto place = [this](int index) {
        // Example: vertex (1, 0, 0), no rotation, molecular scaling 1, mesh scale 11, scale 1
        // gives position + (11, 0, 0). A molecular scaling of 0 puts every corner on the position.
        return position + (rotation.rotatedVector(vertices[index]) * molecularScaling * meshScale) * scale;
    };
    for (TriangleSkeleton* face : qAsConst(triangles)) {
        const QVector3D a = place(face->getIndexA());
        const QVector3D b = place(face->getIndexB());
        const QVector3D c = place(face->getIndexC());
        const QVector3D centre = (a + b + c) / 3.0f;
        const QVector3D normal = QVector3D::crossProduct(b - a, c - a);
        // When the normal from (b − a) × (c − a) points back toward the position, swapping b and c
        // turns it outward. Only the stored corners change, not the indices; an exact zero keeps
        // the order.
        if (QVector3D::dotProduct(centre - position, normal) < 0.0f)
            face->setVertices(a, c, b);
        else
            face->setVertices(a, b, c);
    }
}

// ---------------------------------------------------------------------------------------------
// OBJ reader

void CustomTriangleSkeleton::loadObj(QIODevice& file, float& scaleFromFile)
{
    // Kept for the warnings, which print it with the line number.
    const QString source = meshPath;
    // Vertex lines in file order to their place in the vertex list (-1 for a rejected line), so a
    // bad vertex line never shifts the numbering of the lines after it.
    QVector<int> objToVertex;
    // Faces in file order, null where the face line was rejected: "p" lines count these.
    QVector<TriangleSkeleton*> fileFaces;
    // Holds only the accepted faces; these are merged and added once the file is read.
    QList<TriangleSkeleton*> faces;
    // The n-th "p" line goes to the n-th face line of the file, rejected ones included, so a
    // rejected face uses up its "p" line.
    int nextProbabilityFace = 0;
    int lineNumber = 0;
    auto warn = [&](const QString& what) {
        qWarning().noquote() << QStringLiteral("%1:%2: %3").arg(source).arg(lineNumber).arg(what);
    };

    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        ++lineNumber;
        // Removes both characters of a "\r\n" ending before the prefix tests and the split.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);

        // "# scale 5" splits into "#", "scale", "5" and sets the scale to 5. A non-number reads as
        // 0, which places every face on the position.
        if (line.startsWith(QLatin1String("# scale "))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() > 2)
                scaleFromFile = parts[2].toFloat();
        } else if (line.startsWith(QLatin1String("v "))) {
            const QStringList parts = splitCollapsed(line);
            // Coordinates that are present but not numbers read as 0, without a warning.
            if (parts.size() < 4) {
                warn(QStringLiteral("vertex line with fewer than three coordinates ignored"));
                // Keeps the OBJ numbering aligned, so later face references still reach the vertex
                // lines they name.
                objToVertex.append(-1);
                continue;
            }
            objToVertex.append(vertices.size());
            vertices.append(QVector3D(parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat()));
        } else if (line.startsWith(QLatin1String("f "))) {
            const QStringList parts = splitCollapsed(line);
            // The field after the third corner, when present, is read as the face's probability,
            // and it defaults to 0.
            const int a = parts.size() > 3 ? objVertexIndex(parts[1], objToVertex) : -1;
            const int b = parts.size() > 3 ? objVertexIndex(parts[2], objToVertex) : -1;
            const int c = parts.size() > 3 ? objVertexIndex(parts[3], objToVertex) : -1;
            if (a < 0 || b < 0 || c < 0) {
                warn(QStringLiteral("face dropped: it needs three vertex numbers of earlier vertex lines"));
                // The null entry keeps this face's slot in the "p" numbering.
                fileFaces.append(nullptr);
                continue;
            }
            auto* face = new TriangleSkeleton();
            face->setIndices(a, b, c);
            face->setProbability(parts.size() > 4 ? parts[4].toFloat() : 0.0f);
            fileFaces.append(face);
            faces.append(face);
        } else if (line.startsWith(QLatin1String("p "))) {
            const QStringList parts = splitCollapsed(line);
            // A "p" line only reaches faces read before it; once every earlier face has its line,
            // further ones are ignored.
            if (nextProbabilityFace >= fileFaces.size()) {
                warn(QStringLiteral("probability line without a face left to set ignored"));
                continue;
            }
            TriangleSkeleton* face = fileFaces[nextProbabilityFace++];
            if (face && parts.size() > 1)
                face->setProbability(parts[1].toFloat());
        }
    }

    // Merged before addTriangle, so the faces that get added already hold their final indices.
    mergeDuplicateVertices(vertices, faces);
    // Added once their probabilities are final, so the total probability counts the "p" lines.
    for (TriangleSkeleton* face : qAsConst(faces))
        addTriangle(face);
}

// ---------------------------------------------------------------------------------------------
// JSON reader

void CustomTriangleSkeleton::loadJson(QIODevice& file)
{
    QJsonParseError error;
    // The whole file is read at once; on a parse error nothing is added, and loadMesh then reports
    // the mesh as empty.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << QStringLiteral("%1: not valid JSON at offset %2: %3")
                                    .arg(meshPath).arg(error.offset).arg(error.errorString());
        return;
    }
    // A top-level array gives an empty object here, so no points or faces are found.
    const QJsonObject root = document.object();
    // A coordinate or weight a float cannot hold would put the faces, and whatever is placed on
    // them, at infinity.
    const QString problem = JsonDocumentCheck::nonFiniteNumber(root);
    if (!problem.isEmpty()) {
        qWarning().noquote() << QStringLiteral("%1: %2; the mesh is not read").arg(meshPath, problem);
        return;
    }

    QVector<int> entryToVertex;
    const QJsonArray points = root.value(QLatin1String("points")).toArray();
    for (int k = 0; k < points.size(); ++k) {
        // An entry that is not an object becomes an empty one and fails the number checks below.
        const QJsonObject point = points[k].toObject();
        if (!isNumberMember(point, "x") || !isNumberMember(point, "y") || !isNumberMember(point, "z")) {
            qWarning().noquote() << QStringLiteral("%1: point %2 ignored: it needs the numbers x, y and z")
                                        .arg(meshPath).arg(k);
            // Keeps the entry numbering, so v1, v2 and v3 keep naming positions in "points",
            // rejected entries included.
            entryToVertex.append(-1);
            continue;
        }
        entryToVertex.append(vertices.size());
        // Coordinates are scaled by 0.1 (x 25 becomes 2.5), and placeFaces later applies the mesh
        // scale as well.
        vertices.append(QVector3D(float(point.value(QLatin1String("x")).toDouble() * 0.1),
                                  float(point.value(QLatin1String("y")).toDouble() * 0.1),
                                  float(point.value(QLatin1String("z")).toDouble() * 0.1)));
    }

    const QJsonArray faces = root.value(QLatin1String("faces")).toArray();
    for (int k = 0; k < faces.size(); ++k) {
        const QJsonObject entry = faces[k].toObject();
        const int a = jsonVertexIndex(entry.value(QLatin1String("v1")), entryToVertex);
        const int b = jsonVertexIndex(entry.value(QLatin1String("v2")), entryToVertex);
        const int c = jsonVertexIndex(entry.value(QLatin1String("v3")), entryToVertex);
        if (a < 0 || b < 0 || c < 0) {
            qWarning().noquote() << QStringLiteral("%1: face %2 dropped: v1, v2 and v3 must name points of the list")
                                        .arg(meshPath).arg(k);
            continue;
        }
        auto* face = new TriangleSkeleton();
        face->setIndices(a, b, c);
        // A missing or non-numeric "p" gives probability 0. JSON faces are added at once, with no
        // duplicate-vertex merge.
        face->setProbability(float(entry.value(QLatin1String("p")).toDouble()));
        addTriangle(face);
    }
}

// ---------------------------------------------------------------------------------------------
// Probability normalisation

void CustomTriangleSkeleton::normalizeProbs()
{
    float sumArea = 0.0f;
    // Starting at 0 means negative probabilities never raise the maximum, so a mesh whose
    // probabilities are all 0 or negative is left unchanged.
    float top = 0.0f;
    for (const TriangleSkeleton* face : qAsConst(triangles)) {
        sumArea += face->getArea();
        top = std::max(top, face->getProbability());
    }
    if (top == 0.0f)
        return;
    // An infinite maximum would keep the scaling loops below from ever ending, since infinity
    // times 0.1 stays infinite.
    if (!std::isfinite(top)) {
        qWarning() << "Face probabilities are not finite; they are left as they are";
        return;
    }
    float factor = 1.0f;
    // Example: a top of 37 becomes 3.7 and then 0.37, a factor of 0.01. A top of 0.004 becomes
    // 0.04, 0.4 and then 4, a factor of 1000. A top of exactly 1 gives a factor of 1.
    if (top > 1.0f) {
        while (top > 1.0f) {
            factor *= 0.1f;
            top *= 0.1f;
        }
    } else {
        while (top < 1.0f) {
            factor *= 10.0f;
            top *= 10.0f;
        }
    }
    float sumP = 0.0f;
    for (TriangleSkeleton* face : qAsConst(triangles)) {
        face->setProbability(face->getProbability() * factor);
        sumP += face->getProbability();
    }
    // Compares the area sum with the scaled probability sum by exact float equality, and only logs
    // a debug message when they differ.
    if (sumArea != sumP)
        qDebug() << "checksum is different";
}
