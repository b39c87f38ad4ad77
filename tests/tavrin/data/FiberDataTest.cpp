// Fibre data: the sampled bounding box and member-wise copies.
#include "data/FiberData.h"
#include "support/QtPrinters.h"

#include <QtMath>
#include <gtest/gtest.h>

namespace {

// Spheres sit at x = 0, 1, 2, ... with y = 1 and z = 2, each with radius 0.5. The box they give
// therefore spans only the x axis.
QList<Sphere> spheresAlongX(int count)
{
    QList<Sphere> spheres;
    for (int i = 0; i < count; ++i)
        spheres.append(Sphere(QVector3D(float(i), 1, 2), 0.5, QVector3D(1, 0, 0)));
    return spheres;
}

TEST(FiberDataTest, SampledBoxTakesEveryTenthSphere)
{
    struct Case
    {
        int count;
        QVector3D center;
        QVector3D size;
    };
    // Spheres at x = 0, 1, 2, ...: only x = 0, 10, 20, ... widen the box.
    const Case cases[] = {
        {1, {0, 1, 2}, {0, 0, 0}},  {10, {0, 1, 2}, {0, 0, 0}}, {11, {5, 1, 2}, {10, 0, 0}},
        {20, {5, 1, 2}, {10, 0, 0}}, {21, {10, 1, 2}, {20, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QVector3D center;
        QVector3D size;
        FiberData::sampledBoundingBox(spheresAlongX(c.count), center, size);
        EXPECT_EQ(c.center, center);
        EXPECT_EQ(c.size, size);
    }
}

TEST(FiberDataTest, SpheresBetweenSamplesNeverWidenTheBox)
{
    QList<Sphere> spheres = spheresAlongX(12);
    // Sphere 5 is not a sample, so its far-off position does not change the box.
    spheres[5].position = QVector3D(-100, 100, 1000);
    QVector3D center;
    QVector3D size;
    FiberData::sampledBoundingBox(spheres, center, size);
    EXPECT_EQ(QVector3D(5, 1, 2), center);
    EXPECT_EQ(QVector3D(10, 0, 0), size);
}

TEST(FiberDataTest, NoSpheresGiveAnEmptyFiniteBox)
{
    // The outputs start at 7 to show that an empty list overwrites both with zero vectors.
    QVector3D center(7, 7, 7);
    QVector3D size(7, 7, 7);
    FiberData::sampledBoundingBox({}, center, size);
    EXPECT_EQ(QVector3D(), center);
    EXPECT_EQ(QVector3D(), size);
}

TEST(FiberDataTest, NewDataSetAndSphereDefaults)
{
    FiberData data;
    EXPECT_TRUE(data.spheres.isEmpty());
    EXPECT_EQ(Sphere::noFiber, data.lastFiberId);
    for (const QVector3D& v : {data.closestPoint, data.farthestPoint, data.getBoundingBoxCenter(),
                               data.getBoundingBoxSize()})
        EXPECT_EQ(QVector3D(), v);
    const Sphere sphere(QVector3D(1, 2, 3), 0.25, QVector3D(0, 1, 0));
    EXPECT_EQ(Sphere::noFiber, sphere.fiberId);
    EXPECT_EQ(Sphere::noFiber, sphere.indexInFiber);
    EXPECT_EQ(0.25, sphere.radius);
}

TEST(FiberDataTest, CopiesAreIndependentAndMovesEmptyTheSource)
{
    FiberData source;
    source.spheres = spheresAlongX(3);
    source.lastFiberId = 4;
    source.setBoundingBox(QVector3D(1, 1, 1), QVector3D(2, 2, 2));
    source.setDescription("fibres");

    FiberData copy(source);
    ASSERT_EQ(source.spheres.size(), copy.spheres.size());
    for (int i = 0; i < copy.spheres.size(); ++i) {
        EXPECT_EQ(source.spheres[i].position, copy.spheres[i].position);
        EXPECT_EQ(source.spheres[i].radius, copy.spheres[i].radius);
    }
    EXPECT_EQ(4, copy.lastFiberId);
    EXPECT_EQ("fibres", copy.getDescription());
    // Changing the copy's sphere leaves the source's sphere at its old position.
    copy.spheres[0].position = QVector3D(9, 9, 9);
    EXPECT_EQ(QVector3D(0, 1, 2), source.spheres[0].position);

    FiberData moved(std::move(source));
    EXPECT_EQ(3, moved.spheres.size());
    // After the move, the source's sphere list is empty.
    EXPECT_TRUE(source.spheres.isEmpty());
}

} // namespace
