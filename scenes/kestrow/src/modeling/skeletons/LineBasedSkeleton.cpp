// LineBasedSkeleton
//   - construction and segments
//   - placement through the segments
//   - walk along the chain
//   - normals and direction
//   - rule application and marks

#include "modeling/skeletons/LineBasedSkeleton.h"

#include "core/RandomDraws.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/LineSkeleton.h"

#include <algorithm>
#include <cmath>

namespace {
// nearestSegment uses a strict comparison against this value. A segment 1000 or more units from
// the point is never chosen, so the result is null when every segment is that far away.
const float nearestSearchStart = 1000.0f;
// Each relative placement advances the walk by this share of the relation's translation length.
// For example, a translation of (0.04, 0, 0) gives a step of 0.03.
const float walkStepFactor = 0.75f;
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and segments

LineBasedSkeleton::LineBasedSkeleton(QString typeName)
    : Skeleton(typeName)
    , currentSegment(-1)
    , walkAngle(0.0f)
    , walkedLength(0.0f)
    , lastPoint(0.0f, 0.0f, 0.0f)
    , totalLength(0.0f)
{
}

// The segments are owned by the chain and are freed with it.
LineBasedSkeleton::~LineBasedSkeleton()
{
    deleteSegments();
}

// Clearing after qDeleteAll leaves no dangling pointers in the list. A subclass that rebuilds its
// chain calls this before appending new segments.
void LineBasedSkeleton::deleteSegments()
{
    qDeleteAll(segments);
    segments.clear();
}

// The result is cached in totalLength by callers. It has to be refreshed whenever segments change,
// because the walk divides by the cached value.
float LineBasedSkeleton::computeTotalLength() const
{
    float sum = 0.0f;
    for (const LineSkeleton* segment : segments)
        sum += (segment->getEnd() - segment->getStart()).length();
    return sum;
}

// Ties keep the earlier segment, because only a strictly smaller distance replaces the best one.
LineSkeleton* LineBasedSkeleton::nearestSegment(QVector3D p) const
{
    LineSkeleton* nearest = nullptr;
    float best = nearestSearchStart;
    for (LineSkeleton* segment : segments) {
        const float distance = (p - segment->getClosestPoint(p)).length();
        if (distance < best) {
            best = distance;
            nearest = segment;
        }
    }
    return nearest;
}

// Worked example with segments of lengths 0.1 and 0.2 and fraction 0.5. Remaining starts at 0.15,
// drops to 0.05 after the first segment and to −0.15 after the second. The point is at 1 −
// 0.15/0.2 = 0.25 of the second segment, which is 0.05 past the joint. A fraction of exactly 1
// never makes remaining negative, so it also gives null. A negative fraction gives the first
// segment with a point extrapolated before its start.
LineSkeleton* LineBasedSkeleton::segmentAtFraction(float fraction, QVector3D& point) const
{
    // The point is zeroed first so that a null result always comes with the zero point.
    point = QVector3D(0.0f, 0.0f, 0.0f);
    float remaining = totalLength * fraction;
    for (LineSkeleton* segment : segments) {
        const float segmentLength = (segment->getEnd() - segment->getStart()).length();
        // A repeated chain point makes a segment of no length: it holds no fraction of the chain.
        if (segmentLength <= 0.0f)
            continue;
        remaining -= segmentLength;
        if (remaining < 0.0f) {
            QVector3D direction;
            point = segment->pointAt(1.0f - std::fabs(remaining) / segmentLength, direction);
            return segment;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Placement through the segments

QVector3D LineBasedSkeleton::getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint)
{
    // An empty chain reports the origin as both the position and the closest point.
    if (segments.isEmpty()) {
        closestPoint = QVector3D(0.0f, 0.0f, 0.0f);
        return closestPoint;
    }
    // One segment is picked by the draw modulo the segment count, without weighing by length, and
    // then does its own placement.
    return segments[RandomDraws::randUpToRandMax() % segments.size()]->getRandomPosition(distance, rule, closestPoint);
}

QVector3D LineBasedSkeleton::getClosestPoint(QVector3D p) const
{
    // Null means there are no segments or none is within the search distance. Both cases give the
    // origin.
    const LineSkeleton* segment = nearestSegment(p);
    return segment ? segment->getClosestPoint(p) : QVector3D(0.0f, 0.0f, 0.0f);
}

int LineBasedSkeleton::getClosestVertexIndex(QVector3D p) const
{
    const LineSkeleton* segment = nearestSegment(p);
    return segment ? segment->getClosestVertexIndex(p) : -1;
}

ModelingRuleRelation* LineBasedSkeleton::computeRelation(QVector3D p, int vertexIndex)
{
    // The nearest segment builds the record. Null comes back when no segment qualifies.
    LineSkeleton* segment = nearestSegment(p);
    return segment ? segment->computeRelation(p, vertexIndex) : nullptr;
}

QVector3D LineBasedSkeleton::getRelationPosition(ModelingRuleRelation* relation, int vertexIndex)
{
    // vertexIndex selects a segment, so the last joint index, equal to the segment count, also
    // lands here and gives the zero vector.
    if (vertexIndex < 0 || vertexIndex >= segments.size())
        return QVector3D(0.0f, 0.0f, 0.0f);
    return segments[vertexIndex]->getRelationPosition(relation, vertexIndex);
}

int LineBasedSkeleton::getVerticesCount() const
{
    return segments.size() + 1;
}

// ---------------------------------------------------------------------------------------------
// Walk along the chain

bool LineBasedSkeleton::getRelativePosition(ModelingRule*, ModelingRuleRelation* relation, SceneRuleElement*,
                                            QVector3D& position, QVector3D& closestPoint)
{
    // A chain of no length has no fraction to walk to.
    if (!(totalLength > 0.0f))
        return false;
    // Once walkedLength reaches totalLength this lookup gives null, and the run of placements
    // ends.
    QVector3D chainPoint;
    LineSkeleton* segment = segmentAtFraction(walkedLength / totalLength, chainPoint);
    if (!segment)
        return false;
    closestPoint = chainPoint;

    const float step = walkStepFactor * relation->getTranslation().toVector3D().length();
    // currentSegment records the segment of this placement for getDirection.
    currentSegment = segments.indexOf(segment);
    // The first segment uses its own axis. Later placements use the displacement from the previous
    // placement's chain point, so the frame follows the chain across joints.
    const QVector3D direction = currentSegment == 0 ? segment->getAxis() : chainPoint - lastPoint;
    // Local X is turned onto the direction and local Y is carried along with it, then twisted
    // about the direction by walkAngle. The result is perpendicular to the chain there.
    const QVector3D up = (QQuaternion::fromAxisAndAngle(direction, walkAngle)
                          * QQuaternion::rotationTo(QVector3D(1.0f, 0.0f, 0.0f), direction))
                             .rotatedVector(QVector3D(0.0f, 1.0f, 0.0f));
    const float distance = relation->getDistance();
    QVector3D candidate = chainPoint + up.normalized() * distance;

    float t = 0.0f;
    // t stays unclamped even though the returned point is clamped, so a candidate behind the
    // segment's start is detected below.
    chainPoint = segment->closestPointOnSegment(candidate, t, true);
    if (t < 0.0f) {
        // Before the segment's start the candidate faces a joint: measure from the chain around it.
        QVector3D ahead;
        QVector3D behind;
        // Averaging the chain points one step ahead and one step behind gives a centre between the
        // two segments. At the start of the chain the behind point is extrapolated before the
        // first segment.
        segmentAtFraction((walkedLength + step) / totalLength, ahead);
        segmentAtFraction((walkedLength - step) / totalLength, behind);
        chainPoint = (ahead + behind) * 0.5f;
    }
    closestPoint = chainPoint;
    // The position is pushed to exactly distance from the adjusted chain point, in the candidate's
    // direction. A distance of 0 leaves the position on the chain point.
    position = chainPoint + (candidate - chainPoint).normalized() * distance;

    walkedLength += step;
    QVector3D axis;
    float angle = 0.0f;
    // Only the angle of the relation's rotation is used; its axis is discarded, because the twist
    // is always about the chain direction.
    relation->getRotation().getAxisAndAngle(&axis, &angle);
    walkAngle += angle;
    lastPoint = chainPoint;
    // For example, 350 + 30 wraps to 20.
    if (walkAngle > 360.0f)
        walkAngle -= 360.0f;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Normals and direction

QVector3D LineBasedSkeleton::getNormalAt(int index, const QVector4D& sphere, TriangleSkeleton*)
{
    // Without segments the chain falls back to its own overall normal.
    if (segments.isEmpty())
        return getNormal();
    // The relative rules can walk one or two joints past the last one.
    const int joint = std::clamp(index, 0, static_cast<int>(segments.size()));
    if (joint == 0)
        return segments.first()->getNormal();
    if (joint == segments.size())
        return segments.last()->getNormal();

    const LineSkeleton* before = segments[joint - 1];
    const LineSkeleton* after = segments[joint];
    QVector4D reference = sphere;
    if (reference.w() == -1.0f)
        reference.setW(after->getParams().x());
    const QVector3D centre = reference.toVector3D();
    const float distanceBefore = (centre - before->getClosestPoint(centre)).length();
    const float distanceAfter = (centre - after->getClosestPoint(centre)).length();
    // When the centre is equally far from both segments, the two normals are averaged and
    // normalized.
    if (std::fabs(distanceBefore - distanceAfter) < 1e-5f)
        return ((after->getNormal() + before->getNormal()) * 0.5f).normalized();
    if (distanceBefore > 0.0f || distanceAfter > 0.0f) {
        const float sum = distanceBefore + distanceAfter;
        // Each normal is weighted by the centre's distance to its own segment. Distances of 0.03
        // before and 0.01 after give 0.75 of the before normal and 0.25 of the after normal. This
        // sum is not normalized.
        return before->getNormal() * distanceBefore / sum + after->getNormal() * distanceAfter / sum;
    }
    return after->getNormal();
}

QVector3D LineBasedSkeleton::getDirection(QVector3D p) const
{
    // This is the state before any walk, or after a walk that ran past the segments.
    if (currentSegment < 0 || currentSegment >= segments.size())
        return QVector3D(0.0f, 0.0f, 1.0f);
    const LineSkeleton* segment = segments[currentSegment];
    float t = 0.0f;
    segment->closestPointOnSegment(p, t, true);
    // Beyond 95% of the segment the two unit axes are summed and halved, which gives a vector
    // shorter than 1 at a bend. The last segment has no next axis and never blends.
    if (t > 0.95f && currentSegment + 1 < segments.size())
        return (segment->getAxis() + segments[currentSegment + 1]->getAxis()) * 0.5f;
    return segment->getAxis();
}

// ---------------------------------------------------------------------------------------------
// Rule application and marks

void LineBasedSkeleton::prepareRules()
{
    // The length is recomputed because segments may have changed since the last run. lastPoint is
    // left as it is: placements in the first segment use its axis, so the old value is not read
    // there.
    totalLength = computeTotalLength();
    walkedLength = 0.0f;
    walkAngle = 0.0f;
    currentSegment = 0;
}

void LineBasedSkeleton::setSelected(bool value)
{
    selected = value;
    // Selection is passed to every segment so their own drawing shows it.
    for (LineSkeleton* segment : segments)
        segment->setSelected(value);
}
