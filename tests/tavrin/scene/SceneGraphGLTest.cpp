// The scene graph on a core object: process-wide identifiers, insertion, removal, lookups, the
// scene scale and its change signal, and the overlay window driven with simulated mouse input.

#include "scene/Group.h"
#include "scene/MeshModel.h"
#include "scene/MolecularModel.h"
#include "scene/SceneGraph.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "tavrin/gui/ImGuiContextFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <imgui.h>
#include <limits>
#include <memory>

namespace {

class SceneGraphFixture : public CoreGLTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it creates the core that the graph is built on.
        CoreGLTest::SetUp();
        graph = new SceneGraph(core.get());
        // The numbers in SetScaleFactorEmitsOncePerChange show the scene scale is 10 to the power
        // of the factor (2 gives 100, -1 gives 0.1). A factor of 0 therefore means unit scale, and
        // setting 2 there counts as a change.
        graph->setScaleFactor(0.0f);
    }

    void TearDown() override
    {
        // The graph is deleted before the core it was built on is released.
        delete graph;
        core.reset();
    }

    // The test owns each model through unique_ptr; the graph is only given raw pointers to it.
    std::unique_ptr<MolecularModel> makeModel(const std::string& name)
    {
        return std::make_unique<MolecularModel>(name, QVector3D(), QQuaternion(), QVector3D(1, 1, 1));
    }

    // Raw pointer, created in SetUp and deleted in TearDown.
    SceneGraph* graph = nullptr;
};

} // namespace

TEST_F(SceneGraphFixture, RootIsAGroupWithIdentityWorldMatrix)
{
    ASSERT_NE(nullptr, graph->getRoot());
    EXPECT_EQ("Group", graph->getRoot()->getElementTypeName());
    EXPECT_TRUE(graph->getRoot()->getTransformationMatrix().isIdentity());
}

TEST_F(SceneGraphFixture, InsertLinksParentAndChildAndLogs)
{
    auto model = makeModel("model");
    MessageCapture capture;
    // Inserting assigns a positive global identifier, registers the element for fetch, and links
    // both sides. Plain addChild or setParent would each change only one side. The log line is
    // matched word for word, including its spacing.
    graph->insert(model.get(), graph->getRoot());
    const int id = int(model->getGlobalID());
    EXPECT_GT(id, 0);
    EXPECT_EQ(model.get(), graph->fetch(id));
    EXPECT_EQ(graph->getRoot(), model->getParent());
    EXPECT_EQ(std::vector<SceneElement*>{model.get()}, graph->getRoot()->getChildren());
    EXPECT_TRUE(capture.contains(QString("SceneGraph:: Adding SceneElement (global_id = %1 , name = \"model\" )").arg(id)))
        << capture.texts().join('\n').toStdString();
}

TEST_F(SceneGraphFixture, IdentifiersAreConsecutiveAcrossGraphs)
{
    SceneGraph second(core.get());
    auto first = makeModel("first");
    auto other = makeModel("other");
    auto third = makeModel("third");
    // Identifiers come from one counter for the whole process, shared by every graph. first, other
    // (in the second graph) and third therefore get consecutive values. fetch only finds elements
    // inserted into its own graph.
    graph->insert(first.get(), graph->getRoot());
    second.insert(other.get(), second.getRoot());
    // Inserting under a non-root element makes that element the parent.
    graph->insert(third.get(), first.get());
    EXPECT_EQ(first->getGlobalID() + 1, other->getGlobalID());
    EXPECT_EQ(other->getGlobalID() + 1, third->getGlobalID());
    EXPECT_EQ(nullptr, graph->fetch(int(other->getGlobalID())));
    EXPECT_EQ(other.get(), second.fetch(int(other->getGlobalID())));
    EXPECT_EQ(first.get(), third->getParent());
}

