#pragma once

// One microtubule: rings of 13 tubulin units placed around a fibre's control points, resampled
// at regular spacing, with one position, rotation and instance info per unit.

#include <QQuaternion>
#include <QVector3D>
#include <QVector4D>
#include <vector>

// Where one unit sits and how it is turned.
struct UnitTransform
{
    QVector4D position;
    QQuaternion rotation;
    float value = 30.0f;
};

class Microtubule
{
public:
    Microtubule(int id, std::vector<QVector3D> controlPoints);

    void assembleThisMicrotubule(float scale);

    std::vector<QVector4D> getInstanceInfos() const;
    std::vector<QVector4D> getPositions() const;
    std::vector<QQuaternion> getRotations() const;
    std::vector<UnitTransform> getUnitTransforms() const;
    void selectAll();
    void unselectAll();

    float spacing = 40.0f;
    float radius = 90.0f;
    int id = 0;
    std::vector<QVector4D> positions;
    std::vector<QQuaternion> rotations;
    std::vector<QVector4D> instanceInfos;
    std::vector<QVector3D> controlPoints;
    std::vector<UnitTransform> unitTransforms;

private:
    int resampledCount(float length, float scale) const;
    void appendRing(QVector3D start, QVector3D end, QVector3D tangent, const QQuaternion& frame, float scale);
    static QVector3D radialDirection(QVector3D tangent);
};
