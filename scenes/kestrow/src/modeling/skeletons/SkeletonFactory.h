#pragma once

#include <QString>

class Skeleton;

// Makes skeletons by their type name, for the library, the model reader and model copies.
class SkeletonFactory
{
public:
    // A new skeleton (owned by the caller) of the named type, or null. The words "Spine" and
    // "Skeleton" are ignored wherever they stand, so "Line", "LineSkeleton" and "LineSpine" agree;
    // the rest must match a short type name exactly.
    static Skeleton* create(QString typeName);
};
