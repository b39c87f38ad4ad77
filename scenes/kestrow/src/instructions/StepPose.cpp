/*
 * A pose that is passed around as a value. equals compares exactly. interpolate blends position
 * and orientation through MathHelper into a new pose on the heap. isNull is true only when every
 * component of both parts is zero.
 */
#include "instructions/StepPose.h"

#include "core/MathHelper.h"

StepPose::StepPose(int index, QVector4D position, QQuaternion orientation, int id)
    : id(id), index(index), position(position), orientation(orientation)
{
}

bool StepPose::equals(const StepPose* other) const
{
    if (!other)
        return false;
    return index == other->index && position == other->position && orientation == other->orientation;
}

StepPose* StepPose::interpolate(const StepPose* other, float t) const
{
    // other is read without a null check, so callers must pass a pose.
    return new StepPose(index, MathHelper::linearInterpolation(position, other->position, t),
                        MathHelper::linearInterpolation(orientation, other->orientation, t), id);
}

bool StepPose::isNull() const
{
    return position.isNull() && orientation.isNull();
}
