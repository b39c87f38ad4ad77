// Sphere-tree files: header, four values per line, the stop at the first corrupt line, appending.
#include "data/FiberData.h"
#include "plugins/loaders/SphereTreeLoader.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

namespace {

// Expected colour of every sphere the loader appends; also the colour given to the sphere placed
// in the data set before a failed load.
const QVector3D grey(0.7f, 0.7f, 0.7f);

class SphereTreeLoaderTest : public ::testing::Test
{
protected:
    QString write(const QByteArray& content) { return files.write("tree.sph", content); }

    TemporaryWorkingDirectory files;
    FiberData data;
};

TEST_F(SphereTreeLoaderTest, EachLineAppendsAGreySphereOfFibreZero)
{
    // Both values are set before loading so the test can show the load leaves them alone:
    // lastFiberId stays 7, and the box size still equals the second argument here, unwidened by
    // spheres at (-1, -2, -3).
    data.lastFiberId = 7;
    data.setBoundingBox(QVector3D(1, 1, 1), QVector3D(2, 2, 2));
    // The header "3 2" is skipped and not counted. Tabs, doubled spaces and a \r\n ending still
    // split a line into four values. The final line has no newline and is still read, and its "x"
    // comes out as 0 instead of making the line corrupt, which is why sphere 2 sits at (0, 0, 0).
    SphereTreeLoader::loadSphereTree(&data, write("3 2\n1 2 3 0.5\n-1\t-2  -3 4\r\n0 0 x 1"));
    ASSERT_EQ(3, data.spheres.size());
    EXPECT_EQ(QVector3D(1, 2, 3), data.spheres[0].position);
    EXPECT_EQ(0.5, data.spheres[0].radius);
    EXPECT_EQ(QVector3D(-1, -2, -3), data.spheres[1].position);
    EXPECT_EQ(4.0, data.spheres[1].radius);
    EXPECT_EQ(QVector3D(0, 0, 0), data.spheres[2].position);
    for (const Sphere& sphere : data.spheres) {
        EXPECT_EQ(grey, sphere.color);
        // Every appended sphere is fibre 0 at index 0, whatever lastFiberId holds.
        EXPECT_EQ(0, sphere.fiberId);
        EXPECT_EQ(0, sphere.indexInFiber);
    }
    EXPECT_EQ(7, data.lastFiberId);
    EXPECT_EQ(QVector3D(2, 2, 2), data.getBoundingBoxSize());
}

TEST_F(SphereTreeLoaderTest, LogsOneSummaryLineRatherThanOnePerSphere)
{
    // A single trailing newline only ends the last line; compare the "\n\n" case below, where the
    // extra empty line counts as corrupt.
    const QString path = write("3 2\n1 2 3 0.5\n4 5 6 1\n7 8 9 2\n");
    MessageCapture capture;
    SphereTreeLoader::loadSphereTree(&data, path);
    ASSERT_EQ(3, data.spheres.size());
    EXPECT_EQ((QStringList{"-------------------------------- loading \"" + path + "\"", path + ": 3 spheres loaded"}),
              capture.texts());
}

TEST_F(SphereTreeLoaderTest, HeaderOnlyAddsNothing)
{
    // The header values are not checked against the line count. With no sphere added, no count
    // line follows the banner.
    const QString path = write("1 8\n");
    MessageCapture capture;
    SphereTreeLoader::loadSphereTree(&data, path);
    EXPECT_TRUE(data.spheres.isEmpty());
    EXPECT_EQ(QStringList{"-------------------------------- loading \"" + path + "\""}, capture.texts());
}

TEST_F(SphereTreeLoaderTest, FirstCorruptLineEndsTheLoadKeepingWhatWasRead)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        int kept;
    };
    // The header is "h", so its content is never parsed. A bad line stops the reading, so the "2 2
    // 2 2" after the empty line in the first case is never reached. A fifth value rejects the line
    // instead of being ignored.
    const Case cases[] = {
        {"empty line in the middle", "h\n1 1 1 1\n\n2 2 2 2\n", 1},
        {"empty line at the end", "h\n1 1 1 1\n2 2 2 2\n\n", 2},
        {"three values", "h\n1 1 1 1\n2 2 2\n3 3 3 3\n", 1},
        {"five values", "h\n1 1 1 1 1\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh data set, because loads append and the kept counts would
        // otherwise add up.
        FiberData target;
        MessageCapture capture;
        SphereTreeLoader::loadSphereTree(&target, write(c.content));
        EXPECT_EQ(c.kept, target.spheres.size());
        // Exactly one corrupt message per file, since reading ends at the first bad line.
        EXPECT_EQ(1, capture.count("data is corrupt"));
    }
}

TEST_F(SphereTreeLoaderTest, LoadingTwiceDoublesTheSpheres)
{
    const QString path = write("h\n1 1 1 1\n2 2 2 2\n");
    SphereTreeLoader::loadSphereTree(&data, path);
    SphereTreeLoader::loadSphereTree(&data, path);
    ASSERT_EQ(4, data.spheres.size());
    // The second load appends after the first two spheres, so index 2 holds the file's first line
    // again.
    EXPECT_EQ(QVector3D(1, 1, 1), data.spheres[2].position);
}

TEST_F(SphereTreeLoaderTest, MissingFileOrDataSetLeavesEverythingAlone)
{
    data.spheres.append(Sphere(QVector3D(5, 5, 5), 1, grey));
    const QString missing = files.path("absent.sph");
    MessageCapture capture;
    SphereTreeLoader::loadSphereTree(&data, missing);
    EXPECT_EQ(1, data.spheres.size());
    EXPECT_EQ(QStringList{"\"" + missing + "\" not open ~!~~~~~~~~~~~" + QString(19, '`')}, capture.texts());

    // With no data set, exactly one more message is logged.
    SphereTreeLoader::loadSphereTree(nullptr, write("h\n1 1 1 1\n"));
    EXPECT_EQ(2, capture.texts().size());
}

} // namespace
