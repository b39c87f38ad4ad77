// BoxSkeleton
//   - construction and geometry
//   - closest face, point and corner
//   - placement
//   - relations, vertices and normals
//   - parameters, marks and drawing

#include "modeling/skeletons/spatial/BoxSkeleton.h"

#include "core/MathHelper.h"
#include "core/RandomDraws.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/PlacementSampling.h"
#include "modeling/SceneRuleElement.h"
#include "modeling/RandomSources.h"
#include "modeling/skeletons/RectangleSkeleton.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Corner indices of the faces' corners A, B, C, D; each face's (D - A) x (B - A) points outward.
const int faceCorners[6][4] = {
    {3, 2, 1, 0}, // -Y
    {0, 1, 5, 4}, // -Z
    {1, 2, 6, 5}, // +X
    {2, 3, 7, 6}, // +Z
    {3, 0, 4, 7}, // -X
    {4, 5, 6, 7}, // +Y
};

float pointDistance(QVector3D a, QVector3D b)
{
    return MathHelper::distance(QVector4D(a, 0.0f), QVector4D(b, 0.0f));
}

float distanceToFace(QVector3D p, const RectangleSkeleton* face)
{
    // The face is split along its diagonal A-C into triangles ABC and CDA; the smaller of the two
    // distances is the distance to the whole quadrilateral.
    const QVector3D first =
        MathHelper::closestPointOnTriangle(p, face->getCornerA(), face->getCornerB(), face->getCornerC());
    const QVector3D second =
        MathHelper::closestPointOnTriangle(p, face->getCornerC(), face->getCornerD(), face->getCornerA());
    return std::min(pointDistance(p, first), pointDistance(p, second));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and geometry

BoxSkeleton::BoxSkeleton()
    : Skeleton3D(QStringLiteral("BoxSkeleton"))
    , sizeX(0.1f)
    , sizeY(0.11f)
    , sizeZ(0.12f)
{
    // Builds the eight corners and the six faces, so the box has six faces from construction on.
    update();
}

BoxSkeleton::~BoxSkeleton()
{
    // The box owns its faces.
    qDeleteAll(faces);
}

void BoxSkeleton::update()
{
    const float hx = sizeX / 2.0f;
    const float hy = sizeY / 2.0f;
    const float hz = sizeZ / 2.0f;
    // Corners 0 to 3 form the -Y layer and 4 to 7 the +Y layer, each going (-x, -z), (+x, -z),
    // (+x, +z), (-x, +z); faceCorners indexes this order.
    const QVector3D localCorners[8] = {
        {-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz},
        {-hx, hy, -hz},  {hx, hy, -hz},  {hx, hy, hz},  {-hx, hy, hz},
    };
    corners.clear();
    for (const QVector3D& corner : localCorners)
        corners.append(position + rotation.rotatedVector(corner));
    // Faces are created once; later updates only hand them new corners through setCorners.
    if (faces.isEmpty()) {
        for (int k = 0; k < 6; ++k)
            faces.append(new RectangleSkeleton());
    }
    for (int k = 0; k < 6; ++k) {
        const int* c = faceCorners[k];
        // Example for +Y: A = corner 4, B = corner 5 and D = corner 7, so D - A runs along +z and
        // B - A along +x, and z x x = +y, which points outward.
        faces[k]->setCorners(corners[c[0]], corners[c[1]], corners[c[2]], corners[c[3]]);
    }
}

// ---------------------------------------------------------------------------------------------
// Closest face, point and corner

RectangleSkeleton* BoxSkeleton::getClosestFace(QVector3D p, int& k) const
{
    RectangleSkeleton* closest = nullptr;
    float best = FLT_MAX;
    k = 0;
    for (int index = 0; index < faces.size(); ++index) {
        const float d = distanceToFace(p, faces[index]);
        // Strict < keeps the lower-index face on ties, such as a point on an edge shared by two
        // faces; the result is null only when there are no faces.
        if (d < best) {
            best = d;
            closest = faces[index];
            k = index;
        }
    }
    return closest;
}

QVector3D BoxSkeleton::getClosestPoint(QVector3D p) const
{
    int k = 0;
    const RectangleSkeleton* face = getClosestFace(p, k);
    return face ? face->getClosestPoint(p) : position;
}

int BoxSkeleton::getClosestVertexIndex(QVector3D p) const
{
    int k = 0;
    const RectangleSkeleton* face = getClosestFace(p, k);
    if (!face)
        return -1;
    int farthest = 0;
    float best = pointDistance(p, face->getVertex(0));
    for (int corner = 1; corner < 4; ++corner) {
        const float d = pointDistance(p, face->getVertex(corner));
        // The best is replaced whenever d is not smaller, so j ends as the corner of the face with
        // the greatest distance, the later corner on ties; 4 k + j numbers it the way
        // getRelationPosition does.
        if (!(best > d)) {
            best = d;
            farthest = corner;
        }
    }
    return 4 * k + farthest;
}

// ---------------------------------------------------------------------------------------------
// Placement

QVector3D BoxSkeleton::getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint)
{
    // Distribution 0 gives a uniform point of the solid box, with the first draw scaling z and the
    // third scaling x; distance is not used, and the reported closest point is the centre.
    if (rule->getDistanceDistribution() == 0) {
        const float first = uniformSigned(randomEngine);
        const float second = uniformSigned(randomEngine);
        const float third = uniformSigned(randomEngine);
        const QVector3D local(third * sizeX * 0.5f, second * sizeY * 0.5f, first * sizeZ * 0.5f);
        closestPoint = position;
        return position + rotation.rotatedVector(local);
    }
    QVector3D local;
    const float sizes[3] = {sizeX, sizeY, sizeZ};
    for (int axis = 0; axis < 3; ++axis) {
        // u runs from 0 to 0.999 in steps of 0.001, so each coordinate spans from -size/2 to just
        // under size/2.
        const float u = float(RandomDraws::qrandUpToRandMax() % 1000) / 1000.0f;
        local[axis] = u * sizes[axis] - sizes[axis] / 2.0f;
    }
    const QVector3D sample = position + rotation.rotatedVector(local);
    closestPoint = getClosestPoint(sample);
    // For a sample inside the box, the direction runs from the sample towards the nearest face,
    // which is outward; the sample is first shifted by MathHelper::getRandomVector(0.001f).
    const QVector3D direction = (closestPoint - (sample + MathHelper::getRandomVector(0.001f))).normalized();
    const float sign = float(getNormalSideSign(rule->getNormalSide()));
    // Only the magnitude of distance is used; the rule's normal side alone chooses the sign.
    return closestPoint + direction * std::abs(distance) * sign;
}

