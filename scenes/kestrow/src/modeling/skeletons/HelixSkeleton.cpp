// HelixSkeleton
//   - construction and geometry
//   - vertices, frame and parameters
//   - drawing

#include "modeling/skeletons/HelixSkeleton.h"

#include "modeling/LayerGeometry.h"
#include "modeling/skeletons/LineSkeleton.h"

// ---------------------------------------------------------------------------------------------
// Construction and geometry

HelixSkeleton::HelixSkeleton()
    : LineBasedSkeleton(QStringLiteral("HelixSkeleton"))
    , radius(0.01f)
    , height(0.15f)
    , risePerTurn(0.04f)
    , pointsPerTurn(10)
{
    update();
}

void HelixSkeleton::update()
{
    deleteSegments();
    helixPoints.clear();
    computeHelixPoints();
    buildSegments();
    totalLength = computeTotalLength();
}

void HelixSkeleton::computeHelixPoints()
{
    const float angleStep = 360.0f / pointsPerTurn;
    const float riseStep = risePerTurn / pointsPerTurn;
    float y = 0.0f;
    while (height > y) {
        for (int i = 0; i < pointsPerTurn; ++i) {
            if (y / height > 1.0f) {
                y += riseStep;
                break;
            }
            const QVector3D local = QQuaternion::fromEulerAngles(0.0f, i * angleStep, 0.0f)
                                        .rotatedVector(QVector3D(radius, 0.0f, 0.0f))
                                    + QVector3D(0.0f, y, 0.0f);
            helixPoints.append(position + rotation.rotatedVector(local));
            y += riseStep;
        }
    }
}

void HelixSkeleton::buildSegments()
{
    for (int j = 0; j + 1 < helixPoints.size(); ++j) {
        auto* segment = new LineSkeleton(helixPoints[j], helixPoints[j + 1]);
        const QVector3D middle = helixPoints[j] + (helixPoints[j + 1] - helixPoints[j]) * 0.5f;
        // The normal points away from the helix axis: the radial part of the middle in the helix's
        // own frame, turned into the world. Taking it from the world middle instead would tilt it
        // for every helix that is not at the origin with the identity rotation.
        const QVector3D localMiddle = rotation.inverted().rotatedVector(middle - position);
        const QVector3D normal = rotation.rotatedVector(QVector3D(localMiddle.x(), 0.0f, localMiddle.z()));
        // Local X along the segment, local Y along the outward normal.
        segment->setRotation(QQuaternion::fromDirection(
            QVector3D::crossProduct(segment->getEnd() - segment->getStart(), normal), normal));
        segment->setNormal(normal);
        segments.append(segment);
    }
}

// ---------------------------------------------------------------------------------------------
// Vertices, frame and parameters

QVector3D HelixSkeleton::getVertex(int) const
{
    return QVector3D(0.0f, 0.0f, 0.0f);
}

int HelixSkeleton::normalizeIndex(int) const
{
    return -1;
}

bool HelixSkeleton::occupyVertex(int)
{
    return false;
}

QVector3D HelixSkeleton::getNormal() const
{
    return getLocalNormal();
}

QVector3D HelixSkeleton::getLocalNormal() const
{
    return QVector3D(0.0f, 1.0f, 0.0f);
}

QStringList HelixSkeleton::getParamsNames() const
{
    const QString unused = QStringLiteral("[not-used]");
    return {unused, unused, unused, unused};
}

// ---------------------------------------------------------------------------------------------
// Drawing

void HelixSkeleton::renderLines(QVector<float>& lines, bool showNormals)
{
    if (!selected) {
        for (LineSkeleton* segment : segments) {
            segment->setSelected(false);
            segment->renderLines(lines, true);
        }
        return;
    }
    for (LineSkeleton* segment : segments) {
        segment->setSelected(true);
        segment->renderLines(lines, true);
    }
    if (!showNormals)
        return;
    for (int i = 0; i < segments.size(); ++i) {
        const LineSkeleton* segment = segments[i];
        const QVector3D end = segment->getEnd();
        const QVector4D sphere(end, segment->getParams().x());
        addLayerVertex(lines, end, QVector4D(1.0f, 0.0f, 0.0f, 1.0f), -1, 2.0f, 10.0f);
        addLayerVertex(lines, end + 0.01f * getNormalAt(i + 1, sphere, nullptr).normalized(),
                       QVector4D(1.0f, 1.0f, 1.0f, 1.0f), -1, 2.0f, 10.0f);
    }
}
