// TriangleSkeleton
//   - construction and geometry
//   - closest points and corners
//   - placement
//   - relations and vertices
//   - parameters
//   - drawing

#include "modeling/skeletons/TriangleSkeleton.h"

#include "core/MathHelper.h"
#include "modeling/LayerGeometry.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/PlacementSampling.h"
#include "modeling/SceneRuleElement.h"

#include <vector>

namespace {

// Corner colours of a selected face (red, green and blue for A, B and C), the plain edge colour
// (orange) and the white end of the probability tint.
const QVector4D red(1.0f, 0.0f, 0.0f, 1.0f);
const QVector4D green(0.0f, 1.0f, 0.0f, 1.0f);
const QVector4D blue(0.0f, 0.0f, 1.0f, 1.0f);
const QVector4D white(1.0f, 1.0f, 1.0f, 1.0f);
const QVector4D orange(1.0f, 0.5f, 0.0f, 1.0f);
// Caps the rejection loop in getRandomPoint; when every draw fails, the last s and t are used as
// drawn.
const int randomPointAttempts = 101;

float pointDistance(QVector3D a, QVector3D b)
{
    return MathHelper::distance(QVector4D(a, 0.0f), QVector4D(b, 0.0f));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and geometry

TriangleSkeleton::TriangleSkeleton()
    : Skeleton(QStringLiteral("TriangleSkeleton"))
    , indexA(-1)
    , indexB(-1)
    , indexC(-1)
    , probability(0.0f)
    , radius(0.05f)
{
    // Places the equilateral corners around the default pose; the bounding box stays at its zero
    // default until setVertices or computeBoundingBox runs.
    update();
}

TriangleSkeleton::TriangleSkeleton(QVector3D a, QVector3D b, QVector3D c)
    : TriangleSkeleton()
{
    // Replaces the corners that update() just placed and refreshes the bounding box; a later
    // update(), from a pose setter or from setParams, puts the equilateral corners back.
    setVertices(a, b, c);
}

void TriangleSkeleton::update()
{
    const QVector3D v(radius, 0.0f, 0.0f);
    // Each corner is (radius, 0, 0) turned about Y by 0, 120 or 240 degrees, then by the pose
    // rotation, then moved to the position. With radius 0.05 and the default pose this gives A =
    // (0.05, 0, 0), B = (-0.025, 0, -0.043) and C = (-0.025, 0, 0.043), and (B - A) x (C - A)
    // points along +Y.
    cornerA = position + rotation.rotatedVector(QQuaternion::fromEulerAngles(0.0f, 0.0f, 0.0f).rotatedVector(v));
    cornerB = position + rotation.rotatedVector(QQuaternion::fromEulerAngles(0.0f, 120.0f, 0.0f).rotatedVector(v));
    cornerC = position + rotation.rotatedVector(QQuaternion::fromEulerAngles(0.0f, 240.0f, 0.0f).rotatedVector(v));
}

void TriangleSkeleton::setVertices(QVector3D a, QVector3D b, QVector3D c)
{
    cornerA = a;
    cornerB = b;
    cornerC = c;
    computeBoundingBox();
}

void TriangleSkeleton::setIndices(int a, int b, int c)
{
    indexA = a;
    indexB = b;
    indexC = c;
}

void TriangleSkeleton::computeBoundingBox()
{
    const std::vector<QVector4D> points = {QVector4D(cornerA, 0.0f), QVector4D(cornerB, 0.0f),
                                           QVector4D(cornerC, 0.0f)};
    MathHelper::computeBoundingBox(points, boundingBoxMin, boundingBoxMax, -1, -1);
}

bool TriangleSkeleton::contains(QVector3D p) const
{
    // Only an axis-aligned box test: a point off the face but inside its box counts as contained.
    for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < boundingBoxMin[axis] || p[axis] > boundingBoxMax[axis])
            return false;
    }
    return true;
}

