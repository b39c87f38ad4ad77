// PointSkeleton
//   - construction
//   - random and relative placement
//   - relations and vertices
//   - drawing

#include "modeling/skeletons/PointSkeleton.h"

#include "core/MathHelper.h"
#include "core/RandomDraws.h"
#include "modeling/LayerGeometry.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/SceneRuleElement.h"

#include <algorithm>
#include <cmath>

namespace {
// Floor for the shell's spread, so a relation with zero deviation still scatters the lengths a
// little. With distance 0.05, lengths stay within 0.05 ± 5e-5.
const float minimumSpread = 5e-5f;
// Size passed to addCross for the point's marker in every drawing state.
const float crossSize = 0.001f;
// The most candidates getRelativePosition tries before it settles for the last one.
const int relativeTurnAttempts = 10;
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

PointSkeleton::PointSkeleton()
    : Skeleton(QStringLiteral("PointSkeleton"))
    , params(0.01f, 0.0f, 0.0f, 0.0f)
{
}

// ---------------------------------------------------------------------------------------------
// Random and relative placement

QVector3D PointSkeleton::getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint)
{
    // Every placement reports the point itself as the nearest point, whichever branch draws the
    // position.
    closestPoint = position;
    int side = rule->getNormalSide();
    // Side 2 picks the normal's side or the opposite side at random, each about half the time.
    if (side == 2)
        side = RandomDraws::randUpToRandMax() % 2;
    // Distribution 0 ignores both the distance argument and the side. The shell radius comes from
    // the rule's first relation, and directions cover the whole sphere.
    if (rule->getDistanceDistribution() == 0)
        return uniformShellPosition(rule);
    return sphereSidePosition(distance, side);
}

QVector3D PointSkeleton::uniformShellPosition(ModelingRule* rule)
{
    // A rule without relations keeps the rules engine's fallback distance.
    const QList<ModelingRuleRelation*> relations = rule->getRelations();
    // Example: with no relations the radius is 0.05 and the deviation 0, so the spread falls to
    // the 5e-5 floor.
    const float distance = relations.isEmpty() ? 0.05f : relations.first()->getDistance();
    const float deviation = relations.isEmpty() ? 0.0f : relations.first()->getStandardDeviation();
    const float spread = std::max(minimumSpread, deviation);
    const QVector3D direction = uniformDirection();
    // The signed draw comes from the same range as the cube coordinates, so lengths stay within
    // distance ± spread.
    const float length = distance + uniformSigned(randomEngine) * spread;
    return position + direction * length;
}

// A direction drawn uniformly over the sphere, whatever the point's position: a point of the unit
// ball (drawn in its cube, the corners rejected) seen from the ball's centre.
QVector3D PointSkeleton::uniformDirection()
{
    while (true) {
        const float first = uniformSigned(randomEngine);
        const float second = uniformSigned(randomEngine);
        const float third = uniformSigned(randomEngine);
        const QVector3D inCube(third, second, first);
        const float lengthSquared = inCube.lengthSquared();
        // Near-zero vectors are dropped because they cannot be normalised reliably. Vectors
        // outside the ball are dropped because the cube's corners would crowd directions toward
        // its diagonals. About half the draws pass, since the ball fills π/6 of the cube.
        if (lengthSquared > 1e-6f && lengthSquared <= 1.0f)
            return inCube.normalized();
    }
}

QVector3D PointSkeleton::sphereSidePosition(float distance, int side) const
{
    const QVector3D normal = getNormal();
    // Rejection sampling: v is redrawn until it falls on the wanted side. A vector exactly
    // perpendicular to the normal passes either test.
    QVector3D v = MathHelper::getRandomVector(1.0f);
    if (side == 0) {
        while (QVector3D::dotProduct(v, normal) < 0.0f)
            v = MathHelper::getRandomVector(1.0f);
    } else if (side == 1) {
        while (QVector3D::dotProduct(v, normal) > 0.0f)
            v = MathHelper::getRandomVector(1.0f);
    }
    // Normalising puts the result exactly distance from the point, whatever length getRandomVector
    // returns.
    return position + v.normalized() * distance;
}

