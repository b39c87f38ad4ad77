#pragma once

// A pose of an instruction step: a position and an orientation with two labels. The id is carried
// along but takes no part in equality; the index does.

#include <QQuaternion>
#include <QVector4D>

class StepPose
{
public:
    StepPose(int index, QVector4D position, QQuaternion orientation, int id);

    int getId() const { return id; }
    int getIndex() const { return index; }
    QVector4D getPosition() const { return position; }
    QQuaternion getOrientation() const { return orientation; }

    // Exact comparison of index, position and orientation; a null other is never equal.
    bool equals(const StepPose* other) const;
    // A new pose (owned by the caller) with this pose's labels, blended towards other by t.
    StepPose* interpolate(const StepPose* other, float t) const;
    bool isNull() const;

private:
    int id;
    int index;
    QVector4D position;
    QQuaternion orientation;
};
