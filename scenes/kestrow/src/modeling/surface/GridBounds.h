#pragma once

#include <QList>
#include <QVector3D>
#include <QVector4D>

// The cube around a set of atom spheres (centre in x, y, z, radius in w): the spheres' box, widened by
// the probe size on both sides, scaled by the padding factor and made cubic about the box centre.
class GridBounds
{
public:
    GridBounds(QList<QVector4D> spheres, float probeSize, float padding);

    void calculate();
    QVector3D getMinimum() const { return minimum; }
    QVector3D getMaximum() const { return maximum; }

private:
    QList<QVector4D> spheres;
    float probeSize;
    float padding;
    QVector3D minimum;
    QVector3D maximum;
};
