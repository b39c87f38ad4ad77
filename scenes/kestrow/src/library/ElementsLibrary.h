#pragma once

#include <QString>
#include <QStringList>

class Skeleton;

// The library of modeling ingredients, models and meshes. Skeletons are stored and exchanged by
// their type name; this is the one place that turns such a name into a skeleton.
class ElementsLibrary
{
public:
    // A new skeleton (owned by the caller) of the named type, or null. The words "Spine" and
    // "Skeleton" are ignored wherever they stand, so "Line", "LineSkeleton" and "LineSpine" agree;
    // the rest must match a short type name exactly.
    static Skeleton* createSkeleton(QString typeName);
    // The skeleton class names the library panel offers.
    static QStringList getSkeletonNames();
};
