#include "Canvas.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// A canvas that never got its context: the scene clock has not started, so keys are still in
// the start-up grace time and Escape does nothing.
TEST(CanvasTest, EscapeDuringGraceTimeIsIgnored)
{
    Canvas canvas;
    QSignalSpy kill(&canvas, &Canvas::kill);
    EXPECT_LT(canvas.sceneTime(), Canvas::keyGraceMs);
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_EQ(0, kill.count());
}

TEST(CanvasTest, AsksForSixteenSamplesOnTheDefaultFormat)
{
    Canvas canvas;
    EXPECT_EQ(16, canvas.format().samples());
    EXPECT_EQ(QSurfaceFormat::defaultFormat().majorVersion(), canvas.format().majorVersion());
    EXPECT_TRUE(canvas.hasMouseTracking());
    EXPECT_EQ(nullptr, canvas.getCore());
}

TEST(CanvasTest, KeepsScenesInLoadingOrder)
{
    Canvas canvas;
    canvas.addScene({"first", 0, 0});
    canvas.addScene({"second", 100, 200});
    ASSERT_EQ(2, canvas.getScenes().size());
    EXPECT_EQ("first", canvas.getScenes()[0].name);
    EXPECT_EQ(100, canvas.getScenes()[1].start);
    EXPECT_EQ(200, canvas.getScenes()[1].end);
}
