// The skeleton factory: type names with and without the words "Spine" and "Skeleton".
#include "library/ElementsLibrary.h"
#include "modeling/skeletons/Skeleton.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Each row pairs an input name with the getName() of the skeleton it must create, or null where it
// must be refused; "line" shows matching is case-sensitive, " Line" and "LineSkeleton2" show no
// trimming and no trailing text.
TEST(ElementsLibrarySkeletons, FactoryNameTable)
{
    const struct
    {
        const char* name;
        const char* createdType;
    } cases[] = {
        {"Helix", "HelixSkeleton"},
        {"HelixSpine", "HelixSkeleton"},
        {"HelixSkeleton", "HelixSkeleton"},
        {"SkeletonBox", "BoxSkeleton"},
        {"LineSpineSkeleton", "LineSkeleton"},
        {"Rectangle", "RectangleSkeleton"},
        {"CustomTriangle", "CustomTriangleSkeleton"},
        {"CustomTriangleSpine", "CustomTriangleSkeleton"},
        {"Triangle", "TriangleSkeleton"},
        {"PolyLine", "PolyLineSkeleton"},
        {"line", nullptr},
        {"LineSkeleton2", nullptr},
        {"", nullptr},
        {"Skeleton", nullptr},
        {"TriangleBased", nullptr},
        {"LineBased", nullptr},
        {"Skeleton3D", nullptr},
        {" Line", nullptr},
    };
    for (const auto& entry : cases) {
        // Failures inside this iteration carry the row's name, so a bad row identifies itself.
        SCOPED_TRACE(entry.name);
        // The unique_ptr owns the returned skeleton and deletes it when this iteration ends.
        const std::unique_ptr<Skeleton> skeleton(ElementsLibrary::createSkeleton(QString::fromLatin1(entry.name)));
        if (!entry.createdType) {
            EXPECT_EQ(skeleton, nullptr);
            continue;
        }
        // ASSERT leaves the whole test, skipping later rows, rather than dereferencing a null
        // skeleton on the next line.
        ASSERT_NE(skeleton, nullptr);
        EXPECT_EQ(skeleton->getName(), QString::fromLatin1(entry.createdType));
    }
}

TEST(ElementsLibrarySkeletons, EveryPanelNameIsAcceptedAndNamesItsClass)
{
    const QStringList names = ElementsLibrary::getSkeletonNames();
    // The expected list fixes the order as well as the set, PointSkeleton first and
    // CustomTriangleSkeleton last.
    EXPECT_EQ(names, QStringList({"PointSkeleton", "LineSkeleton", "PolygonSkeleton", "TriangleSkeleton", "BoxSkeleton",
                                  "IcosaSkeleton", "PolyLineSkeleton", "CustomTriangleSkeleton"}));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<Skeleton> skeleton(ElementsLibrary::createSkeleton(name));
        ASSERT_NE(skeleton, nullptr);
        // Each panel name round-trips: the skeleton made from it reports the same string.
        EXPECT_EQ(skeleton->getName(), name);
    }
}

TEST(ElementsLibrarySkeletons, CallerTextIsNotChanged)
{
    const QString name = QStringLiteral("LineSpine");
    const std::unique_ptr<Skeleton> skeleton(ElementsLibrary::createSkeleton(name));
    // Checking name after the call catches any removal of "Spine" done in place on the caller's
    // string.
    EXPECT_EQ(name, QStringLiteral("LineSpine"));
    EXPECT_NE(skeleton, nullptr);
}

} // namespace
