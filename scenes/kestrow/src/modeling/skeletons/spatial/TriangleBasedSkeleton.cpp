// TriangleBasedSkeleton
//   - construction and faces
//   - closest face, bounding box and octree
//   - placement
//   - relations and vertices
//   - frame vectors, rule application and marks
//   - drawing and OBJ export

#include "modeling/skeletons/spatial/TriangleBasedSkeleton.h"

#include "core/FileSaver.h"
#include "core/MathHelper.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/PlacementSampling.h"
#include "modeling/RandomSources.h"
#include "modeling/SceneRuleElement.h"
#include "modeling/skeletons/TriangleSkeleton.h"
#include "modeling/skeletons/spatial/MeshOctTree.h"

#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {
// getRandomInnerPosition gives up after this many rejected samples.
const int innerPositionAttempts = 30;
// The octree box is 1.5 times the mesh bounding box along each axis, about the same centre.
const float octTreeMargin = 1.5f;
// Depth 1 means one split into eight leaves.
const int octTreeDepth = 1;
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and faces

TriangleBasedSkeleton::TriangleBasedSkeleton(QString typeName)
    : Skeleton3D(typeName)
    , totalProbability(0.0f)
    , currentTriangleIndex(0)
{
}

TriangleBasedSkeleton::~TriangleBasedSkeleton()
{
    // The tree holds raw face pointers, so it is destroyed before the faces are deleted.
    octTree.reset();
    qDeleteAll(triangles);
}

void TriangleBasedSkeleton::addTriangle(TriangleSkeleton* face)
{
    triangles.append(face);
    // Weighted placement reads this running total; prepareRules recomputes it from scratch.
    totalProbability += face->getProbability();
}

void TriangleBasedSkeleton::clearTriangles()
{
    // The octree goes first for the same reason as in the destructor; its next build covers the
    // new faces.
    octTree.reset();
    qDeleteAll(triangles);
    triangles.clear();
    totalProbability = 0.0f;
}

const TriangleSkeleton* TriangleBasedSkeleton::currentTriangle() const
{
    // An index left over from a larger face list answers null instead of reading past the list.
    if (currentTriangleIndex < 0 || currentTriangleIndex >= triangles.size())
        return nullptr;
    return triangles[currentTriangleIndex];
}

// ---------------------------------------------------------------------------------------------
// Closest face, bounding box and octree

TriangleSkeleton* TriangleBasedSkeleton::getClosestTriangle(QVector3D p, int& index) const
{
    QVector3D closest;
    return getClosestTriangle(p, index, closest);
}

TriangleSkeleton* TriangleBasedSkeleton::getClosestTriangle(QVector3D p, int& index, QVector3D& closest) const
{
    // The outputs are reset first, so a null return leaves index 0 and the origin instead of stale
    // values.
    index = 0;
    closest = QVector3D(0.0f, 0.0f, 0.0f);
    if (octTree) {
        // The octree's answer is taken as it is whenever its leaf holds a face, and the full scan
        // runs only when it returns null. indexOf makes this path linear in the face count as
        // well.
        if (TriangleSkeleton* face = octTree->getClosestTriangle(p)) {
            index = triangles.indexOf(face);
            closest = MathHelper::closestPointOnTriangle(p, face->getA(), face->getB(), face->getC());
            return face;
        }
    }
    TriangleSkeleton* result = nullptr;
    // FLT_MAX lets any finite distance win; with no faces the result stays null.
    float best = FLT_MAX;
    for (int faceIndex = 0; faceIndex < triangles.size(); ++faceIndex) {
        TriangleSkeleton* face = triangles[faceIndex];
        const QVector3D point = MathHelper::closestPointOnTriangle(p, face->getA(), face->getB(), face->getC());
        const float d = MathHelper::distance(QVector4D(p, 0.0f), QVector4D(point, 0.0f));
        if (d < best) {
            result = face;
            best = d;
            index = faceIndex;
            closest = point;
        }
    }
    return result;
}

