#pragma once

#include "modeling/skeletons/Skeleton.h"

// A skeleton with a volume: fill rules draw points inside it.
class Skeleton3D : public Skeleton
{
public:
    using Skeleton::Skeleton;

    // A random point inside the volume, written into position; false when none was found (the fill
    // rule then places nothing).
    virtual bool getRandomInnerPosition(ModelingRule* rule, QVector3D& position) = 0;
};
