// The scene settings panel with a real rules manager and CommandLine:
//   - every "set" key reaches its setter (sizes clamped to the form's range, depth inverted)
//   - form mirrored first, keys applied in sorted order
//   - the background colour from the dialog and from the console
//   - the check boxes' road through the dispatcher, "list" and "get"
//   - the frame buffer viewer
#include "PanelsGLFixture.h"

#include "gui/FbosWidget.h"
#include "panels/KestrowWidget.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Args = QMap<QString, QVariant>;

// Builds the scene panel on the shared GL fixture and registers it with the command line next to a
// probe for "kestrow", whose received list the tests read to see what was sent.
class KestrowWidgetGLTest : public PanelsGLTest
{
protected:
    void SetUp() override
    {
        PanelsGLTest::SetUp();
        // Two 32 by 18 frame buffers that the scene widget is then given, each paired with a
        // display name.
        core->addFbo("molecules", 32, 18);
        core->addFbo("modeling", 32, 18);
        manager->createSceneWidget({{"Molecules", "molecules"}, {"Modeling", "modeling"}});
        panel = manager->getSceneWidget();
        ASSERT_NE(nullptr, panel);
        // With both registered, a command for "kestrow" sent through the command line reaches the
        // panel and is also recorded by the probe.
        commandLine->registerICommand(panel);
        commandLine->registerICommand(&probe);
    }

    // Goes through the command line as a typed console command would, with no sender.
    QVariant send(const QString& verb, const QString& receiver, const Args& args)
    {
        return commandLine->processCommand(Command(nullptr, verb, receiver, args));
    }

    // A missing widget records a failure with its name and returns nullptr.
    template <typename T>
    T* form(const char* name) const
    {
        T* widget = panel->findChild<T*>(name);
        EXPECT_NE(nullptr, widget) << name;
        return widget;
    }

    // The background colour is shown only through the button's style sheet, so this string is what
    // the tests compare.
    QString buttonStyle() const { return form<QPushButton>("backgroundColor")->styleSheet(); }

    KestrowWidget* panel = nullptr;
    CommandProbe probe{"kestrow"};
};

} // namespace

// Each key is sent first with the value that differs from the start value, then back.
TEST_F(KestrowWidgetGLTest, EverySwitchReachesItsSetter)
{
    using Read = std::function<bool(const ExposedRulesManager&)>;
    // changed is the value that differs from the start value; read takes the matching flag back
    // from the rules manager.
    const struct {
        const char* key;
        bool changed;
        Read read;
    } cases[] = {
        {"showGrid", false, [](const ExposedRulesManager& m) { return m.getShowGrid(); }},
        {"collisionDetection", false, [](const ExposedRulesManager& m) { return m.getCollisionTestsEnabled(); }},
        {"showInstanceBs", true, [](const ExposedRulesManager& m) { return m.getShowInstanceBs(); }},
        {"showTriangleBb", true, [](const ExposedRulesManager& m) { return m.getShowTriangleBb(); }},
        {"showNormals", true, [](const ExposedRulesManager& m) { return m.getShowNormals(); }},
        {"showSkeletons", false, [](const ExposedRulesManager& m) { return m.getShowSkeletons(); }},
        {"showCollisionStructure", true, [](const ExposedRulesManager& m) { return m.getShowCollisionStructure(); }},
        {"showClosestPointOnSkeleton", true,
         [](const ExposedRulesManager& m) { return m.getShowClosestPointOnSkeleton(); }},
        {"renderPoints", true, [](const ExposedRulesManager& m) { return m.pointsDrawn(); }},
        {"renderLines", false, [](const ExposedRulesManager& m) { return m.linesDrawn(); }},
        {"renderTriangle", true, [](const ExposedRulesManager& m) { return m.trianglesDrawn(); }},
        {"repplyOnMouse", true, [](const ExposedRulesManager& m) { return m.getReapplyOnMouse(); }},
        // The box names what to leave out, the layer's flag what to use.
        {"ignoreDepth", true, [](const ExposedRulesManager& m) { return !m.getRenderDepth(); }},
    };
    // Each key is sent twice, changed then back, so the manager is where it started before the
    // next row runs.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        const bool depth = row.key == QString("ignoreDepth");
        for (const bool value : {row.changed, !row.changed}) {
            // Reset before each send so a raised flag comes from that send alone.
            manager->setBufferUpdateRequested(false);
            send("set", "kestrow", {{row.key, value}});
            EXPECT_EQ(value, row.read(*manager));
            // The depth flag is read when the layers are combined; it needs no new buffers.
            if (!depth) {
                EXPECT_TRUE(manager->bufferUpdateRequested());
            }
            // Not every key has a check box of its own name; where one exists it must show the
            // value just set.
            if (auto* box = panel->findChild<QCheckBox*>(row.key)) {
                EXPECT_EQ(value, box->isChecked());
            }
        }
    }
}