void TriangleBasedSkeleton::computeBoundingBox(QVector3D& min, QVector3D& max) const
{
    std::vector<QVector4D> corners;
    corners.reserve(size_t(triangles.size()) * 2);
    for (const TriangleSkeleton* face : triangles) {
        corners.push_back(QVector4D(face->getBoundingBoxMin(), 0.0f));
        corners.push_back(QVector4D(face->getBoundingBoxMax(), 0.0f));
    }
    MathHelper::computeBoundingBox(corners, min, max, -1, -1);
}

// The tree is built only once; rebuildOctTree forces a fresh one.
void TriangleBasedSkeleton::buildOctTree()
{
    if (octTree)
        return;
    QVector3D min;
    QVector3D max;
    computeBoundingBox(min, max);
    // Widened about the box's centre: widened about the origin, the box of a mesh away from the
    // origin would leave faces out, and points near them would get a farther face from their leaf.
    const QVector3D centre = (min + max) / 2.0f;
    // For a mesh box from (0,0,0) to (2,4,6) the centre is (1,2,3) and the half extent is
    // (1.5,3,4.5), so the tree spans (-0.5,-1,-1.5) to (2.5,5,7.5).
    const QVector3D halfExtent = octTreeMargin * (max - min) / 2.0f;
    octTree = std::make_unique<MeshOctTree>(centre - halfExtent, centre + halfExtent, octTreeDepth);
    for (TriangleSkeleton* face : triangles)
        octTree->insert(face);
}

void TriangleBasedSkeleton::rebuildOctTree()
{
    // Only an existing tree is rebuilt, so a skeleton that never built one keeps using the linear
    // scan.
    if (!octTree)
        return;
    octTree.reset();
    buildOctTree();
}

// ---------------------------------------------------------------------------------------------
// Placement

int TriangleBasedSkeleton::weightedFaceIndex(const QList<TriangleSkeleton*>& faces, float totalProbability, float draw)
{
    // Probabilities 1 and 3 give a total of 4. A draw of 0.5 gives w = 2, which becomes 1 after
    // face 0 and -2 after face 1, so face 1 is chosen.
    float w = draw * totalProbability;
    for (int faceIndex = 0; faceIndex < faces.size(); ++faceIndex) {
        w -= std::abs(faces[faceIndex]->getProbability());
        if (w < 0.0f)
            return faceIndex;
    }
    // If w is still at or above zero after every face, the last face takes the draw.
    return faces.size() - 1;
}

QVector3D TriangleBasedSkeleton::getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint)
{
    // The draw is taken before the empty check, so the random stream advances once per call in
    // either case.
    const float r = uniformUnit(randomEngine);
    if (triangles.isEmpty()) {
        closestPoint = position;
        return position;
    }
    int faceIndex = 0;
    // Weighted choice needs a positive total. Otherwise faces are picked uniformly: 4 faces and r
    // = 0.6 give index 2, and the min covers r * size rounding up to the count.
    if (rule->getComputeWithSkeletonWeights() && totalProbability > 0.0f)
        faceIndex = weightedFaceIndex(triangles, totalProbability, r);
    else
        faceIndex = std::min(int(r * float(triangles.size())), triangles.size() - 1);
    TriangleSkeleton* face = triangles[faceIndex];
    float s = 0.0f;
    float t = 0.0f;
    const QVector3D point = face->getRandomPoint(s, t);
    closestPoint = point;
    // The surface point is pushed off along the face normal, on the side the rule asks for, by
    // distance.
    return point + face->getNormal() * float(getNormalSideSign(rule->getNormalSide())) * distance;
}