// Run only as a child process by FirstIdentifiersOfAProcessAreOneAndTwo.
TEST_F(SceneGraphFixture, DISABLED_PrintFirstIdentifiers)
{
    SceneGraph second(core.get());
    auto first = makeModel("first");
    auto other = makeModel("other");
    graph->insert(first.get(), graph->getRoot());
    second.insert(other.get(), second.getRoot());
    // Writes to stdout in the "IDS a b" form that FirstIdentifiersOfAProcessAreOneAndTwo searches
    // for.
    std::printf("IDS %llu %llu\n", static_cast<unsigned long long>(first->getGlobalID()),
                static_cast<unsigned long long>(other->getGlobalID()));
}

TEST(SceneGraphProcess, FirstIdentifiersOfAProcessAreOneAndTwo)
{
    QProcess child;
    // Runs this same test binary as a fresh process, so the identifier counter has not yet been
    // used. The filter selects only the disabled test, and the extra flag lets it run despite its
    // prefix.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=SceneGraphFixture.DISABLED_PrintFirstIdentifiers"});
    // Waits at most 60 seconds for the child to finish.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    // In a new process the first two inserts, even across two graphs, get identifiers 1 and 2.
    EXPECT_TRUE(output.contains("IDS 1 2\n")) << output.toStdString();
}

TEST_F(SceneGraphFixture, RemoveDropsOnlyTheMapEntry)
{
    auto kept = makeModel("kept");
    auto removed = makeModel("removed");
    graph->insert(kept.get(), graph->getRoot());
    graph->insert(removed.get(), graph->getRoot());
    const int removedId = int(removed->getGlobalID());

    // remove only deletes the identifier-map entry. The element keeps its identifier and parent,
    // and stays in the root's child list.
    graph->remove(removed.get());
    EXPECT_EQ(nullptr, graph->fetch(removedId));
    EXPECT_EQ(nullptr, graph->getByName("removed"));
    EXPECT_EQ(kept.get(), graph->fetch(int(kept->getGlobalID())));
    EXPECT_EQ(uint64_t(removedId), removed->getGlobalID());
    EXPECT_EQ(graph->getRoot(), removed->getParent());
    EXPECT_EQ((std::vector<SceneElement*>{kept.get(), removed.get()}), graph->getRoot()->getChildren());

    auto next = makeModel("next");
    graph->insert(next.get(), graph->getRoot());
    // Identifiers are not reused: the next insert gets a larger value than the removed one.
    EXPECT_GT(int(next->getGlobalID()), removedId);

    // Removing again, or removing what was never inserted, does nothing.
    auto stranger = makeModel("stranger");
    graph->remove(removed.get());
    graph->remove(stranger.get());
    graph->remove(nullptr);
    // The repeated, foreign and null removals above must leave the kept element reachable.
    EXPECT_EQ(kept.get(), graph->fetch(int(kept->getGlobalID())));
}

TEST_F(SceneGraphFixture, FetchDoesNotInsert)
{
    auto model = makeModel("model");
    graph->insert(model.get(), graph->getRoot());
    const int unused = int(model->getGlobalID()) + 1000;
    EXPECT_EQ(nullptr, graph->fetch(unused));
    EXPECT_EQ(nullptr, graph->fetch(unused));
    // A null entry left behind by fetch would be dereferenced by the name lookup.
    EXPECT_EQ(nullptr, graph->getByName("absent"));
    // Passing a name string to fetch returns null even though an element called "model" is
    // inserted. Lookup by name is done with getByName.
    EXPECT_EQ(nullptr, graph->fetch("model"));
}

TEST_F(SceneGraphFixture, GetByNameTakesTheSmallestIdentifier)
{
    auto first = makeModel("twin");
    auto second = makeModel("twin");
    auto other = makeModel("Twin");
    // second is inserted under first rather than the root. getByName still finds it after first is
    // removed, since the lookup goes through the identifier map, not the tree.
    graph->insert(first.get(), graph->getRoot());
    graph->insert(other.get(), graph->getRoot());
    graph->insert(second.get(), first.get());
    EXPECT_EQ(first.get(), graph->getByName("twin"));
    EXPECT_EQ(other.get(), graph->getByName("Twin"));
    // Name lookup is case-sensitive and needs an exact match: "Twin" is separate and "twi" finds
    // nothing.
    EXPECT_EQ(nullptr, graph->getByName("twi"));
    graph->remove(first.get());
    EXPECT_EQ(second.get(), graph->getByName("twin"));
}