// Sizes outside the form's 1..30 make the layer's GL calls fail: they are clamped as the boxes are.
TEST_F(KestrowWidgetGLTest, SizesAreClampedToTheFormsRange)
{
    const struct {
        const char* typed;
        float expected;
    } cases[] = {{"12", 12.0f}, {"0", 1.0f}, {"-5", 1.0f}, {"31", 30.0f}, {"1000000000", 30.0f}, {"abc", 1.0f}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        send("set", "kestrow", {{"pointsSize", QString(row.typed)}, {"linesWidth", QString(row.typed)}});
        EXPECT_EQ(row.expected, manager->getPointsSize());
        EXPECT_EQ(row.expected, manager->getLinesWidth());
        // The spin box shows the same clamped value, as an int.
        EXPECT_EQ(int(row.expected), form<QSpinBox>("pointsSize")->value());
    }
}

// The gizmos are switched on, but the manager's reapply flag stays false, and new buffers are
// still asked for.
TEST_F(KestrowWidgetGLTest, ShowAllGizmosLeavesReapplyOnDragOff)
{
    manager->setBufferUpdateRequested(false);
    send("set", "kestrow", {{"showAllGizmos", true}});
    EXPECT_FALSE(manager->getReapplyOnMouse());
    EXPECT_TRUE(manager->bufferUpdateRequested());
}

// All values are in the form before the first setter runs, and the setters run in key order:
// "backgroundColor" comes before "collisionDetection" and "showGrid".
TEST_F(KestrowWidgetGLTest, SetMirrorsTheFormFirstThenAppliesInKeyOrder)
{
    // The slot runs while the "set" is being applied: the boxes must already be unchecked while
    // the manager's grid and collision flags are still on.
    bool formMirrored = false;
    bool laterKeysPending = false;
    QObject::connect(panel, &KestrowWidget::backgroundColorChanged, [&] {
        formMirrored = !form<QCheckBox>("showGrid")->isChecked() && !form<QCheckBox>("collisionDetection")->isChecked();
        laterKeysPending = manager->getShowGrid() && manager->getCollisionTestsEnabled();
    });
    // The args are a QMap, so "backgroundColor" sorts first and its setter runs before the other
    // two.
    send("set", "kestrow", {{"showGrid", false}, {"collisionDetection", false}, {"backgroundColor", "#102030"}});
    EXPECT_TRUE(formMirrored);
    EXPECT_TRUE(laterKeysPending);
    EXPECT_FALSE(manager->getShowGrid());
    EXPECT_FALSE(manager->getCollisionTestsEnabled());
}

// The picker is swapped for a lambda that records the colour offered and returns #336699. The
// click sends "action" first and then a "set" with the new colour, and the signal carries it as
// RGBA in 0..1 (0x33/255 = 0.2).
TEST_F(KestrowWidgetGLTest, ColourFromTheDialogTravelsAsSetCommand)
{
    QColor offered;
    panel->setColorPicker([&](const QColor& initial, QWidget*) {
        offered = initial;
        return QColor("#336699");
    });
    QSignalSpy changed(panel, &KestrowWidget::backgroundColorChanged);

    form<QPushButton>("backgroundColor")->click();

    // The colour offered to the picker is the current background colour.
    EXPECT_EQ(QColor("#0d1c24"), offered);
    ASSERT_EQ(2, probe.received.size());
    EXPECT_EQ("action", probe.received.at(0).command);
    EXPECT_TRUE(probe.received.at(0).args.contains("backgroundColor"));
    EXPECT_EQ("set", probe.received.at(1).command);
    EXPECT_EQ("#336699", probe.received.at(1).args.value("backgroundColor").toString());
    ASSERT_EQ(1, changed.count());
    EXPECT_EQ(QVector4D(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f), changed.at(0).at(0).value<QVector4D>());
    EXPECT_EQ("background-color: #336699; border: 1px solid gray;", buttonStyle());
}

// A picker that returns an invalid QColor counts as cancelled: only the click's "action" is sent,
// with no signal and no new style.
TEST_F(KestrowWidgetGLTest, CancelledDialogChangesNothing)
{
    panel->setColorPicker([](const QColor&, QWidget*) { return QColor(); });
    QSignalSpy changed(panel, &KestrowWidget::backgroundColorChanged);
    const QString before = buttonStyle();

    form<QPushButton>("backgroundColor")->click();

    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(before, buttonStyle());
    ASSERT_EQ(1, probe.received.size());
    EXPECT_EQ("action", probe.received.first().command);
}

