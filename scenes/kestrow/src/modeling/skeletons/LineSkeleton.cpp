// LineSkeleton
//   - construction and geometry
//   - closest points
//   - random placement
//   - relative placement
//   - relations
//   - vertices, frame and parameters
//   - drawing

#include "modeling/skeletons/LineSkeleton.h"

#include "core/MathHelper.h"
#include "core/RandomDraws.h"
#include "modeling/LayerGeometry.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/SceneRuleElement.h"

#include <cmath>

namespace {

// The start end is green and the end end red when selected, both are orange when visible and grey
// when hidden. Red, white and green also mark the normal and axis markers.
const QVector4D red(1.0f, 0.0f, 0.0f, 1.0f);
const QVector4D green(0.0f, 1.0f, 0.0f, 1.0f);
const QVector4D white(1.0f, 1.0f, 1.0f, 1.0f);
const QVector4D orange(1.0f, 0.5f, 0.0f, 1.0f);
const QVector4D hiddenGrey(0.5f, 0.5f, 0.5f, 1.0f);

// Whether a direction lies on the side of the normal that the rule's NormalSide asks for
// (0 the normal's side, 1 the opposite side, any other value either side).
bool isOnChosenSide(QVector3D direction, QVector3D normal, int normalSide)
{
    // A direction at right angles to the normal passes the test for both side 0 and side 1.
    const float along = QVector3D::dotProduct(direction, normal);
    if (normalSide == 0)
        return along >= 0.0f;
    if (normalSide == 1)
        return along <= 0.0f;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and geometry

LineSkeleton::LineSkeleton()
    : Skeleton(QStringLiteral("LineSkeleton"))
    , customNormal(0.0f, 0.0f, 0.0f)
    , length(0.1f)
    , startCapSharpness(0.0f)
    , endCapSharpness(0.0f)
    , startIndex(0)
    , endIndex(0)
{
    // The ends are derived from the pose and the default length of 0.1.
    update();
}

// The ends are set directly here. Any later update(), including the one inside setNormal, rebuilds
// them from position, rotation and length, so the rotation must carry local X along b − a for
// these ends to survive.
LineSkeleton::LineSkeleton(QVector3D a, QVector3D b)
    : LineSkeleton()
{
    start = a;
    end = b;
    length = (b - a).length();
    position = a + (b - a) * 0.5f;
}

void LineSkeleton::update()
{
    // The ends lie half a length either side of position along the rotated local X axis.
    start = position + rotation.rotatedVector(QVector3D(-length / 2.0f, 0.0f, 0.0f));
    end = position + rotation.rotatedVector(QVector3D(length / 2.0f, 0.0f, 0.0f));
}

void LineSkeleton::setNormal(QVector3D n)
{
    // A non-null vector overrides the rotated local normal in getNormal. The zero vector hands the
    // normal back to the rotation.
    customNormal = n;
    update();
}

void LineSkeleton::setEndPoints(QVector3D a, QVector3D b)
{
    // The rotation is rebuilt from the direction a→b and a half turn about the turned local
    // normal.
    const QVector3D direction = (b - a).normalized();
    const QQuaternion toX = QQuaternion::rotationTo(direction, QVector3D(1.0f, 0.0f, 0.0f));
    const QQuaternion fromX = toX.inverted();
    rotation = QQuaternion::fromAxisAndAngle(fromX.rotatedVector(getLocalNormal()), 180.0f) * fromX;
    // Position becomes the midpoint and length the distance between a and b, and update() then
    // rebuilds both ends from the new rotation.
    position = a + (b - a) * 0.5f;
    length = (a - b).length();
    update();
}

// ---------------------------------------------------------------------------------------------
// Closest points

QVector3D LineSkeleton::closestPointOnSegment(QVector3D p, float& t, bool clamp) const
{
    // With clamp set, only the returned point is held to the ends; t is left as computed, so
    // callers can still see how far outside [0, 1] p projects.
    t = MathHelper::computePositionOnLineSegment(p, start, end);
    if (clamp) {
        if (t < 0.0f)
            return start;
        if (t > 1.0f)
            return end;
    }
    return start + (end - start) * t;
}

QVector3D LineSkeleton::pointAt(float t, QVector3D& direction) const
{
    // The direction is the unnormalized end − start and t is not clamped, so values outside [0, 1]
    // extrapolate along the line.
    direction = end - start;
    return start + direction * t;
}

QVector3D LineSkeleton::getClosestPoint(QVector3D p) const
{
    float t = 0.0f;
    return closestPointOnSegment(p, t, true);
}

int LineSkeleton::getClosestVertexIndex(QVector3D p) const
{
    // A point equally far from both ends counts as nearest to the end, index 1.
    return (p - end).length() <= (p - start).length() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Random placement

QVector3D LineSkeleton::getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint)
{
    // Each zone has a third of the draws, whatever the segment's length.
    const int zone = RandomDraws::qrandUpToRandMax() % 3;
    // Zone 0 places beyond the start cap, zone 2 beyond the end cap, and zone 1 anywhere along the
    // middle.
    if (zone == 0) {
        closestPoint = start;
        return start + capDirection(rule, false) * distance;
    }
    if (zone == 2) {
        closestPoint = end;
        return end + capDirection(rule, true) * distance;
    }
    return middlePosition(distance, rule, closestPoint);
}

QVector3D LineSkeleton::capDirection(ModelingRule* rule, bool endCap) const
{
    const QVector3D axis = end - start;
    const QVector3D normal = getNormal();
    const int normalSide = rule->getNormalSide();
    // Beyond start means against the axis, beyond end along it; the side test applies to the
    // direction actually used, so end-cap children sit on the chosen side too.
    const float outward = endCap ? 1.0f : -1.0f;
    // Random unit directions are redrawn until one lies in the cap's half-space and on the chosen
    // normal side; the loop ends only when a draw meets both tests.
    QVector3D direction = MathHelper::getRandomVector(1.0f).normalized();
    while (outward * QVector3D::dotProduct(direction, axis) < 0.0f || !isOnChosenSide(direction, normal, normalSide))
        direction = MathHelper::getRandomVector(1.0f).normalized();
    return direction;
}

QVector3D LineSkeleton::middlePosition(float distance, ModelingRule* rule, QVector3D& closestPoint) const
{
    const QVector3D axis = end - start;
    const QVector3D normal = getNormal();
    const int normalSide = rule->getNormalSide();
    QVector3D r = MathHelper::getRandomVector(1.0f);
    // t is drawn over [0, 1], so the closest point can fall anywhere from start to end.
    const float t = MathHelper::getRandomFromInterval(0.0f, 1.0f, 10000);
    // The cross product with the axis makes the offset perpendicular to the segment. It is redrawn
    // only when a side is asked for and missed.
    QVector3D around = QVector3D::crossProduct(axis, r.normalized()).normalized();
    while ((normalSide == 0 || normalSide == 1) && !isOnChosenSide(around, normal, normalSide)) {
        r = MathHelper::getRandomVector(1.0f);
        around = QVector3D::crossProduct(axis, r.normalized()).normalized();
    }
    // The returned position is distance away from its axis point, at right angles to the segment.
    closestPoint = start + axis * t;
    return closestPoint + around * distance;
}

// ---------------------------------------------------------------------------------------------
// Relative placement

bool LineSkeleton::getRelativePosition(ModelingRule*, ModelingRuleRelation* relation, SceneRuleElement* element,
                                       QVector3D& result, QVector3D& closestPoint)
{
    const QVector3D elementPosition = element->getPosition();
    const float radius = element->getBoundingSphere().w();
    const QQuaternion turn = relation->getNormalRotation();
    float distance = relation->getDistance();

    float t = 0.0f;
    // Unclamped, t shows how far beyond either end the element lies.
    QVector3D centre = closestPointOnSegment(elementPosition, t, false);
    // Beyond an end the cap sharpness decides how far the placement may follow the line: 0 pulls
    // it back onto the end, 1 keeps it on the extended line.
    if (t < 0.0f) {
        // Example with length 0.1, t −0.5 and start sharpness 0.5: over is 0.5 · 0.1 · 0.5 =
        // 0.025, so the placement distance drops by 0.025.
        const float over = std::fabs(t) * length * startCapSharpness;
        distance -= over;
        centre = centre - getAxis() * length * over;
        centre = MathHelper::lerp(start, centre, startCapSharpness);
    } else if (t > 1.0f) {
        const float over = (t - 1.0f) * length * endCapSharpness;
        distance -= over;
        centre = centre + getAxis() * length * over;
        centre = MathHelper::lerp(end, centre, endCapSharpness);
    }
    closestPoint = centre;

    // When half the element's radius exceeds the distance, elements too far past an end are
    // refused. Example: distance 0.02 and length 0.1 give a reach of 0.2, so t must lie within
    // [−0.2, 1.2].
    if (radius * 0.5f > distance) {
        const float reach = distance / length;
        if (t > 1.0f + reach || t < -reach)
            return false;
    }

    // The local normal is first turned back by the relation's normal rotation, then carried onto
    // the direction from the centre to the element.
    const QQuaternion towardsElement = QQuaternion::rotationTo(getLocalNormal(), elementPosition - centre);
    const QVector3D v = towardsElement.rotatedVector(turn.inverted().rotatedVector(getLocalNormal()));
    const QVector3D candidate = centre + v * distance;
    // A candidate inside the element's bounding sphere is refused. closestPoint has already been
    // written, but result is left untouched.
    if (radius > (candidate - elementPosition).length())
        return false;
    result = candidate;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Relations

ModelingRuleRelation* LineSkeleton::computeRelation(QVector3D p, int vertexIndex)
{
    float t = 0.0f;
    const QVector3D centre = closestPointOnSegment(p, t, true);
    // From vertex 1, t is measured from the end, so the same stored t means the same end-relative
    // place.
    if (vertexIndex == 1)
        t = 1.0f - t;
    // Each call returns a new record; the distance is taken from the clamped point on the segment.
    auto* relation = new ModelingRuleRelation();
    relation->setDistance((centre - p).length());
    relation->setParams(QVector4D(t, 0.0f, 0.0f, 0.0f));
    // The turn from the normal to the point, in the segment's own frame.
    relation->setRotation(rotation.inverted() * QQuaternion::rotationTo(getNormal(), p - centre));
    return relation;
}

QVector3D LineSkeleton::getRelationPosition(ModelingRuleRelation* relation, int vertexIndex)
{
    const QVector3D from = vertexIndex == 0 ? start : end;
    const QVector3D to = vertexIndex == 0 ? end : start;
    // The rotation is not read here: the point goes t of the way from the chosen end and then
    // distance along the normal. A point recorded by computeRelation therefore comes back only
    // when it lay along a unit normal from the axis.
    return from + (to - from) * relation->getParams().x() + getNormal() * relation->getDistance();
}

// ---------------------------------------------------------------------------------------------
// Vertices, frame and parameters

QVector3D LineSkeleton::getVertex(int index) const
{
    // Odd indices give the end and all others the start; in C++ −1 % 2 is −1, so index −1 gives
    // the start.
    return index % 2 == 1 ? end : start;
}

int LineSkeleton::getVerticesCount() const
{
    return 2;
}

QVector3D LineSkeleton::getNormal() const
{
    if (!customNormal.isNull())
        return customNormal;
    return rotation.rotatedVector(getLocalNormal());
}

QVector3D LineSkeleton::getLocalNormal() const
{
    return QVector3D(0.0f, 1.0f, 0.0f);
}

QVector3D LineSkeleton::getDirection(QVector3D p) const
{
    // This is the unnormalized offset from the nearest point on the segment, and it is zero for
    // points on the segment.
    return p - getClosestPoint(p);
}

QVector3D LineSkeleton::getAxis() const
{
    // A segment whose start equals its end has a zero axis.
    return (end - start).normalized();
}

QVector4D LineSkeleton::getParams() const
{
    // x holds the length, y the start cap sharpness and z the end cap sharpness; w is always 0.
    return QVector4D(length, startCapSharpness, endCapSharpness, 0.0f);
}

void LineSkeleton::setParams(QVector4D value)
{
    // w is ignored, and the ends are rebuilt from the new length.
    length = value.x();
    startCapSharpness = value.y();
    endCapSharpness = value.z();
    update();
}

QStringList LineSkeleton::getParamsNames() const
{
    return {QStringLiteral("Length"), QStringLiteral("Start Cap Sharpness"), QStringLiteral("End Cap Sharpness"),
            QStringLiteral("[not-used]")};
}

// ---------------------------------------------------------------------------------------------
// Drawing

void LineSkeleton::renderLines(QVector<float>& lines, bool showNormals)
{
    const QVector4D startColour = selected ? green : (visible ? orange : hiddenGrey);
    const QVector4D endColour = selected ? red : (visible ? orange : hiddenGrey);
    // The end points carry the segment's id, while the markers below pass −1.
    addLayerVertex(lines, start, startColour, id, 2.0f, 10.0f);
    addLayerVertex(lines, end, endColour, id, 2.0f, 10.0f);

    if (visible && showNormals) {
        // Two marker pairs start at position: one runs 0.01 along the unit normal and one runs
        // 0.01 along the unit axis. They are drawn only for visible segments.
        addLayerVertex(lines, position, red, -1, 2.0f, 10.0f);
        addLayerVertex(lines, position + 0.01f * getNormal().normalized(), white, -1, 2.0f, 10.0f);
        addLayerVertex(lines, position, green, -1, 2.0f, 10.0f);
        addLayerVertex(lines, position + 0.01f * getAxis().normalized(), white, -1, 2.0f, 10.0f);
    }
}
