#pragma once

#include "modeling/skeletons/spatial/TriangleBasedSkeleton.h"

// A regular icosahedron whose edge length is the radius parameter, centred on the skeleton's
// position, with 20 outward-facing faces. The faces are created once and moved by every update();
// the octree, built once the molecular scaling is positive, follows them.
class IcosaSkeleton : public TriangleBasedSkeleton
{
public:
    // Radius 0.1.
    IcosaSkeleton();

    void update() override;
    // (radius, 0, 0, 0).
    QVector4D getParams() const override;
    // Stores the radius; the change shows at the next update().
    void setParams(QVector4D value) override;
    QStringList getParamsNames() const override;

private:
    float radius;
};