TEST_F(SceneGraphFixture, RemovingByNamesTakesTheSmallestIdentifierOfEachName)
{
    auto first = makeModel("twin");
    auto second = makeModel("twin");
    auto single = makeModel("single");
    auto kept = makeModel("kept");
    // Insert order fixes the identifiers: first gets a smaller one than second.
    for (MolecularModel* element : {first.get(), kept.get(), second.get(), single.get()})
        graph->insert(element, graph->getRoot());
    // For each listed name, only the element with the smallest identifier is removed. A name with
    // no element, such as "absent", is skipped, and an empty list changes nothing.
    graph->removeFirstOfEachName({"twin", "single", "absent"});
    EXPECT_EQ(second.get(), graph->getByName("twin"));
    EXPECT_EQ(nullptr, graph->getByName("single"));
    EXPECT_EQ(kept.get(), graph->getByName("kept"));
    EXPECT_EQ(nullptr, graph->fetch(int(first->getGlobalID())));
    graph->removeFirstOfEachName({});
    EXPECT_EQ(second.get(), graph->getByName("twin"));
}

TEST_F(SceneGraphFixture, CopyOfAnInsertedElementSharesIdentifierAndParent)
{
    auto model = makeModel("model");
    graph->insert(model.get(), graph->getRoot());
    // The copy has the same identifier, yet fetch still returns the original, because the map
    // holds the original's pointer.
    const MolecularModel copy(*model);
    EXPECT_EQ(model->getGlobalID(), copy.getGlobalID());
    EXPECT_EQ(graph->getRoot(), copy.getParent());
    EXPECT_EQ(std::vector<SceneElement*>{model.get()}, graph->getRoot()->getChildren());
    EXPECT_EQ(model.get(), graph->fetch(int(copy.getGlobalID())));
}

TEST_F(SceneGraphFixture, InsertRefusesNullArguments)
{
    auto model = makeModel("orphan");
    MessageCapture capture;
    graph->insert(model.get(), nullptr);
    graph->insert(nullptr, graph->getRoot());
    // Each null argument logs exactly one message, and neither call links or registers anything.
    EXPECT_EQ(2, capture.messages().size());
    EXPECT_EQ(nullptr, graph->getByName("orphan"));
    EXPECT_EQ(nullptr, model->getParent());
    EXPECT_TRUE(graph->getRoot()->getChildren().empty());
}

TEST_F(SceneGraphFixture, SetScaleFactorEmitsOncePerChange)
{
    QSignalSpy changes(graph, &SceneGraph::sceneGraphChanged);
    // Setting the same value again emits nothing, so two calls give one signal.
    graph->setScaleFactor(2.0f);
    graph->setScaleFactor(2.0f);
    EXPECT_EQ(1, changes.count());
    EXPECT_EQ(2.0f, graph->getScaleFactor());
    // Factor 2 gives a scene-scale matrix of 100 and a scaling value of 1e6. Factor -1 gives 0.1
    // and 0.001.
    EXPECT_TRUE(qFuzzyCompare(graph->getSceneScale().map(QVector3D(1, 2, 3)), QVector3D(100, 200, 300)));
    EXPECT_DOUBLE_EQ(1e6, graph->getSceneScaling());

    graph->setScaleFactor(-1.0f);
    EXPECT_EQ(2, changes.count());
    EXPECT_TRUE(qFuzzyCompare(graph->getSceneScale().map(QVector3D(1, 2, 3)), QVector3D(0.1f, 0.2f, 0.3f)));
    EXPECT_NEAR(0.001, graph->getSceneScaling(), 1e-12);

    // NaN never equals itself: each call counts as a change.
    graph->setScaleFactor(std::numeric_limits<float>::quiet_NaN());
    graph->setScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(4, changes.count());
}

