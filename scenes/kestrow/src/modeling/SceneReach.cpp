/*
 * Checks values and poses against the bounds of SceneReach.h. NaN fails both checks, because
 * comparisons with NaN are false and isfinite rejects it.
 */
#include "modeling/SceneReach.h"

#include <cmath>

bool SceneReach::holds(double value)
{
    return std::fabs(value) <= largest;
}

bool SceneReach::isFinitePose(const QVector3D& position, const QQuaternion& rotation)
{
    const float components[] = {position.x(), position.y(), position.z(),
                                rotation.scalar(), rotation.x(), rotation.y(), rotation.z()};
    for (float component : components) {
        if (!std::isfinite(component))
            return false;
    }
    return true;
}
