/*
 * Turns a type name into a new skeleton of that kind. create() removes every occurrence of "Spine"
 * and "Skeleton", then walks a table of ten short names in order. It calls the constructor of the
 * first name that matches exactly, case included, and gives null when none does.
 */
#include "modeling/skeletons/SkeletonFactory.h"

#include "modeling/skeletons/HelixSkeleton.h"
#include "modeling/skeletons/LineSkeleton.h"
#include "modeling/skeletons/PointSkeleton.h"
#include "modeling/skeletons/PolyLineSkeleton.h"
#include "modeling/skeletons/RectangleSkeleton.h"
#include "modeling/skeletons/TriangleSkeleton.h"
#include "modeling/skeletons/spatial/BoxSkeleton.h"
#include "modeling/skeletons/spatial/CustomTriangleSkeleton.h"
#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "modeling/skeletons/spatial/PolygonSkeleton.h"

#include <functional>
#include <utility>

Skeleton* SkeletonFactory::create(QString typeName)
{
    typeName.remove(QStringLiteral("Spine"));
    typeName.remove(QStringLiteral("Skeleton"));
    // The table is built once, on the first call. Because matching is exact, "TriangleSkeleton"
    // (stripped to "Triangle") never reaches "CustomTriangle", while "CustomTriangleSkeleton"
    // becomes "CustomTriangle".
    static const std::pair<const char*, std::function<Skeleton*()>> kinds[] = {
        {"Line", [] { return new LineSkeleton(); }},
        {"Triangle", [] { return new TriangleSkeleton(); }},
        {"Polygon", [] { return new PolygonSkeleton(); }},
        {"Rectangle", [] { return new RectangleSkeleton(); }},
        {"Icosa", [] { return new IcosaSkeleton(); }},
        {"Point", [] { return new PointSkeleton(); }},
        {"Box", [] { return new BoxSkeleton(); }},
        {"Helix", [] { return new HelixSkeleton(); }},
        {"CustomTriangle", [] { return new CustomTriangleSkeleton(); }},
        {"PolyLine", [] { return new PolyLineSkeleton(); }},
    };
    for (const auto& kind : kinds) {
        if (typeName == QLatin1String(kind.first))
            return kind.second();
    }
    return nullptr;
}
