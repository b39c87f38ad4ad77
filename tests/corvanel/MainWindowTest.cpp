/*
 * Tests how MainWindow builds menus from slash-separated menu paths and how it places docks,
 * without ever showing the window. MenuFixture creates MenuAction objects, gives them paths and
 * keeps ownership of them. Each test hands them to addMenuActions or addMenuAction, then reads the
 * menus back through getMenu and the menu bar. The dock tests build DockWidgetInfo records around
 * QLabel contents and check areas, tab stacks, the Widgets toggles and show/hide behaviour. Menus
 * are flattened to text lists, with "---" for separators, so a whole expected order can be
 * compared in one step.
 */
#include "Canvas.h"
#include "MainWindow.h"
#include "core/MenuAction.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QScrollArea>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The window is never shown here, so its canvas never gets a context: only menus and docks.

namespace {
// Separators become "---", so where a separator sits is checked in the same list comparison as the
// entries.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QString("---") : action->text());
    return texts;
}

// Top-level menu titles in menu bar order.
QStringList menuBarTitles(MainWindow& window)
{
    QStringList titles;
    for (const QAction* action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

class MenuFixture : public ::testing::Test
{
protected:
    // The fixture keeps every action it makes in owned, so the returned pointer stays valid for
    // the whole test.
    MenuAction* make(const QString& text, const QString& path)
    {
        owned.push_back(std::make_unique<MenuAction>(text));
        owned.back()->setMenuPath(path);
        return owned.back().get();
    }

    // Menus do not own their actions; declared first, so the window goes before them.
    std::vector<std::unique_ptr<MenuAction>> owned;
    MainWindow window{nullptr};
};
}

TEST_F(MenuFixture, PathsBuildEachMenuOnceAndExitStaysLast)
{
    // Rules and duplicate share one full path, and nowhere has an empty path; neither of those two
    // is expected to end up in any menu.
    MenuAction* rules = make("Rules", "Program/Export/Rules");
    MenuAction* image = make("Image", "Program/Export/Image");
    MenuAction* duplicate = make("Rules again", "Program/Export/Rules");
    MenuAction* nowhere = make("Nowhere", "");
    window.addMenuActions({make("Save Model", "Program/Save Model"), rules, make("Colours", "Program/Import/Colours"),
                           image, duplicate, nowhere, make("ImGui", "Views/ImGui")});

    // A trailing slash makes getMenu return the menu named by the last part, here Program itself.
    QMenu* program = window.getMenu("Program/");
    ASSERT_NE(nullptr, program);
    // Export and Import follow Save Model in the order their paths first appear, between the
    // leading separator and the trailing separator plus Exit.
    EXPECT_EQ((QStringList{"---", "Save Model", "Export", "Import", "---", "Exit"}), actionTexts(program));
    QMenu* exportMenu = window.getMenu("Program/Export/");
    ASSERT_NE(nullptr, exportMenu);
    // Entry 2 of Program is the Export submenu, the same object getMenu returned, not a second
    // copy.
    EXPECT_EQ(exportMenu, program->actions()[2]->menu());
    EXPECT_EQ((QStringList{"Rules", "Image"}), actionTexts(exportMenu));
    EXPECT_TRUE(duplicate->associatedWidgets().isEmpty());
    EXPECT_TRUE(nowhere->associatedWidgets().isEmpty());
    // Widgets exists from the start, so Views, first seen in this batch, comes after it.
    EXPECT_EQ((QStringList{"Program", "Widgets", "Views"}), menuBarTitles(window));
}

// Every further batch adds a separator and moves the one "Exit" to the end again.
TEST_F(MenuFixture, LaterBatchesKeepOneExitAtTheEnd)
{
    window.addMenuActions({make("Save Model", "Program/Save Model")});
    window.addMenuActions({make("Light", "Themes/Light"), make("Dark", "Themes/Dark")});
    window.addMenuActions({make("Load Model", "Program/Load Model")});

    const QStringList program = actionTexts(window.getMenu("Program/"));
    EXPECT_EQ(1, program.count("Exit"));
    EXPECT_EQ("Exit", program.last());
    // The Themes batch adds nothing to Program except its separator, which is why two separators
    // end up side by side.
    EXPECT_EQ((QStringList{"---", "Save Model", "---", "---", "Load Model", "---", "Exit"}), program);
    EXPECT_EQ((QStringList{"Light", "Dark"}), actionTexts(window.getMenu("Themes/")));
    EXPECT_EQ((QStringList{"Program", "Widgets", "Themes"}), menuBarTitles(window));
}

TEST_F(MenuFixture, PathWithoutSlashGetsMenuBarMenuOfItsName)
{
    // A path with no slash names a menu bar menu of that name, not an entry called Exit in
    // Program.
    MenuAction* exitEntry = make("Quit now", "Exit");
    window.addMenuAction(exitEntry);
    QMenu* exitMenu = window.getMenu("Exit");
    ASSERT_NE(nullptr, exitMenu);
    EXPECT_EQ((QStringList{"Quit now"}), actionTexts(exitMenu));
    EXPECT_EQ((QStringList{"Program", "Widgets", "Exit"}), menuBarTitles(window));
}

TEST_F(MenuFixture, GetMenuCreatesOnlyMenusBeforeTheLastPart)
{
    // Without a trailing slash, B is treated as the last part, so only A is created and it stays
    // empty.
    QMenu* a = window.getMenu("A/B");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ("A", a->title());
    EXPECT_TRUE(a->actions().isEmpty());
    QMenu* b = window.getMenu("A/B/");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("B", b->title());
    // A second call with the same path returns the existing menu instead of making another.
    EXPECT_EQ(b, window.getMenu("A/B/"));
}

// ---------------------------------------------------------------------------------------------
// Docks
// ---------------------------------------------------------------------------------------------

namespace {
// Every area is allowed; area and visible set where the dock first goes and whether it starts
// shown.
DockWidgetInfo record(const QString& title, Qt::DockWidgetArea area, bool visible)
{
    return DockWidgetInfo(title, new QLabel(title), Qt::AllDockWidgetAreas, area, visible);
}
}

TEST(MainWindowDockTest, VisibleDocksOfOneAreaShareOneTabStackInListOrder)
{
    MainWindow window(nullptr);
    const QList<QDockWidget*> docks =
        window.addDocks({record("A", Qt::RightDockWidgetArea, true), record("Hidden", Qt::RightDockWidgetArea, false),
                         record("B", Qt::RightDockWidgetArea, true), record("Bottom", Qt::BottomDockWidgetArea, true),
                         record("C", Qt::RightDockWidgetArea, true)});
    ASSERT_EQ(5, docks.size());

    for (int i : {0, 2, 4})
        EXPECT_EQ(Qt::RightDockWidgetArea, window.dockWidgetArea(docks[i]));
    EXPECT_EQ(Qt::BottomDockWidgetArea, window.dockWidgetArea(docks[3]));
    const QList<QDockWidget*> stacked = window.tabifiedDockWidgets(docks[0]);
    EXPECT_TRUE(stacked.contains(docks[2]));
    EXPECT_TRUE(stacked.contains(docks[4]));
    // The hidden dock shares the right area but is not in the tab stack.
    EXPECT_FALSE(stacked.contains(docks[1]));
    EXPECT_FALSE(stacked.contains(docks[3]));

    QStringList tabOrder;
    // Only the right-area stack has three tabs, and its tab order must match the order of the
    // list.
    for (QTabBar* bar : window.findChildren<QTabBar*>()) {
        if (bar->count() == 3) {
            for (int i = 0; i < bar->count(); ++i)
                tabOrder << bar->tabText(i);
        }
    }
    EXPECT_EQ((QStringList{"A", "B", "C"}), tabOrder);

    // The Widgets menu has one toggle per dock, hidden ones included, in list order.
    QStringList toggles = actionTexts(window.getMenu("Widgets"));
    EXPECT_EQ((QStringList{"A", "Hidden", "B", "Bottom", "C"}), toggles);
}

TEST(MainWindowDockTest, HiddenDockIsDockedInItsAreaEachTimeItIsSwitchedOn)
{
    MainWindow window(nullptr);
    QDockWidget* hidden = window.addDock(record("Hidden", Qt::LeftDockWidgetArea, false));
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(hidden->toggleViewAction()->isChecked());

    hidden->toggleViewAction()->trigger();
    EXPECT_EQ(Qt::LeftDockWidgetArea, window.dockWidgetArea(hidden));
    EXPECT_FALSE(hidden->isHidden());

    // After the dock is moved to the top, switching it off and on again puts it back in the left
    // area given by its record.
    window.addDockWidget(Qt::TopDockWidgetArea, hidden);
    hidden->toggleViewAction()->trigger();
    EXPECT_TRUE(hidden->isHidden());
    hidden->toggleViewAction()->trigger();
    EXPECT_EQ(Qt::LeftDockWidgetArea, window.dockWidgetArea(hidden));
    EXPECT_FALSE(hidden->isHidden());
}

TEST(MainWindowDockTest, DockTakesTitleAreasAndContent)
{
    MainWindow window(nullptr);
    auto* content = new QLabel("content");
    QDockWidget* dock = window.addDock(DockWidgetInfo("Console", content, Qt::BottomDockWidgetArea,
                                                      Qt::BottomDockWidgetArea, true));
    EXPECT_EQ("Console", dock->windowTitle());
    // The allowed areas come from the record: here only the bottom area.
    EXPECT_EQ(Qt::BottomDockWidgetArea, dock->allowedAreas());
    // The content scrolls inside the dock when the dock is smaller than it.
    auto* scroll = qobject_cast<QScrollArea*>(dock->widget());
    ASSERT_NE(nullptr, scroll);
    EXPECT_EQ(content, scroll->widget());
    EXPECT_EQ(&window, dock->parent());
}

TEST(MainWindowTest, StartsTitledLumivaneWithProgramAndWidgetsMenus)
{
    MainWindow window(nullptr);
    EXPECT_EQ("Lumivane", window.windowTitle());
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ((QStringList{"Program", "Widgets"}), menuBarTitles(window));
    // A fresh Program menu holds only a separator and Exit, which later batches keep at the end.
    EXPECT_EQ((QStringList{"---", "Exit"}), actionTexts(window.getMenu("Program/")));
    EXPECT_EQ(static_cast<QWidget*>(window.getCanvas()), window.centralWidget());
    // Strong focus lets the canvas take keyboard focus both by tabbing and by clicking.
    EXPECT_EQ(Qt::StrongFocus, window.getCanvas()->focusPolicy());
}
