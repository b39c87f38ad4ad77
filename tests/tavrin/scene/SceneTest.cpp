/*
 * Tests behaviour inherited from Scene through BareScene, whose overrides are empty or return
 * empty, null or fixed values, so only base-class logic acts. A parameterized suite checks how
 * start, end and a time decide isActive. Separate tests check that init(Tavrin*) sets core before
 * calling the subclass's init(), that setParameters only stores its list, and that the object
 * resolves to SceneInterface through Qt's meta-object casts.
 */
#include "scene/Scene.h"

#include <QMatrix4x4>
#include <gtest/gtest.h>
#include <string>

namespace {
// The smallest concrete scene: only what Scene leaves abstract.
class BareScene : public Scene
{
public:
    void render(int) override {}
    void setCommandLine(CommandLine*) override {}
    void setStatusBar(QStatusBar*) override {}
    QList<DockWidgetInfo> widgets() override { return {}; }
    QList<MenuAction*> getMenuActions() override { return {}; }
    QString getName() override { return "bare"; }
    QIcon* getIcon() override { return nullptr; }
    QString getVersion() override { return "v0"; }
    bool showHandCursor() override { return false; }
    void resizeGL(int, int) override {}
    // Exposes Scene's stored parameters so the test can count them.
    QVariantList storedParameters() const { return parameters; }
};

struct ActiveCase
{
    int start;
    int end;
    int time;
    bool active;
};

void PrintTo(const ActiveCase& c, std::ostream* out)
{
    *out << "start " << c.start << ", end " << c.end << ", time " << c.time << ": " << (c.active ? "active" : "inactive");
}

// Builds the test name from the three numbers; every value in the table is non-negative, so no
// minus sign reaches the name.
std::string activeCaseName(const ::testing::TestParamInfo<ActiveCase>& info)
{
    const ActiveCase& c = info.param;
    return "Start" + std::to_string(c.start) + "End" + std::to_string(c.end) + "At" + std::to_string(c.time);
}

class SceneActiveTest : public ::testing::TestWithParam<ActiveCase>
{
};
}

TEST_P(SceneActiveTest, IntervalDecidesActivity)
{
    const ActiveCase c = GetParam();
    BareScene scene;
    scene.setStart(c.start);
    scene.setEnd(c.end);
    EXPECT_EQ(c.active, scene.isActive(c.time)) << "start " << c.start << " end " << c.end << " t " << c.time;
}

// Both cases with start 0 and end 0 are active, including at 86400001. With start 100 and end 50
// the scene is active from 100 on and never ends. With start 100 and end 200, 100 and 200 are
// active while 99 and 201 are not.
INSTANTIATE_TEST_SUITE_P(Intervals, SceneActiveTest,
                         ::testing::Values(
                             // Start 0, end 0: open-ended from the start.
                             ActiveCase{0, 0, 0, true}, ActiveCase{0, 0, 86400001, true},
                             // An end before the start counts as open.
                             ActiveCase{100, 50, 99, false}, ActiveCase{100, 50, 100, true},
                             ActiveCase{100, 50, 1000000, true},
                             // A closed interval includes both ends.
                             ActiveCase{100, 200, 99, false}, ActiveCase{100, 200, 100, true},
                             ActiveCase{100, 200, 200, true}, ActiveCase{100, 200, 201, false}),
                         activeCaseName);

TEST(SceneTest, InitStoresCoreBeforeOwnSetUp)
{
    struct SetUpScene : BareScene
    {
        // Starts at a non-null value that is not the fake core, so a test still seeing 1 shows the
        // subclass's init() never ran.
        Tavrin* seenCore = reinterpret_cast<Tavrin*>(1);
        void init() override { seenCore = core; }
    } scene;
    // Only compared, never dereferenced, so any distinct non-null value serves.
    auto* fakeCore = reinterpret_cast<Tavrin*>(0x1234);
    // The call goes through SceneInterface, and the subclass's init() must already see core set to
    // the value passed.
    static_cast<SceneInterface&>(scene).init(fakeCore);
    EXPECT_EQ(fakeCore, scene.seenCore);
}

TEST(SceneTest, ParametersAreOnlyStored)
{
    BareScene scene;
    // Four values of mixed types must all be kept, and the empty list after them must clear them.
    scene.setParameters({QMatrix4x4(), QMatrix4x4(), 65535, 1.0});
    EXPECT_EQ(4, scene.storedParameters().size());
    scene.setParameters({});
    EXPECT_TRUE(scene.storedParameters().isEmpty());
}

TEST(SceneTest, CastsToSceneInterfaceThroughMetaObject)
{
    BareScene scene;
    QObject* object = &scene;
    // qobject_cast must return the same SceneInterface subobject address as a static_cast.
    EXPECT_EQ(static_cast<SceneInterface*>(&scene), qobject_cast<SceneInterface*>(object));
    EXPECT_NE(nullptr, object->qt_metacast("SceneInterface"));
    // The cast must resolve both by the class name and by the interface id.
    EXPECT_NE(nullptr, object->qt_metacast(SceneInterface_iid));
}