bool PointSkeleton::getRelativePosition(ModelingRule*, ModelingRuleRelation* relation, SceneRuleElement* element,
                                        QVector3D& result, QVector3D& closestPoint)
{
    const QVector3D elementPosition = element->getPosition();
    const float radius = element->getBoundingSphere().w();
    const float distance = relation->getDistance();
    // turn starts as the relation's normal rotation and may be widened after each failed attempt.
    QQuaternion turn = relation->getNormalRotation();
    closestPoint = position;

    QVector3D candidate;
    for (int attempt = 0; attempt < relativeTurnAttempts; ++attempt) {
        // Aligns the local normal with the direction to the neighbour, so an identity turn would
        // aim the candidate straight at it. turn first tilts the normal away from that line.
        const QQuaternion towardsElement = QQuaternion::rotationTo(getLocalNormal(), elementPosition - position);
        const QVector3D v = towardsElement.rotatedVector(turn.rotatedVector(getLocalNormal()));
        candidate = position + v * distance;
        const float gap = candidate.distanceToPoint(elementPosition);
        // A candidate is accepted once it clears 1.2 times the neighbour's bounding radius. A zero
        // radius accepts the first candidate.
        if (gap > 1.2f * radius || radius == 0.0f)
            break;
        // Widen the turn so the next candidate lands further from the element. A candidate right on
        // the element's centre gives no finite factor: keep the turn rather than spread a NaN.
        const float factor = (1.2f * radius / gap) * 1.01f;
        if (!std::isfinite(factor))
            continue;
        // Example: radius 0.01 and gap 0.006 give a factor of (0.012 / 0.006) × 1.01 = 2.02.
        // Because gap ≤ 1.2 radius on this path, the factor is at least 1.01, so scaling the
        // vector part and renormalising widens the turn.
        turn = QQuaternion(turn.scalar(), turn.vector() * factor).normalized();
    }
    // When every attempt fails, the last candidate is returned anyway, so the method reports
    // success in every case.
    result = candidate;
    return true;
}

QVector3D PointSkeleton::getClosestPoint(QVector3D) const
{
    return position;
}

// ---------------------------------------------------------------------------------------------
// Relations and vertices

int PointSkeleton::getClosestVertexIndex(QVector3D) const
{
    // A point has no corner a relation could attach to, so every query gets -1.
    return -1;
}

ModelingRuleRelation* PointSkeleton::computeRelation(QVector3D p, int)
{
    // The caller takes ownership of the new relation.
    auto* relation = new ModelingRuleRelation();
    relation->setDistance((p - position).length());
    // The rotation carries the current normal onto the unit direction to p, and the offset's
    // length is stored beside it.
    relation->setRotation(QQuaternion::rotationTo(getNormal(), (p - position).normalized()).normalized());
    return relation;
}

QVector3D PointSkeleton::getRelationPosition(ModelingRuleRelation* relation, int)
{
    return position + relation->getRotation().rotatedVector(QVector3D(0.0f, 1.0f, 0.0f)) * relation->getDistance();
}

QVector3D PointSkeleton::getVertex(int) const
{
    return position;
}

int PointSkeleton::getVerticesCount() const
{
    // The single vertex is the point itself, which getVertex returns for any index.
    return 1;
}

QVector3D PointSkeleton::getDirection(QVector3D p) const
{
    return p - position;
}

QVector4D PointSkeleton::getParams() const
{
    return params;
}

void PointSkeleton::setParams(QVector4D value)
{
    params = value;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void PointSkeleton::renderLines(QVector<float>& lines, bool showNormals)
{
    // A selected point is drawn with id -1 and addCross's default colour. Otherwise it is orange
    // when visible or grey when hidden, tagged with the skeleton's id.
    if (selected)
        addCross(lines, position, crossSize, -1);
    else if (visible)
        addCross(lines, position, QVector4D(1.0f, 0.5f, 0.0f, 1.0f), crossSize, id);
    else
        addCross(lines, position, QVector4D(0.5f, 0.5f, 0.5f, 1.0f), crossSize, id);

    if (showNormals) {
        // Normal marker: a segment from the point (red end) to 0.01 along the unit normal (white
        // end).
        addLayerVertex(lines, position, QVector4D(1.0f, 0.0f, 0.0f, 1.0f), -1, 2.0f, 10.0f);
        addLayerVertex(lines, position + 0.01f * getNormal().normalized(), QVector4D(1.0f, 1.0f, 1.0f, 1.0f), -1, 2.0f,
                       10.0f);
    }
}
