// The hierarchy window without an OpenGL context: its one tab, the forwarding to the tree widget
// and the relay of a click's selection.
#include "HierarchyTreeFixture.h"
#include "hierarchy/HierarchyWidget.h"
#include "hierarchy/HierarchyWindow.h"
#include "hierarchy/Node.h"
#include "support/QtPrinters.h"

#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Each test gets a fresh window and a four-type tree, and relayed records every typeSelected
// emission in order, so a test can count how many times a selection reached the outside.
class HierarchyWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tree is cell (4) holding g (5) holding b (1), with a (0) also under cell; the
        // numbers are what findNode looks up, as findNode(5) giving region shows.
        root = tree.add("cell", 4);
        region = tree.add("g", 5, root);
        leaf = tree.add("b", 1, region);
        tree.add("a", 0, root);
        // The widget is looked up as a child rather than built, so the tests reach the very tree
        // widget the window shows; the assertion ends SetUp when the window holds none.
        widget = window.findChild<HierarchyWidget*>();
        ASSERT_NE(widget, nullptr);
        QObject::connect(&window, &HierarchyWindow::typeSelected, [this](Type* type) { relayed.push_back(type); });
    }

    TypeTree tree;
    Type* root = nullptr;
    Type* region = nullptr;
    Type* leaf = nullptr;
    HierarchyWindow window;
    HierarchyWidget* widget = nullptr;
    std::vector<Type*> relayed;
};

TEST_F(HierarchyWindowTest, HoldsOneHierarchyTabWithItsBarHidden)
{
    EXPECT_EQ(window.objectName(), "HierarchyWindow");
    EXPECT_EQ(window.windowTitle(), "Hierarchy");
    EXPECT_EQ(window.size(), QSize(959, 685));
    auto* tabs = window.findChild<QTabWidget*>("tabWidget");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "Hierarchy");
    EXPECT_EQ(tabs->widget(0), widget);
    // With only one tab the bar stays hidden, so the window shows the tree alone.
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_TRUE(window.windowIcon().isNull()) << "the icon is the host's image, absent here";
}

// The window is made 959 x 685; on a smaller screen it opens within the screen's free area.
TEST_F(HierarchyWindowTest, OpensWithinTheScreensFreeArea)
{
    const QRect available = window.screen()->availableGeometry();
    // On a screen that holds the whole 959 x 685 window the containment check below would pass
    // without testing anything, so the test stops with a message instead.
    ASSERT_TRUE(available.width() < 959 || available.height() < 685) << "the test screen holds the whole window";
    // Moving the window 100 px in from the free area's corner pushes a full-size window past the
    // right or bottom edge, so containment afterwards shows that showWidget brought it back
    // inside.
    window.move(available.topLeft() + QPoint(100, 100));
    window.showWidget(root);
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << ::testing::PrintToString(window.frameGeometry()) << " on " << ::testing::PrintToString(available);
}

TEST_F(HierarchyWindowTest, NullRootChangesNothing)
{
    // A null root after a real one keeps the earlier tree, and showWidget(nullptr) neither shows
    // the window nor clears it.
    window.setRoot(root);
    window.setRoot(nullptr);
    window.showWidget(nullptr);
    EXPECT_FALSE(window.isVisible());
    ASSERT_NE(widget->findNode(5), nullptr);
    EXPECT_EQ(widget->findNode(5)->type, region);
}

TEST_F(HierarchyWindowTest, ShowWidgetSetsTheRootAndShows)
{
    window.showWidget(root);
    EXPECT_TRUE(window.isVisible());
    // The leaf with number 1 sits two levels below root, so finding it shows showWidget drew the
    // whole tree and not only the top.
    EXPECT_EQ(widget->findNode(1)->type, leaf);
}

TEST_F(HierarchyWindowTest, NodeParentComesFromTheDrawnTree)
{
    window.setRoot(root);
    // Parents come from the drawn tree: b gives g, g gives cell, and the root has none.
    EXPECT_EQ(window.getNodeParent(leaf), region);
    EXPECT_EQ(window.getNodeParent(region), root);
    EXPECT_EQ(window.getNodeParent(root), nullptr);
    TypeTree elsewhere;
    // A type from another tree, number 9, is not drawn, so it has no parent here, and null input
    // gives null as well.
    EXPECT_EQ(window.getNodeParent(elsewhere.add("not drawn", 9)), nullptr);
    EXPECT_EQ(window.getNodeParent(nullptr), nullptr);
}

TEST_F(HierarchyWindowTest, ClickIsRelayedOnceAndOwnSelectionsAreSilent)
{
    window.showWidget(root);
    // Processing events and grabbing the widget let it lay out and paint, so node 1's rect holds
    // real coordinates before the press.
    QApplication::processEvents();
    widget->grab();
    const Node* clicked = widget->findNode(1);
    pressLeft(*widget, clicked->rect.center());
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0], leaf);
    EXPECT_TRUE(widget->findNode(1)->selected);

    // Selections made through the window itself, by either call, do not emit typeSelected, so
    // relayed keeps the single click while the selection moves from node 1 to node 5.
    window.selectType(0);
    window.selectType(region);
    EXPECT_EQ(relayed.size(), 1u);
    EXPECT_TRUE(widget->findNode(5)->selected);
    EXPECT_FALSE(widget->findNode(1)->selected);
}

TEST_F(HierarchyWindowTest, AnimationIsForwardedToTheWidget)
{
    window.setRoot(root);
    window.selectType(0);
    // Near the end of the animation toward node 1, node 1 is the selected one and node 0 is not,
    // and nothing of it is relayed.
    window.startAnimation(1, -1);
    window.setAnimationProgress(0.995f);
    EXPECT_TRUE(widget->findNode(1)->selected);
    EXPECT_FALSE(widget->findNode(0)->selected);
    EXPECT_TRUE(relayed.empty());
}

} // namespace
