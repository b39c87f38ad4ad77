// Skeleton
//   - construction and identity
//   - base behaviour of the virtual operations
//   - pose
//   - triangle helpers

#include "modeling/skeletons/Skeleton.h"

#include "core/MathHelper.h"
#include "modeling/ModelingRuleRelation.h"

namespace {
// Every Skeleton constructor takes the current value and then increments it, so ids start at 1,
// rise in construction order and are never handed out twice in one process.
int skeletonCounter = 1;
}

// ---------------------------------------------------------------------------------------------
// Construction and identity

Skeleton::Skeleton(QString typeName)
    : id(skeletonCounter++)
    , position(0.0f, 0.0f, 0.0f)
    , localNormal(0.0f, 1.0f, 0.0f)
    , scale(1.0f, 1.0f, 1.0f)
    , selected(false)
    , visible(true)
    , typeName(typeName)
    , uniformSigned(-1.0f, 1.0f)
    , uniformUnit(0.0f, 1.0f)
    , normalDistribution(0.0f, 1.0f)
    , molecularScaling(0.0f)
{
}

Skeleton::~Skeleton() = default;

QString Skeleton::getTypeName() const
{
    return typeName;
}

// ---------------------------------------------------------------------------------------------
// Base behaviour

void Skeleton::renderTriangles(QVector<float>&, float) {}

// The base passes the index through unchanged, with no wrapping.
int Skeleton::normalizeIndex(int index) const
{
    return index;
}

// By default every vertex is a placement point; the box instead counts four points per face.
int Skeleton::getPointsCount() const
{
    return getVerticesCount();
}

bool Skeleton::occupyVertex(int)
{
    return true;
}

QVector3D Skeleton::getNormal() const
{
    // The local normal, (0, 1, 0) unless a kind changes it, turned by the pose rotation; position
    // and scaling play no part.
    return rotation.rotatedVector(getLocalNormal());
}

QVector3D Skeleton::getNormalAt(int, const QVector4D&, TriangleSkeleton*)
{
    return getNormal();
}

QVector3D Skeleton::getLocalNormal() const
{
    return localNormal;
}

QVector3D Skeleton::getDirection(QVector3D) const
{
    // The same +Z for every point, not turned by the rotation.
    return QVector3D(0.0f, 0.0f, 1.0f);
}

QVector3D Skeleton::getAxis() const
{
    return getDirection(QVector3D(0.0f, 0.0f, 0.0f));
}

QVector3D Skeleton::getSide() const
{
    // Equal to getAxis() x getNormal(): with the default normal (0, 1, 0) and axis (0, 0, 1), n x
    // a is (1, 0, 0), so the side is (-1, 0, 0).
    return -QVector3D::crossProduct(getNormal(), getAxis());
}

QVector4D Skeleton::getParams() const
{
    return QVector4D(0.0f, 0.0f, 0.0f, 0.0f);
}

void Skeleton::setParams(QVector4D) {}

void Skeleton::copyShapeFrom(const Skeleton& source)
{
    // Parameters go first; setScaling then calls update(), so the geometry is rebuilt from both
    // the new parameters and the new scaling.
    setParams(source.getParams());
    setScaling(source.getScaling());
}

QStringList Skeleton::getParamsNames() const
{
    return {QStringLiteral("param 1"), QStringLiteral("param 2"), QStringLiteral("param 3"),
            QStringLiteral("param 4")};
}

void Skeleton::prepareRules() {}

void Skeleton::finishRules() {}

void Skeleton::setSelected(bool value)
{
    selected = value;
}

void Skeleton::update() {}

void Skeleton::exportObj(QString, float) {}

int Skeleton::getPointsStep() const
{
    return 1;
}

void Skeleton::setScale(QVector3D value)
{
    scale = value;
}

// ---------------------------------------------------------------------------------------------
// Pose

void Skeleton::setPosition(QVector3D value)
{
    position = value;
    // The value is stored before update() so the cached geometry follows the new pose; each pose
    // setter triggers its own full rebuild.
    update();
}

void Skeleton::setRotation(QQuaternion value)
{
    rotation = value;
    update();
}

void Skeleton::setScaling(float value)
{
    molecularScaling = value;
    update();
}

// ---------------------------------------------------------------------------------------------
// Triangle helpers

QVector3D Skeleton::getTrianglePosition(ModelingRuleRelation* relation, int a, int b, int c) const
{
    const QVector3D A = getVertex(a);
    const QVector3D e1 = getVertex(b) - A;
    const QVector3D e2 = getVertex(c) - A;
    const QVector3D normal = QVector3D::crossProduct(e1, e2).normalized();
    const QVector4D params = relation->getParams();
    // Example: A = (0, 0, 0), B = (1, 0, 0), C = (0, 0, 1) give e1 x e2 = (0, -1, 0); params
    // (0.25, 0.5) and distance 2 then give (0.25, -2, 0.5).
    return A + params.x() * e1 + params.y() * e2 + relation->getDistance() * normal;
}

ModelingRuleRelation* Skeleton::computeTriangleRelation(QVector3D p, int a, int b, int c) const
{
    const QVector3D A = getVertex(a);
    const QVector3D B = getVertex(b);
    const QVector3D C = getVertex(c);
    float s = 0.0f;
    float t = 0.0f;
    const QVector3D closest = MathHelper::closestPointOnTriangle(p, A, B, C, s, t);
    // (A - B) x (C - B) is the opposite of the placer's normal: a point on the placer's side gets
    // a positive distance.
    const QVector3D normal = QVector3D::crossProduct(A - B, C - B).normalized();
    // A point lying on the triangle gives a zero dot product and a sign of -1; its distance is 0,
    // so the stored value is still 0.
    const float sign = QVector3D::dotProduct(normal, p - closest) < 0.0f ? 1.0f : -1.0f;

    auto* relation = new ModelingRuleRelation();
    relation->setDistance(sign * MathHelper::distance(QVector4D(p, 0.0f), QVector4D(closest, 0.0f)));
    relation->setRotation(QQuaternion::rotationTo(normal, (p - closest).normalized()));
    // Only s and t are filled; z and w stay 0 for callers to use, as the box does with w.
    relation->setParams(QVector4D(s, t, 0.0f, 0.0f));
    return relation;
}