bool TriangleBasedSkeleton::getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation,
                                                SceneRuleElement* element, QVector3D& result, QVector3D& closestPoint)
{
    // Static, so one distribution is shared by every call and every skeleton.
    static std::normal_distribution<float> jitterNoise(1.0f, 1.0f);
    // This call also updates currentTriangleIndex, which getNormalAt and getDirection read
    // afterwards.
    const TriangleSkeleton* face = getClosestTriangle(element->getPosition(), currentTriangleIndex, closestPoint);
    if (!face)
        return false;
    QVector3D normal = face->getNormal();
    // Side 1 places the point on the back of the face.
    if (rule->getNormalSide() == 1)
        normal = -normal;
    const float distance = TriangleSkeleton::jitteredDistance(relation, jitterNoise, randomEngine);
    result = closestPoint + normal * distance;
    // The relation's translation is turned by the rotation from the face's local normal to its
    // actual normal before it is added.
    const QQuaternion turn = QQuaternion::rotationTo(face->getLocalNormal(), face->getNormal());
    const QVector3D shifted = result + turn.rotatedVector(relation->getTranslation().toVector3D());
    // The shifted point is projected back onto the surface; this may pick another face and update
    // the current index again.
    getClosestTriangle(shifted, currentTriangleIndex, closestPoint);
    // The final point keeps the jittered distance from the surface, along the direction towards
    // the shifted point. If the shifted point lies on the surface, normalized gives zero and the
    // result is the surface point itself.
    result = closestPoint + (shifted - closestPoint).normalized() * distance;
    return true;
}

bool TriangleBasedSkeleton::getRandomInnerPosition(ModelingRule*, QVector3D& result)
{
    if (triangles.isEmpty())
        return false;
    QVector3D min;
    QVector3D max;
    computeBoundingBox(min, max);
    const QVector3D size = max - min;
    // Rejection sampling: uniform points in the mesh bounding box are tried until one passes the
    // side test.
    for (int attempt = 0; attempt < innerPositionAttempts; ++attempt) {
        const float f1 = randUnitDraw();
        const float f2 = randUnitDraw();
        const float f3 = randUnitDraw();
        result = min + QVector3D(size.x() * f1, size.y() * f2, size.z() * f3);
        int faceIndex = 0;
        const TriangleSkeleton* face = getClosestTriangle(result, faceIndex);
        const QVector3D towardsFace = (face->getCenter() - result).normalized();
        // A point passes when the centre of its nearest face lies along that face's normal, that
        // is, when the point is on the face's back side; with outward normals that means inside
        // the mesh.
        if (QVector3D::dotProduct(towardsFace, face->getNormal()) >= 0.0f)
            return true;
    }
    return false;
}

QVector3D TriangleBasedSkeleton::getClosestPoint(QVector3D p) const
{
    int faceIndex = 0;
    QVector3D closest;
    getClosestTriangle(p, faceIndex, closest);
    return closest;
}

int TriangleBasedSkeleton::getClosestVertexIndex(QVector3D p) const
{
    int faceIndex = 0;
    const TriangleSkeleton* face = getClosestTriangle(p, faceIndex);
    if (!face)
        return -1;
    // Point indices count 3 per face plus the corner, so corner 2 of face 4 is 14.
    return 3 * faceIndex + face->getClosestVertexIndex(p);
}

// ---------------------------------------------------------------------------------------------
// Relations and vertices

ModelingRuleRelation* TriangleBasedSkeleton::computeRelation(QVector3D p, int vertexIndex)
{
    int faceIndex = 0;
    TriangleSkeleton* face = getClosestTriangle(p, faceIndex);
    if (!face)
        return nullptr;
    ModelingRuleRelation* relation = face->computeRelation(p, vertexIndex);
    QVector4D params = relation->getParams();
    // The relation records the face it was measured on in its fourth parameter.
    params.setW(float(faceIndex));
    relation->setParams(params);
    return relation;
}

