#pragma once

// The host's main window around the canvas.
//   - menus built from menu paths, docks from dock records
//   - scene set-up when the canvas has its context
//   - what a scene gave the window, dropped before a reload and taken again after it, with the
//     docks the user had open opened again
//   - the status bar's messages, shown in a label of their own

#include "SceneEntry.h"
#include "core/DockWidgetInfo.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

class Canvas;
class DynamicLibrary;
class MenuAction;
class QAction;
class QCloseEvent;
class QResizeEvent;
class QDockWidget;
class QFile;
class QMenu;
class SceneInterface;
class SplashScreen;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The 3D view is never smaller than this, and it keeps at least viewWidthShare of the
    // window's width: the side docks give way to it.
    static constexpr int minimumViewWidth = 200;
    static constexpr int minimumViewHeight = 120;
    static constexpr double viewWidthShare = 0.4;
    // The status bar's label that shows its current message.
    static constexpr const char* statusMessageName = "statusMessage";

    explicit MainWindow(SplashScreen* splash, QWidget* parent = nullptr);
    ~MainWindow() override;

    void init();
    void setLogFile(QFile* file);
    QDockWidget* addDock(const DockWidgetInfo& info);
    QList<QDockWidget*> addDocks(const QList<DockWidgetInfo>& infos);
    void addMenuActions(const QList<MenuAction*>& actions);
    void addMenuAction(MenuAction* action);
    QMenu* getMenu(const QString& path);
    Canvas* getCanvas() const;

    // The scenes the host loads: one plug-in, active for all times.
    static QList<SceneEntry> configuredScenes();
    static QString pluginFileName(const QString& sceneName);

public slots:
    void cleanup();
    // Ends the program with code 0 once unsaved work was saved or discarded.
    void exitApplication();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void setUpScenes();

private:
    // What one scene handed the window; all of it is removed before the scene goes.
    struct SceneUi
    {
        QList<QPointer<QDockWidget>> docks;
        QList<QPointer<MenuAction>> actions;
        QList<QPointer<QWidget>> statusWidgets;
    };

    void loadScene(const SceneEntry& entry);
    void publishScene(const QString& name);
    void dropScene(const QString& name);
    void restoreDockStates(const QString& sceneName, const QList<QDockWidget*>& docks);
    void addStatusMessageLabel();
    // The program ends with its main window: windows of their own that a scene opened (a rule
    // editor) close with it, or they would keep the program running without its main window.
    void closeOtherWindows();
    void forgetAction(QAction* action);
    void keepProgramEntriesInPlace(const QString& sceneName, const QList<QAction*>& programBefore);
    void removeEmptiedSubmenus(QSet<QMenu*> candidates);
    static bool isSideArea(Qt::DockWidgetArea area);
    static QWidget* scrolled(QWidget* content);
    // Side docks in two columns where both fit beside the view's share of the window, else the
    // left ones join the right column's tab stack; the columns are then sized to what their
    // panels need, as far as the view leaves room. Nothing moves while the count of columns stays,
    // the view keeps its share and the view is no wider than two columns would leave it.
    void arrangeSideDocks();
    QList<QDockWidget*> shownDocks(Qt::DockWidgetArea area) const;
    static int fittingWidth(const QList<QDockWidget*>& docks);
    int viewWidthTarget() const;
    static int viewWidthTarget(int windowWidth);
    static int windowWidthForColumns(int columnsWidth);
    void moveDocks(const QList<QDockWidget*>& docks, Qt::DockWidgetArea area);
    // Asks each scene with unsaved work; false when the user cancelled or a save failed.
    bool mayDiscardUnsavedWork(const QString& step);
    static QString unsavedWorkDescription(SceneInterface* scene);
    // Once the program's end is decided, no scene is reloaded any more.
    void endReloads();
    // The same question before a reload replaces the running scene; a discard is logged as a
    // warning with the placed instances it drops.
    bool mayReplaceScene(SceneInterface* running, const QString& pluginFile);

    Ui::MainWindow* form;
    QMenu* widgetsMenu = nullptr;
    QPointer<SplashScreen> splash;
    QFile* logFile = nullptr;
    QMap<QString, QMenu*> menus;
    QMap<QString, QAction*> actionsByPath;
    Canvas* canvas = nullptr;
    QHash<QString, SceneUi> sceneUis;
    // The separator each scene's first menu batch put into "Program"; it outlives reloads and marks
    // where the scene's entries go back.
    QHash<QString, QPointer<QAction>> programSeparators;
    // The side area each scene dock was given; docks moved to the other column go back to it.
    QHash<QDockWidget*, Qt::DockWidgetArea> homeAreas;
    // Whether each dock of a dropped scene was open, by scene and dock title: the reloaded scene's
    // docks open as the user left them, not as the scene offers them at first.
    QHash<QString, QHash<QString, bool>> dockStatesOfDroppedScenes;
    // How many side columns the docks were last arranged in; 0 until new docks are placed. The
    // columns are sized only when this changes or they leave the view too little room, so a
    // separator the user dragged stays put.
    int sideColumnCount = 0;
};
