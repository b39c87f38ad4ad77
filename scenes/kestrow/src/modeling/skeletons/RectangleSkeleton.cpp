// RectangleSkeleton
//   - construction and geometry
//   - closest points
//   - random and relative placement
//   - relations and vertices
//   - parameters
//   - drawing

#include "modeling/skeletons/RectangleSkeleton.h"

#include "core/MathHelper.h"
#include "core/RandomDraws.h"
#include "modeling/LayerGeometry.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/PlacementSampling.h"
#include "modeling/SceneRuleElement.h"

#include <cmath>

namespace {

// Corner colours for A to D when selected. Orange is the edge colour when unselected, and white
// marks the tip of the normal.
const QVector4D red(1.0f, 0.0f, 0.0f, 1.0f);
const QVector4D green(0.0f, 1.0f, 0.0f, 1.0f);
const QVector4D blue(0.0f, 0.0f, 1.0f, 1.0f);
const QVector4D yellow(1.0f, 1.0f, 0.0f, 1.0f);
const QVector4D white(1.0f, 1.0f, 1.0f, 1.0f);
const QVector4D orange(1.0f, 0.5f, 0.0f, 1.0f);
// Projections farther than this from both triangles lie outside the face.
const float insideTolerance = 8e-6f;
// Two triangles under a point give its height above the face, equal but for rounding.
constexpr float sameDistanceRatio = 1.0f - 1e-5f;

float pointDistance(QVector3D a, QVector3D b)
{
    return MathHelper::distance(QVector4D(a, 0.0f), QVector4D(b, 0.0f));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and geometry

RectangleSkeleton::RectangleSkeleton()
    : Skeleton(QStringLiteral("RectangleSkeleton"))
    , sizeX(0.02f)
    , sizeY(0.02f)
    , shear(0.0f)
{
    // The default face is 0.02 × 0.02 with no shear, centred on the position, so its corners sit
    // at ±0.01 in local X and Z.
    update();
}

RectangleSkeleton::RectangleSkeleton(QVector3D a, QVector3D b, QVector3D c, QVector3D d)
    : RectangleSkeleton()
{
    // The given corners replace the computed ones until the next update() rebuilds them from pose
    // and size.
    setCorners(a, b, c, d);
}

void RectangleSkeleton::setCorners(QVector3D a, QVector3D b, QVector3D c, QVector3D d)
{
    cornerA = a;
    cornerB = b;
    cornerC = c;
    cornerD = d;
}

void RectangleSkeleton::update()
{
    const float hx = sizeX / 2.0f;
    const float hz = sizeY / 2.0f;
    // Shear slides edge A-B along local Z while C-D stays put, giving a parallelogram. Example:
    // sizes 0.02, shear 0.005 and identity pose give A = (-0.01, 0, 0.015), B = (-0.01, 0,
    // -0.005), C = (0.01, 0, -0.01) and D = (0.01, 0, 0.01).
    cornerA = position + rotation.rotatedVector(QVector3D(-hx, 0.0f, hz + shear));
    cornerB = position + rotation.rotatedVector(QVector3D(-hx, 0.0f, -hz + shear));
    cornerC = position + rotation.rotatedVector(QVector3D(hx, 0.0f, -hz));
    cornerD = position + rotation.rotatedVector(QVector3D(hx, 0.0f, hz));
}

// ---------------------------------------------------------------------------------------------
// Closest points

QVector3D RectangleSkeleton::getClosestPoint(QVector3D p) const
{
    // Triangles ABC and CDA cover the quad, split along the A-C diagonal. On a tie the second
    // triangle's point wins.
    const QVector3D first = MathHelper::closestPointOnTriangle(p, cornerA, cornerB, cornerC);
    const QVector3D second = MathHelper::closestPointOnTriangle(p, cornerC, cornerD, cornerA);
    return pointDistance(p, first) < pointDistance(p, second) ? first : second;
}

int RectangleSkeleton::getClosestVertexIndex(QVector3D p) const
{
    int closest = 0;
    float best = pointDistance(p, cornerA);
    for (int corner = 1; corner < 4; ++corner) {
        const float d = pointDistance(p, getVertex(corner));
        // The not-greater test moves a tie to the later corner: a point equidistant from A and C
        // gives 2.
        if (!(d > best)) {
            best = d;
            closest = corner;
        }
    }
    return closest;
}

// ---------------------------------------------------------------------------------------------
// Random and relative placement

QVector3D RectangleSkeleton::getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint)
{
    // u and v step by 0.001 over [0, 0.999].
    const float u = float(RandomDraws::randUpToRandMax() % 1000) / 1000.0f;
    const float v = float(RandomDraws::randUpToRandMax() % 1000) / 1000.0f;
    // Spans the parallelogram on edges A-B and A-D. This is the whole face when update() built it,
    // since there A + (B - A) + (D - A) = C.
    closestPoint = cornerA + u * (cornerB - cornerA) + v * (cornerD - cornerA);
    const float sign = float(getNormalSideSign(rule->getNormalSide()));
    // The normal is normalised because getNormal's length is the face area. The rule's side sign
    // picks which side of the face.
    return closestPoint + getNormal().normalized() * sign * distance;
}

bool RectangleSkeleton::getRelativePosition(ModelingRule*, ModelingRuleRelation* relation, SceneRuleElement* element,
                                            QVector3D& position, QVector3D& closestPoint)
{
    const QVector3D normal = getNormal();
    // The relation's translation shifts the neighbour's position before it is dropped onto the
    // face's plane.
    const QVector3D target = element->getPosition() + relation->getTranslation().toVector3D();
    const QVector3D projected = MathHelper::closestPointOnPlane(target, cornerA, normal);
    closestPoint = projected;
    const float toFirst =
        pointDistance(projected, MathHelper::closestPointOnTriangle(projected, cornerA, cornerB, cornerC));
    const float toSecond =
        pointDistance(projected, MathHelper::closestPointOnTriangle(projected, cornerC, cornerD, cornerA));
    // A projection outside both triangles, beyond the tolerance, fails the placement. The position
    // out-parameter is left unchanged, though closestPoint is already set.
    if (toFirst > insideTolerance && toSecond > insideTolerance)
        return false;
    // Writes the out-parameter, which shadows the skeleton's position member. The point goes
    // opposite the normal by the relation's distance.
    position = projected - normal.normalized() * relation->getDistance();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Relations and vertices

// The relation is laid on the corner triangle under the point, so that the placer puts the point
// back where it was: the two diagonals cut the face into quarters, and each quarter lies under two
// of the four corner triangles. Comparing signed distances of two triangles would keep, for a
// point on the outer side (negative distances), the farther one, whose relation lies over the
// diagonal and too far out. Of triangles under the point alike, corner i's comes first, the one
// getRelationPosition(relation, i) reads.
ModelingRuleRelation* RectangleSkeleton::computeRelation(QVector3D p, int vertexIndex)
{
    ModelingRuleRelation* nearest = nullptr;
    // Triangles are (corner-1, corner, corner+1), wrapped by getVertex. For vertexIndex 0 they are
    // D-A-B, A-B-C, B-C-D and C-D-A.
    for (int corner = vertexIndex; corner < vertexIndex + 4; ++corner) {
        ModelingRuleRelation* candidate = computeTriangleRelation(p, corner - 1, corner, corner + 1);
        // A candidate wins only when its absolute distance is smaller by more than the 1e-5 ratio,
        // so near-ties keep the earlier triangle.
        if (!nearest || std::abs(candidate->getDistance()) < std::abs(nearest->getDistance()) * sameDistanceRatio) {
            // Losing relations are deleted here, and the caller owns the one returned.
            delete nearest;
            nearest = candidate;
        } else {
            delete candidate;
        }
    }
    return nearest;
}

QVector3D RectangleSkeleton::getRelationPosition(ModelingRuleRelation* relation, int vertexIndex)
{
    // Reads the position back through the same corner-centred triangle that computeRelation tries
    // first.
    return getTrianglePosition(relation, vertexIndex - 1, vertexIndex, vertexIndex + 1);
}

QVector3D RectangleSkeleton::getVertex(int index) const
{
    // A negative index is folded once, so -1 gives D. Larger indices wrap, so 5 gives B.
    if (index < 0)
        index += 4;
    switch (index % 4) {
    case 1:
        return cornerB;
    case 2:
        return cornerC;
    case 3:
        return cornerD;
    default:
        return cornerA;
    }
}

int RectangleSkeleton::getVerticesCount() const
{
    return 4;
}

QVector3D RectangleSkeleton::getNormal() const
{
    // Not normalised: its length is the parallelogram's area. In update()'s layout it points along
    // local +Y, and for the default face it is 4 × 0.01 × 0.01 = 4e-4 long.
    return QVector3D::crossProduct(cornerD - cornerA, cornerB - cornerA);
}

QVector3D RectangleSkeleton::getLocalNormal() const
{
    return QVector3D(0.0f, 1.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Parameters

QVector4D RectangleSkeleton::getParams() const
{
    return QVector4D(sizeX, sizeY, shear, 0.0f);
}

void RectangleSkeleton::setParams(QVector4D value)
{
    sizeX = value.x();
    sizeY = value.y();
    shear = value.z();
    // The corners are rebuilt at once, replacing any that setCorners placed.
    update();
}

QStringList RectangleSkeleton::getParamsNames() const
{
    return {QStringLiteral("Size X"), QStringLiteral("Size Y"), QStringLiteral("Shear"), QStringLiteral("[not-used]")};
}

// ---------------------------------------------------------------------------------------------
// Drawing

void RectangleSkeleton::renderLines(QVector<float>& lines, bool showNormals)
{
    // Draws under the skeleton's own id; renderFace lets a caller pass another id.
    renderFace(lines, showNormals, id);
}

void RectangleSkeleton::renderFace(QVector<float>& lines, bool showNormals, int drawId) const
{
    const QVector3D corners[4] = {cornerA, cornerB, cornerC, cornerD};
    const QVector4D cornerColours[4] = {red, green, blue, yellow};
    for (int edge = 0; edge < 4; ++edge) {
        // Each edge becomes a line of two vertices, and the last edge closes back from D to A.
        const int next = (edge + 1) % 4;
        // A selected face shades each edge from one corner's colour to the next. Otherwise every
        // edge is plain orange.
        addLayerVertex(lines, corners[edge], selected ? cornerColours[edge] : orange, drawId, 2.0f, 10.0f);
        addLayerVertex(lines, corners[next], selected ? cornerColours[next] : orange, drawId, 2.0f, 10.0f);
    }
    // The normal is drawn only for a selected face, starting from the average of the corners.
    if (selected && showNormals) {
        const QVector3D centre = (cornerA + cornerB + cornerC + cornerD) / 4.0f;
        addLayerVertex(lines, centre, red, drawId, 2.0f, 10.0f);
        addLayerVertex(lines, centre + 0.01f * getNormal().normalized(), white, drawId, 2.0f, 10.0f);
    }
}