int TriangleBasedSkeleton::wrapPointIndex(int index) const
{
    // This needs at least one face, since with zero points the modulo has no valid result;
    // getRelationPosition checks for faces first. With 4 faces (12 points), 13 becomes 1 and -2
    // becomes 10.
    const int points = getPointsCount();
    // One wrap covers the indices the rules engine passes; the modulo keeps any other index on a face.
    if (index >= points)
        index -= points;
    if (index < 0)
        index += points;
    return ((index % points) + points) % points;
}

QVector3D TriangleBasedSkeleton::getRelationPosition(ModelingRuleRelation* relation, int vertexIndex)
{
    if (triangles.isEmpty())
        return position;
    const int pointIndex = wrapPointIndex(vertexIndex);
    // Point 10 is face 3, corner 1.
    return triangles[pointIndex / 3]->getRelationPosition(relation, pointIndex % 3);
}

QVector3D TriangleBasedSkeleton::getVertex(int index) const
{
    if (vertices.isEmpty())
        return position;
    return vertices[normalizeIndex(index)];
}

int TriangleBasedSkeleton::normalizeIndex(int index) const
{
    const int count = vertices.size();
    // With 5 vertices, -7 becomes -2 after the single wrap and 3 after the modulo.
    if (count == 0)
        return 0;
    if (index < 0)
        index += count;
    // Indices more than one count below zero still land in the list.
    return ((index % count) + count) % count;
}

int TriangleBasedSkeleton::getVerticesCount() const
{
    return vertices.size();
}

int TriangleBasedSkeleton::getPointsCount() const
{
    return 3 * triangles.size();
}

int TriangleBasedSkeleton::getPointsStep() const
{
    return 3;
}

// ---------------------------------------------------------------------------------------------
// Frame vectors, rule application and marks

QVector3D TriangleBasedSkeleton::getNormalAt(int, const QVector4D&, TriangleSkeleton* face)
{
    // An explicit face wins; otherwise the face last chosen by a closest-face lookup is used, and
    // with neither the base skeleton's normal is returned.
    const TriangleSkeleton* chosen = face ? face : currentTriangle();
    if (!chosen)
        return Skeleton::getNormal();
    return chosen->getNormal();
}

QVector3D TriangleBasedSkeleton::getDirection(QVector3D) const
{
    const TriangleSkeleton* face = currentTriangle();
    // Without a current face the direction defaults to +z, the same as getAxis.
    return face ? face->getNormal() : QVector3D(0.0f, 0.0f, 1.0f);
}

QVector3D TriangleBasedSkeleton::getAxis() const
{
    return QVector3D(0.0f, 0.0f, 1.0f);
}

void TriangleBasedSkeleton::prepareRules()
{
    // Each rule pass starts from face 0 and recomputes the total from the faces' current
    // probabilities.
    currentTriangleIndex = 0;
    totalProbability = 0.0f;
    for (const TriangleSkeleton* face : triangles)
        totalProbability += face->getProbability();
}

void TriangleBasedSkeleton::finishRules() {}

void TriangleBasedSkeleton::setSelected(bool value)
{
    selected = value;
    for (TriangleSkeleton* face : triangles)
        face->setSelected(value);
}

void TriangleBasedSkeleton::setScale(QVector3D value)
{
    // An equal scale skips update(), which in subclasses such as the polygon rebuilds every face.
    if (value == scale)
        return;
    scale = value;
    update();
}

// ---------------------------------------------------------------------------------------------
// Drawing and OBJ export

void TriangleBasedSkeleton::renderLines(QVector<float>& lines, bool showNormals)
{
    for (const TriangleSkeleton* face : triangles)
        face->renderFace(lines, showNormals, id);
}

void TriangleBasedSkeleton::renderTriangles(QVector<float>& buffer, float)
{
    // Fill weights are relative to the largest probability: probabilities 0.5 and 2 are drawn as
    // 0.25 and 1.
    float largest = 0.0f;
    for (const TriangleSkeleton* face : triangles)
        largest = std::max(largest, face->getProbability());
    if (largest == 0.0f)
        largest = 1.0f;
    for (const TriangleSkeleton* face : triangles)
        face->fillFace(buffer, face->getProbability() / largest, id);
}