TEST_F(KestrowWidgetGLTest, ColourTypedOnTheConsoleRestylesTheButtonAndSignals)
{
    // The text is read as a colour name: "white" becomes #ffffff, and an unreadable name gives
    // opaque black, which the button shows as #000000.
    const struct {
        const char* typed;
        QVector4D color;
        const char* shown;
    } cases[] = {
        {"#ff0000", {1, 0, 0, 1}, "#ff0000"},
        {"white", {1, 1, 1, 1}, "#ffffff"},
        {"nocolour", {0, 0, 0, 1}, "#000000"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        QSignalSpy changed(panel, &KestrowWidget::backgroundColorChanged);
        send("set", "kestrow", {{"backgroundColor", row.typed}});
        ASSERT_EQ(1, changed.count());
        EXPECT_EQ(row.color, changed.at(0).at(0).value<QVector4D>());
        EXPECT_EQ(QString("background-color: %1; border: 1px solid gray;").arg(row.shown), buttonStyle());
    }
}

// Clicking the ticked grid box sends "set showGrid=false" through the dispatcher, and the manager
// changes only when that command comes back to the panel.
TEST_F(KestrowWidgetGLTest, TickedBoxTravelsThroughTheDispatcher)
{
    form<QCheckBox>("showGrid")->click();
    ASSERT_EQ(1, probe.received.size());
    EXPECT_EQ("set", probe.received.first().command);
    EXPECT_EQ("kestrow", probe.received.first().receiver);
    EXPECT_EQ(QVariant(false), probe.received.first().args.value("showGrid"));
    EXPECT_FALSE(manager->getShowGrid());
}

TEST_F(KestrowWidgetGLTest, OtherReceiversAndVerbsChangeNothing)
{
    // Another receiver, an "action" verb or a "list" for another receiver gets a null answer and
    // leaves both the manager and the form as they were.
    EXPECT_TRUE(panel->processCommand(Command(nullptr, "set", "modeling", "showGrid", false)).isNull());
    EXPECT_TRUE(panel->processCommand(Command(nullptr, "action", "kestrow", "showGrid", false)).isNull());
    EXPECT_TRUE(panel->processCommand(Command(nullptr, "list", "modeling", "", QVariant())).isNull());
    EXPECT_TRUE(manager->getShowGrid());
    EXPECT_TRUE(form<QCheckBox>("showGrid")->isChecked());
    // Unknown keys do nothing.
    EXPECT_TRUE(panel->processCommand(Command(nullptr, "set", "kestrow", "noSuchKey", 3)).isNull());
}

TEST_F(KestrowWidgetGLTest, ListAndGetAnswerTheForm)
{
    // Bool keys are listed as "[bool]", the size boxes with their "[1 - 30]" range, and the colour
    // button as "[action]".
    const QStringList lines = panel->processCommand(Command(nullptr, "list", "", "", QVariant())).toStringList();
    for (const char* line : {"kestrow: showGrid [bool]", "kestrow: ignoreDepth [bool]",
                             "kestrow: pointsSize [int] [1 - 30]", "kestrow: linesWidth [int] [1 - 30]",
                             "kestrow: backgroundColor [action]"})
        EXPECT_TRUE(lines.contains(line)) << line;
    // "get" answers from the form: the points size box starts at 10.
    EXPECT_EQ(QVariant(10), panel->processCommand(Command(nullptr, "get", "kestrow", "pointsSize", {})));
    EXPECT_EQ(QVariant(true), panel->processCommand(Command(nullptr, "get", "kestrow", "showSkeletons", {})));
}

// The frame buffer viewer is a child of the panel and sits directly after the settings group in
// its layout.
TEST_F(KestrowWidgetGLTest, ViewerSitsBelowTheSettingsAndListsTheFrameBuffers)
{
    FbosWidget* viewer = panel->getFbosWidget();
    ASSERT_NE(nullptr, viewer);
    EXPECT_EQ(panel, viewer->parentWidget());
    auto* settings = form<QGroupBox>("settingsGroup");
    auto* layout = panel->findChild<QVBoxLayout*>("verticalLayout");
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ(layout->indexOf(settings) + 1, layout->indexOf(viewer));

    auto* names = viewer->findChild<QComboBox*>("fbo");
    ASSERT_NE(nullptr, names);
    const auto items = [names] {
        QStringList texts;
        for (int i = 0; i < names->count(); ++i)
            texts << names->itemText(i);
        return texts;
    };
    // By default the list shows the display names, sorted.
    EXPECT_EQ((QStringList{"Modeling", "Molecules"}), items());

    // Ticking listAllFbos switches to every name registered with the core, sorted
    // case-sensitively, so the raw "molecules" appears.
    viewer->findChild<QCheckBox*>("listAllFbos")->click();
    QStringList registered = core->getFBOsList();
    registered.sort(Qt::CaseSensitive);
    EXPECT_EQ(registered, items());
    EXPECT_TRUE(registered.contains("molecules"));

    // A second call keeps the one viewer.
    manager->createSceneWidget({});
    // Calling createSceneWidget again, even with an empty list, adds no second viewer.
    EXPECT_EQ(1, panel->findChildren<FbosWidget*>().size());
}