TEST_F(SceneGraphFixture, ElementChangedLogs)
{
    MessageCapture capture;
    graph->elementChanged();
    EXPECT_EQ(QStringList{"elementChanged()"}, capture.texts());
}

TEST_F(SceneGraphFixture, OverlayWithoutContextLogsAndDrawsNothing)
{
    // The current ImGui context is saved and restored at the end, so the tests that follow get it
    // back after the transfer of a null context.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    graph->transferImGuiContext(nullptr);
    MessageCapture capture;
    graph->createImGui();
    // Without a context, createImGui writes exactly one message.
    EXPECT_EQ(1, capture.messages().size());
    ImGui::SetCurrentContext(previous);
}

// Drives the "SceneGraph" window with mouse input: dragging the first element's position editor
// changes the position and emits once per changed frame; a frame without change emits nothing.
TEST_F(SceneGraphFixture, OverlayDragEmitsOncePerChangedFrame)
{
    auto model = makeModel("dragged");
    graph->insert(model.get(), graph->getRoot());

    // The test context is 320 by 180, big enough for the 310 by 170 window placed at the origin.
    ImGuiTestContext imgui(320, 180);
    graph->transferImGuiContext(imgui.get());
    ImGuiIO& io = ImGui::GetIO();

    // The editor's row: below the title bar, the two header lines and the element's name.
    const ImGuiStyle& style = ImGui::GetStyle();
    // For example, with a font size of 13, frame padding y 3, window padding y 8 and item spacing
    // y 4: the title bar is 19, the editor top is 19 + 8 + 3 × 17 = 78, and the row centre is 78 +
    // 6.5 + 3 = 87.5.
    const float fontSize = io.Fonts->Fonts[0]->FontSize;
    const float titleBar = fontSize + 2 * style.FramePadding.y;
    const float editorTop = titleBar + style.WindowPadding.y + 3 * (fontSize + style.ItemSpacing.y);
    const float editorY = editorTop + fontSize / 2 + style.FramePadding.y;
    // 20 pixels in from the left padding puts the press inside the first field, which is x, so
    // only x changes.
    const float editorX = style.WindowPadding.x + 20;

    QSignalSpy changes(graph, &SceneGraph::sceneGraphChanged);
    // Each call runs one whole ImGui frame with the mouse at the editor row. The window position
    // and size are fixed so the layout repeats between frames. It returns the running signal
    // count, not a per-frame count.
    auto frame = [&](float mouseX, bool down) {
        io.MousePos = ImVec2(mouseX, editorY);
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(310, 170));
        graph->createImGui();
        ImGui::Render();
        return changes.count();
    };

    EXPECT_EQ(0, frame(editorX, false)) << "hover";
    EXPECT_EQ(0, frame(editorX, true)) << "press";
    // A 30-pixel drag moves x by 0.03, that is 0.001 per pixel, and y stays at zero.
    EXPECT_EQ(1, frame(editorX + 30, true)) << "drag";
    EXPECT_NEAR(0.03f, model->getPosition().x(), 1e-4f);
    EXPECT_EQ(0.0f, model->getPosition().y());
    // A frame where the mouse is held still changes nothing, so no signal is emitted.
    EXPECT_EQ(1, frame(editorX + 30, true)) << "hold still";
    EXPECT_EQ(2, frame(editorX + 40, true)) << "drag again";
    // Releasing at the same spot changes nothing. x ends at 0.04 after 40 pixels of drag in all.
    EXPECT_EQ(2, frame(editorX + 40, false)) << "release";
    EXPECT_NEAR(0.04f, model->getPosition().x(), 1e-4f);
}