QMap<int, QVector3D> TriangleBasedSkeleton::computeVertexNormals() const
{
    QMap<int, QList<const TriangleSkeleton*>> facesByVertex;
    for (const TriangleSkeleton* face : triangles) {
        // A vertex shared by several faces collects each of those faces.
        for (int vertexIndex : {face->getIndexA(), face->getIndexB(), face->getIndexC()})
            facesByVertex[vertexIndex].append(face);
    }
    QMap<int, QVector3D> normals;
    for (auto it = facesByVertex.constBegin(); it != facesByVertex.constEnd(); ++it) {
        QVector3D sum;
        for (const TriangleSkeleton* face : it.value())
            sum += face->getNormal();
        // The mean of the face normals, not normalised.
        normals.insert(it.key(), sum / float(it.value().size()));
    }
    return normals;
}

void TriangleBasedSkeleton::exportObj(QString path, float)
{
    // Indexed output needs at least one face, and every face's three indices must lie inside the
    // vertex list.
    bool indexed = !triangles.isEmpty();
    for (const TriangleSkeleton* face : triangles) {
        const bool inList = face->hasIndices() && face->getIndexA() < vertices.size() &&
                            face->getIndexB() < vertices.size() && face->getIndexC() < vertices.size();
        indexed = indexed && inList;
    }

    // Faces without vertex indices (generated meshes) are written corner by corner, three vertices
    // a face; a vertex that no face uses gets a zero normal, so normal k always belongs to vertex k.
    QList<QVector3D> written;
    QList<QVector3D> normals;
    QList<std::array<int, 3>> faceVertices;
    if (indexed) {
        // The output starts from the vertex list, and the used slots are overwritten with the
        // faces' current corners, so moved corners are exported where they are now.
        written = vertices;
        for (const TriangleSkeleton* face : triangles) {
            written[face->getIndexA()] = face->getA();
            written[face->getIndexB()] = face->getB();
            written[face->getIndexC()] = face->getC();
            faceVertices.append({face->getIndexA(), face->getIndexB(), face->getIndexC()});
        }
        const QMap<int, QVector3D> used = computeVertexNormals();
        for (int vertexIndex = 0; vertexIndex < written.size(); ++vertexIndex)
            normals.append(used.value(vertexIndex, QVector3D(0.0f, 0.0f, 0.0f)));
    } else {
        for (const TriangleSkeleton* face : triangles) {
            // Each face adds three fresh vertices, so shared corners are duplicated and each copy
            // gets its face's flat normal.
            const int first = written.size();
            for (const QVector3D& corner : {face->getA(), face->getB(), face->getC()}) {
                written.append(corner);
                normals.append(face->getNormal());
            }
            faceVertices.append({first, first + 1, first + 2});
        }
    }

    FileSaver::save(path, QStringLiteral("the skeleton mesh"), [&](QIODevice& file) {
        QTextStream out(&file);
        for (const QVector3D& v : written)
            out << "v " << v.x() << " " << v.y() << " " << v.z() << "\n";
        out << "\n";
        for (const QVector3D& n : normals)
            out << "vn " << n.x() << " " << n.y() << " " << n.z() << "\n";
        out << "\n";
        for (const std::array<int, 3>& face : faceVertices) {
            // OBJ indices start at 1, and vertex k's normal is normal k, so each corner writes the
            // same number twice.
            out << QStringLiteral("f %1//%2 %3//%4 %5//%6\n")
                       .arg(face[0] + 1)
                       .arg(face[0] + 1)
                       .arg(face[1] + 1)
                       .arg(face[1] + 1)
                       .arg(face[2] + 1)
                       .arg(face[2] + 1);
        }
        out.flush();
        // The save succeeds only if the stream reported no error.
        return out.status() == QTextStream::Ok;
    });
}
