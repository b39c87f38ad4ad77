// The scene object before set-up: interface answers, active interval, parameter list, commands.

#include "scene/Kestrow.h"

#include "commands/Command.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QMatrix4x4>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(KestrowTest, AnswersNameVersionIconAndCursorBeforeInit)
{
    Kestrow scene;
    // The calls go through a SceneInterface reference, so it is the scene's overrides of the
    // interface that are checked, with no init and no context.
    SceneInterface& interface = scene;
    EXPECT_EQ(QString("modeling"), interface.getName());
    EXPECT_EQ(QString("v1.0.3"), interface.getVersion());
    EXPECT_EQ(nullptr, interface.getIcon());
    EXPECT_FALSE(interface.showHandCursor());
    // The command side of the scene answers the same name as the scene side.
    EXPECT_EQ(QString("modeling"), static_cast<ICommand&>(scene).getName());
}

TEST(KestrowTest, IsActiveFollowsTheIntervalWithAnOpenEndForZeroOrAnEndBeforeTheStart)
{
    struct Case
    {
        int start;
        int end;
        int time;
        bool active;
    };
    // With start 0 and end 0, any time is active. End 50 before start 100 leaves the end open:
    // active from 100 on. End 200 is closed: 100 and 200 are active, 99 and 201 are not.
    const Case cases[] = {
        {0, 0, 0, true},       {0, 0, 1000000, true}, {100, 50, 99, false},  {100, 50, 100, true},
        {100, 50, 5000, true}, {100, 200, 99, false}, {100, 200, 100, true}, {100, 200, 200, true},
        {100, 200, 201, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " end " << c.end << " time " << c.time);
        // A fresh scene for each case, so no start or end carries over from the case before.
        Kestrow scene;
        scene.setStart(c.start);
        scene.setEnd(c.end);
        EXPECT_EQ(c.active, scene.isActive(c.time));
    }
}

TEST(KestrowTest, SetParametersOnlyStoresTheList)
{
    Kestrow scene;
    // A list shaped like the host's: two matrices, an integer and a double. It must come back
    // equal, unchanged.
    const QVariantList hostList{QMatrix4x4(), QMatrix4x4(), 65535, 1.0};
    scene.setParameters(hostList);
    EXPECT_EQ(hostList, scene.getParameters());
    // An empty list replaces the earlier one rather than being ignored.
    scene.setParameters({});
    EXPECT_TRUE(scene.getParameters().isEmpty());
}

TEST(KestrowTest, ProcessCommandAnswersNothingForEveryVerbAndReceiver)
{
    Kestrow scene;
    // Five verbs times two receivers, empty and the scene's own name, makes ten commands, all with
    // the same key and value.
    for (const char* verb : {"list", "get", "set", "action", "render"}) {
        for (const char* receiver : {"", "modeling"}) {
            SCOPED_TRACE(testing::Message() << verb << " to '" << receiver << "'");
            const QVariant answer =
                scene.processCommand(Command(nullptr, verb, receiver, QStringLiteral("saveModel"), QStringLiteral("x")));
            // A null QVariant for every one of the ten commands: the scene answers none of them
            // itself.
            EXPECT_TRUE(answer.isNull());
        }
    }
}

TEST(KestrowTest, ChangePresetBeforeTheFirstFrameStartsABlendAtTimeZero)
{
    Kestrow scene;
    // -1 means no preset blend has started.
    EXPECT_EQ(-1, scene.getPresetBlendStart());
    scene.changePreset();
    // With no frame rendered yet, the blend is stamped at time 0.
    EXPECT_EQ(0, scene.getPresetBlendStart());
}

TEST(KestrowTest, FrameBufferViewerListsTheSixLayersByDisplayName)
{
    const QMap<QString, QString> map = Kestrow::fboViewerMap();
    // QMap keeps its keys sorted, so the six display names come back in alphabetical order, not
    // the order they were added.
    EXPECT_EQ((QStringList{"Final", "Labels", "Modeling", "Molecules", "Molecules [Transparent]", "Selections"}),
              QStringList(map.keys()));
    EXPECT_EQ(QString("final-frame-combined"), map.value("Final"));
    EXPECT_EQ(QString("labeling-result"), map.value("Labels"));
    EXPECT_EQ(QString("molecules-alpha"), map.value("Molecules [Transparent]"));
}

TEST(KestrowTest, DestroyingAnUninitialisedSceneLogsTheUnloadAndTouchesNoOpenGL)
{
    // The capture is created before the scene, so it also records what the destructor logs.
    MessageCapture messages;
    {
        // The scene is deleted through the interface pointer at the end of this scope, with no GL
        // context in this test.
        std::unique_ptr<SceneInterface> scene(new Kestrow());
    }
    EXPECT_TRUE(messages.contains("UNLOADING MODELLING SCENE"));
}

TEST(KestrowTest, AxesProjectionKeepsTheAspectWithLeftAndRightSwapped)
{
    // 1600 / 900 = 1.7777778, the half-width of the box. The height spans -1 to 1.
    const QMatrix4x4 ortho = Kestrow::axesProjection(1600, 900);
    QMatrix4x4 expected;
    // Left is +a and right is -a, which mirrors x. Near and far span -1 to 1.
    expected.ortho(1.7777778f, -1.7777778f, -1.0f, 1.0f, -1.0f, 1.0f);
    EXPECT_TRUE(qFuzzyCompare(expected, ortho));
    // A point at the left edge in x maps to clip x = -1 only for left = +a.
    EXPECT_NEAR(-1.0f, (ortho * QVector4D(1.7777778f, 0, 0, 1)).x(), 1e-5f);
}

} // namespace