float TriangleSkeleton::getArea() const
{
    return 0.5f * QVector3D::crossProduct(cornerB - cornerA, cornerC - cornerA).length();
}

QVector3D TriangleSkeleton::getCenter() const
{
    return (cornerA + cornerB + cornerC) / 3.0f;
}

// ---------------------------------------------------------------------------------------------
// Closest points and corners

QVector3D TriangleSkeleton::getClosestPoint(QVector3D p) const
{
    return MathHelper::closestPointOnTriangle(p, cornerA, cornerB, cornerC);
}

int TriangleSkeleton::getClosestVertexIndex(QVector3D p) const
{
    const float dA = pointDistance(p, cornerA);
    const float dB = pointDistance(p, cornerB);
    const float dC = pointDistance(p, cornerC);
    // Ties go to the later corner. For example, dA = dB = 1 and dC = 2 fail dB > dA and give 1; dA
    // = dC with dB larger gives 2.
    if (dB > dA)
        return dC > dA ? 0 : 2;
    return dC > dB ? 1 : 2;
}

// ---------------------------------------------------------------------------------------------
// Placement

QVector3D TriangleSkeleton::getRandomPoint(float& s, float& t)
{
    for (int attempt = 0; attempt < randomPointAttempts; ++attempt) {
        s = uniformUnit(randomEngine);
        t = uniformUnit(randomEngine);
        // Rejection sampling: a pair drawn from the unit square is kept only when s + t <= 1, the
        // half that maps onto the triangle, which keeps the point uniform over the face.
        if (s + t <= 1.0f)
            break;
    }
    // C gets the remaining weight 1 - s - t: s = 0.2 and t = 0.3 give 0.2 A + 0.3 B + 0.5 C.
    return cornerC + s * (cornerA - cornerC) + t * (cornerB - cornerC);
}

QVector3D TriangleSkeleton::getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint)
{
    float s = 0.0f;
    float t = 0.0f;
    const QVector3D point = getRandomPoint(s, t);
    closestPoint = point;
    const float sign = float(getNormalSideSign(rule->getNormalSide()));
    return point + getNormal().normalized() * sign * distance;
}

float TriangleSkeleton::jitteredDistance(const ModelingRuleRelation* relation, std::normal_distribution<float>& noise,
                                         std::mt19937& engine)
{
    const float distance = relation->getDistance();
    const float deviation = relation->getStandardDeviation();
    // No draw is taken here, so the engine does not advance.
    if (deviation <= 0.0f)
        return distance;
    const float x = noise(engine);
    // The draw is folded about 1. With distance 1 and deviation 0.1, x = 0.5 gives 0.95, x = 1.5
    // gives 1.05, and x = 0 or x = 2 gives exactly 1.
    return x < 1.0f ? distance - x * deviation : distance + (2.0f - x) * deviation;
}

bool TriangleSkeleton::getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation,
                                           SceneRuleElement* element, QVector3D& position, QVector3D& closestPoint)
{
    // Mean 1 and standard deviation 1, the draw that jitteredDistance folds; being
    // function-static, one object serves every triangle.
    static std::normal_distribution<float> jitterNoise(1.0f, 1.0f);
    const QVector3D target = element->getPosition() + relation->getTranslation().toVector3D();
    const float distance = jitteredDistance(relation, jitterNoise, randomEngine);
    QVector3D normal = getNormal();
    // A normal side of 1 flips the normal; every other value keeps it.
    if (rule->getNormalSide() == 1)
        normal = -normal;
    closestPoint = getClosestPoint(target);
    position = closestPoint + normal.normalized() * distance;
    // The point is not checked against the face, so this kind always reports success.
    return true;
}

// ---------------------------------------------------------------------------------------------
// Relations and vertices