// Next to the element: the point of the box nearest to the element (moved by the relation's
// translation), and from there the relation's distance out through the face it lies on.
bool BoxSkeleton::getRelativePosition(ModelingRule*, ModelingRuleRelation* relation, SceneRuleElement* element,
                                      QVector3D& result, QVector3D& closestPoint)
{
    if (!relation || !element)
        return false;
    const QVector3D target = element->getPosition() + relation->getTranslation().toVector3D();
    int k = 0;
    const RectangleSkeleton* face = getClosestFace(target, k);
    if (!face)
        return false;
    closestPoint = face->getClosestPoint(target);
    // The face's outward normal, normalised; the relation's distance is applied without jitter,
    // and the rule is not consulted.
    const QVector3D outward =
        QVector3D::crossProduct(face->getCornerD() - face->getCornerA(), face->getCornerB() - face->getCornerA())
            .normalized();
    result = closestPoint + outward * relation->getDistance();
    return true;
}

bool BoxSkeleton::getRandomInnerPosition(ModelingRule*, QVector3D& result)
{
    const float u1 = randUnitDraw();
    const float u2 = randUnitDraw();
    const float u3 = randUnitDraw();
    // Each axis gets u times the size minus half the size, so a draw of 0.5 on every axis gives
    // the centre.
    const QVector3D offset =
        QVector3D(u1 * sizeX, u2 * sizeY, u3 * sizeZ) - QVector3D(sizeX, sizeY, sizeZ) / 2.0f;
    result = position + rotation.rotatedVector(offset);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Relations, vertices and normals

ModelingRuleRelation* BoxSkeleton::computeRelation(QVector3D p, int)
{
    int k = 0;
    RectangleSkeleton* face = getClosestFace(p, k);
    if (!face)
        return nullptr;
    // The face is asked with corner 0, whatever vertexIndex the caller gave.
    ModelingRuleRelation* relation = face->computeRelation(p, 0);
    QVector4D params = relation->getParams();
    // w records the face index k, from 0 to 5; for example, a point nearest the +X face gets 2.
    params.setW(float(k));
    relation->setParams(params);
    return relation;
}

// Point index 4 k + j is corner j of face k, as the closest corner index and the normals count
// them: the relation is laid on that face's corner triangle, so the point lies on the box (at the
// relation's distance from it) wherever the box stands.
QVector3D BoxSkeleton::getRelationPosition(ModelingRuleRelation* relation, int vertexIndex)
{
    const int points = getPointsCount();
    if (!relation || points == 0)
        return position;
    // With 24 points, the index wraps both ways: -1 gives 23 (face 5, corner 3) and 25 gives 1
    // (face 0, corner 1).
    const int pointIndex = ((vertexIndex % points) + points) % points;
    return faces[pointIndex / 4]->getRelationPosition(relation, pointIndex % 4);
}

QVector3D BoxSkeleton::getVertex(int) const
{
    // Every index gives the origin; corner positions are reached only through the faces.
    return QVector3D(0.0f, 0.0f, 0.0f);
}

int BoxSkeleton::getVerticesCount() const
{
    return corners.size();
}

int BoxSkeleton::getPointsCount() const
{
    return 4 * faces.size();
}

QVector3D BoxSkeleton::getNormalAt(int index, const QVector4D& sphere, TriangleSkeleton*)
{
    // A sphere whose four components are all zero counts as none; otherwise xyz is the centre and
    // w the radius.
    if (!sphere.isNull()) {
        const QVector3D centre = sphere.toVector3D();
        QVector3D sum;
        int count = 0;
        for (const RectangleSkeleton* face : faces) {
            // Faces whose closest point lies strictly within the radius contribute; a sphere at a
            // box corner with any positive radius picks the three faces that meet there.
            if (pointDistance(centre, face->getClosestPoint(centre)) < sphere.w()) {
                sum += face->getNormal();
                ++count;
            }
        }
        // When no face is near, or the normals cancel, the sum is null and the index decides.
        if (!sum.isNull())
            return (sum / float(count)).normalized();
    }
    const int points = getPointsCount();
    if (points == 0)
        return getNormal();
    if (index >= points)
        index -= points;
    if (index < 0)
        index += points;
    // A second wrap keeps indices far outside the point range on a face.
    index = ((index % points) + points) % points;
    // With 24 points, index 30 becomes 6 (face 1, -Z) and -5 becomes 19 (face 4, -X).
    return faces[index / 4]->getNormal().normalized();
}

// ---------------------------------------------------------------------------------------------
// Parameters, marks and drawing

QVector4D BoxSkeleton::getParams() const
{
    return QVector4D(sizeX, sizeY, sizeZ, 0.0f);
}

void BoxSkeleton::setParams(QVector4D value)
{
    // w is ignored; update() rebuilds the corners and faces from the new sizes.
    sizeX = value.x();
    sizeY = value.y();
    sizeZ = value.z();
    update();
}

QStringList BoxSkeleton::getParamsNames() const
{
    return {QStringLiteral("Size X"), QStringLiteral("Size Y"), QStringLiteral("Size Z"), QStringLiteral("[not-used]")};
}

void BoxSkeleton::setSelected(bool value)
{
    selected = value;
    for (RectangleSkeleton* face : faces)
        face->setSelected(value);
}

void BoxSkeleton::renderLines(QVector<float>& lines, bool showNormals)
{
    for (RectangleSkeleton* face : faces) {
        // Each face is re-synced with the box's flag before drawing and is drawn under the box's
        // id, so every edge belongs to the box.
        face->setSelected(selected);
        face->renderFace(lines, showNormals, id);
    }
}