ModelingRuleRelation* TriangleSkeleton::computeRelation(QVector3D p, int vertexIndex)
{
    // The triangle is (vertexIndex - 1, vertexIndex, vertexIndex + 1), taken through getVertex's
    // wrapping. Index 0 uses C, A, B, a cyclic turn of A, B, C, so getRelationPosition's normal
    // agrees with getNormal.
    return computeTriangleRelation(p, vertexIndex - 1, vertexIndex, vertexIndex + 1);
}

QVector3D TriangleSkeleton::getRelationPosition(ModelingRuleRelation* relation, int vertexIndex)
{
    return getTrianglePosition(relation, vertexIndex - 1, vertexIndex, vertexIndex + 1);
}

QVector3D TriangleSkeleton::getVertex(int index) const
{
    // C++ % keeps the sign, so -1 % 3 is -1 and adding 3 gives 2 (corner C), while -3 gives 3,
    // which the switch maps to A.
    if (index < 0)
        index = index % 3 + 3;
    switch (index % 3) {
    case 1:
        return cornerB;
    case 2:
        return cornerC;
    default:
        return cornerA;
    }
}

int TriangleSkeleton::getVerticesCount() const
{
    return 3;
}

QVector3D TriangleSkeleton::getNormal() const
{
    return QVector3D::crossProduct(cornerB - cornerA, cornerC - cornerA).normalized();
}

QVector3D TriangleSkeleton::getLocalNormal() const
{
    return QVector3D(0.0f, 1.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Parameters

QVector4D TriangleSkeleton::getParams() const
{
    return QVector4D(radius, 0.0f, 0.0f, 0.0f);
}

void TriangleSkeleton::setParams(QVector4D value)
{
    radius = value.x();
    // Rebuilds the equilateral corners, dropping any corners set by setVertices.
    update();
}

QStringList TriangleSkeleton::getParamsNames() const
{
    return {QStringLiteral("Radius"), QStringLiteral("[not-used]"), QStringLiteral("[not-used]"),
            QStringLiteral("[not-used]")};
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TriangleSkeleton::renderLines(QVector<float>& lines, bool showNormals)
{
    renderFace(lines, showNormals, id);
}

void TriangleSkeleton::renderTriangles(QVector<float>& triangles, float weight)
{
    fillFace(triangles, weight, id);
}

void TriangleSkeleton::renderFace(QVector<float>& lines, bool showNormals, int drawId) const
{
    const QVector3D corners[3] = {cornerA, cornerB, cornerC};
    const QVector4D cornerColours[3] = {red, green, blue};
    QVector4D plainColour = orange;
    if (probability > 0.0f)
        plainColour = interpolateColor(white, red, probability);
    // Two vertices per edge, six per face, form a line list; when the face is selected, each edge
    // runs between the colours of its two corners.
    for (int edge = 0; edge < 3; ++edge) {
        const int next = (edge + 1) % 3;
        addLayerVertex(lines, corners[edge], selected ? cornerColours[edge] : plainColour, drawId, 2.0f, 10.0f);
        addLayerVertex(lines, corners[next], selected ? cornerColours[next] : plainColour, drawId, 2.0f, 10.0f);
    }
    if (selected && showNormals) {
        const QVector3D centre = getCenter();
        addLayerVertex(lines, centre, red, drawId, 2.0f, 10.0f);
        // getNormal is unit length, so the marker is 0.01 long.
        addLayerVertex(lines, centre + 0.01f * getNormal(), white, drawId, 2.0f, 10.0f);
    }
}

void TriangleSkeleton::fillFace(QVector<float>& triangles, float weight, int drawId) const
{
    // A weight of 0 gives white and a weight of 1 gives red.
    const QVector4D colour(1.0f, 1.0f - weight, 1.0f - weight, 1.0f);
    const QVector4D normal(getNormal(), 1.0f);
    for (const QVector3D& corner : {cornerA, cornerB, cornerC})
        addLayerVertex(triangles, corner, colour, normal, drawId, 2.0f, 10.0f);
}
