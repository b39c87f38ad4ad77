#include "MainWindow.h"

#include "Canvas.h"
#include "DockTabToolTips.h"
#include "LogHandlers.h"
#include "SplashScreen.h"
#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "core/DynamicLibrary.h"
#include "core/MenuAction.h"
#include "core/SceneInterface.h"
#include "core/Tavrin.h"
#include "core/UnsavedWorkDescriptionInterface.h"
#include "core/UnsavedWorkInterface.h"
#include "core/Util.h"
#include "gui/MinimumHeightFloor.h"
#include "gui/ScreenFit.h"
#include "gui/UnsavedChangesPrompt.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

// Sections:
//   - construction and destruction
//   - docks
//   - menus
//   - scene set-up, publishing and dropping a scene's docks, menus and status widgets
//   - the status bar's messages

MainWindow::MainWindow(SplashScreen* splash, QWidget* parent)
    : QMainWindow(parent)
    , form(new Ui::MainWindow)
    , splash(splash)
{
    form->setupUi(this);
    init();
    connect(form->actionExit_2, &QAction::triggered, this, &MainWindow::exitApplication);
    menus.insert("Program/", form->menuProgram);
}

// A scene's docks and actions go while its library is still loaded; then the canvas deletes
// the scenes and the core object.
MainWindow::~MainWindow()
{
    for (const QString& name : sceneUis.keys())
        dropScene(name);
    cleanup();
    delete form;
}

void MainWindow::init()
{
    setWindowTitle("Lumivane");
    setWindowIcon(QIcon(":/images/icon.png"));
    widgetsMenu = getMenu("Widgets");

    canvas = new Canvas();
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->setMinimumSize(minimumViewWidth, minimumViewHeight);
    setCentralWidget(canvas);
    connect(canvas, &Canvas::kill, this, &QWidget::close);
    connect(canvas, &Canvas::glInitialized, this, &MainWindow::setUpScenes);
    new DockTabToolTips(this);
}

// Escape closes the window through here; unsaved work of a scene is asked about first.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (mayDiscardUnsavedWork(QStringLiteral("Exit"))) {
        endReloads();
        event->accept();
        closeOtherWindows();
    } else {
        event->ignore();
    }
}

void MainWindow::closeOtherWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && !window->parentWidget() && window->isVisible())
            window->close();
    }
}

void MainWindow::exitApplication()
{
    if (mayDiscardUnsavedWork(QStringLiteral("Exit"))) {
        endReloads();
        QCoreApplication::exit(0);
    }
}

// A rebuilt plug-in that waited for the Exit question must not be loaded on the way out: it would
// ask about the work just discarded, or load a scene nobody sees.
void MainWindow::endReloads()
{
    if (!canvas || !canvas->getCore())
        return;
    for (const SceneEntry& entry : canvas->getScenes()) {
        if (DynamicLibrary* library = canvas->getCore()->library(entry.name))
            library->endReloads();
    }
}

// Only scenes that offer the unsaved-work questions are asked; any other scene simply goes.
bool MainWindow::mayDiscardUnsavedWork(const QString& step)
{
    if (!canvas)
        return true;
    for (SceneInterface* scene : canvas->loadedScenes()) {
        auto* work = dynamic_cast<UnsavedWorkInterface*>(scene);
        if (!work)
            continue;
        const auto save = [work] { return work->saveChanges(); };
        const bool unsaved = work->hasUnsavedChanges();
        if (!UnsavedChangesPrompt::mayDiscard(this, step, unsaved ? unsavedWorkDescription(scene) : QString(), unsaved,
                                              save))
            return false;
    }
    return true;
}

// The scene's own words for its unsaved work, where it offers them.
QString MainWindow::unsavedWorkDescription(SceneInterface* scene)
{
    auto* described = dynamic_cast<UnsavedWorkDescriptionInterface*>(scene);
    return described ? described->unsavedWorkDescription() : QString();
}

bool MainWindow::mayReplaceScene(SceneInterface* running, const QString& pluginFile)
{
    auto* work = dynamic_cast<UnsavedWorkInterface*>(running);
    if (!work)
        return true;
    const bool unsaved = work->hasUnsavedChanges();
    return UnsavedChangesPrompt::mayDiscard(
        this, QStringLiteral("Reload Plug-in"), unsaved ? unsavedWorkDescription(running) : QString(), unsaved,
        [work] { return work->saveChanges(); },
        [work, &pluginFile] {
            qWarning().noquote() << QStringLiteral("Reload of %1 discards %2 placed instances that were not saved")
                                        .arg(pluginFile)
                                        .arg(work->placedInstanceCount());
        });
}

void MainWindow::setLogFile(QFile* file)
{
    logFile = file;
}

Canvas* MainWindow::getCanvas() const
{
    return canvas;
}

void MainWindow::cleanup()
{
    delete canvas;
    canvas = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Docks
// ---------------------------------------------------------------------------------------------

QDockWidget* MainWindow::addDock(const DockWidgetInfo& info)
{
    auto* dock = new QDockWidget(Util::ownedCopy(info.title), this);
    dock->setAllowedAreas(Qt::DockWidgetAreas(info.allowedAreas));
    const auto area = Qt::DockWidgetArea(info.area);
    // A panel's "at least N pixels" must not squeeze its controls when the dock is small.
    MinimumHeightFloor::installBelow(info.widget);
    dock->setWidget(scrolled(info.widget));
    widgetsMenu->addAction(dock->toggleViewAction());
    if (isSideArea(area))
        homeAreas.insert(dock, area);

    if (info.visible) {
        addDockWidget(area, dock);
    } else {
        dock->hide();
        connect(dock->toggleViewAction(), &QAction::toggled, this, [this, dock, area](bool on) {
            if (on)
                addDockWidget(area, dock);
        });
    }
    return dock;
}

bool MainWindow::isSideArea(Qt::DockWidgetArea area)
{
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

// Side docks share the window's height with the menu bar, the console and the status bar, and its
// width with the view; the console shares the height with the view. A panel larger than its dock
// scrolls inside it instead of pushing the dock over the console or the view, or the window larger.
QWidget* MainWindow::scrolled(QWidget* content)
{
    if (!content)
        return content;
    return ScreenFit::scrollArea(content);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    arrangeSideDocks();
}

void MainWindow::arrangeSideDocks()
{
    const QList<QDockWidget*> left = shownDocks(Qt::LeftDockWidgetArea);
    QList<QDockWidget*> leftColumn = left;
    QList<QDockWidget*> rightColumn;
    for (QDockWidget* dock : shownDocks(Qt::RightDockWidgetArea)) {
        if (homeAreas.value(dock) == Qt::LeftDockWidgetArea)
            leftColumn.append(dock);
        else
            rightColumn.append(dock);
    }
    if (leftColumn.isEmpty() || rightColumn.isEmpty())
        return;

    const QList<QDockWidget*> movedRight = leftColumn.mid(left.size());
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const int room = width() - viewWidthTarget();
    const int leftWidth = fittingWidth(leftColumn);
    const int rightWidth = fittingWidth(rightColumn);
    const int bothColumnsWidth = leftWidth + rightWidth + 2 * separator;
    const bool bothColumnsFit = bothColumnsWidth <= room;
    const int columns = bothColumnsFit ? 2 : 1;
    const int shownWidth = bothColumnsFit ? leftColumn.first()->width() + rightColumn.first()->width() + 2 * separator
                                          : rightColumn.first()->width() + separator;
    // One column leaves the view more than two would: the view stays at what the two columns will
    // leave it, and the column takes the rest, so the view never narrows as the window grows.
    const int widestOneColumnView = windowWidthForColumns(bothColumnsWidth) - bothColumnsWidth;
    const bool viewBeyondTwoColumns = !bothColumnsFit && width() - shownWidth > widestOneColumnView;
    if (columns == sideColumnCount && shownWidth <= room && !viewBeyondTwoColumns)
        return;
    sideColumnCount = columns;
    if (bothColumnsFit) {
        moveDocks(movedRight, Qt::LeftDockWidgetArea);
        resizeDocks({leftColumn.first(), rightColumn.first()}, {leftWidth, rightWidth}, Qt::Horizontal);
    } else {
        moveDocks(left, Qt::RightDockWidgetArea);
        const int fitting = std::max(std::max(leftWidth, rightWidth), width() - widestOneColumnView - separator);
        const int columnWidth = std::min(fitting, room - separator);
        resizeDocks({rightColumn.first()}, {std::max(0, columnWidth)}, Qt::Horizontal);
    }
}

// The narrowest window whose view keeps its share beside side columns this wide.
int MainWindow::windowWidthForColumns(int columnsWidth)
{
    int windowWidth = std::max(minimumViewWidth + columnsWidth, int(columnsWidth / (1.0 - viewWidthShare)));
    while (windowWidth - viewWidthTarget(windowWidth) < columnsWidth)
        ++windowWidth;
    return windowWidth;
}

int MainWindow::viewWidthTarget(int windowWidth)
{
    return std::max(minimumViewWidth, int(viewWidthShare * windowWidth));
}

// The docks of the area that are switched on (in front or behind a tab), in the window and not
// floating. Asked while the window is first shown, docks are not visible yet but not hidden either.
QList<QDockWidget*> MainWindow::shownDocks(Qt::DockWidgetArea area) const
{
    QList<QDockWidget*> docks;
    for (QDockWidget* dock : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!dock->isHidden() && !dock->isFloating() && dockWidgetArea(dock) == area)
            docks.append(dock);
    }
    return docks;
}

// The width at which every panel of the column shows whole beside its vertical scroll bar.
int MainWindow::fittingWidth(const QList<QDockWidget*>& docks)
{
    int width = 0;
    for (QDockWidget* dock : docks) {
        auto* area = qobject_cast<QScrollArea*>(dock->widget());
        QWidget* panel = area && area->widget() ? area->widget() : dock->widget();
        if (!panel)
            continue;
        const int bar = area ? area->verticalScrollBar()->sizeHint().width() : 0;
        const int frame = dock->width() - dock->contentsRect().width();
        width = std::max(width, panel->minimumSizeHint().width() + bar + frame);
    }
    return width;
}

int MainWindow::viewWidthTarget() const
{
    return viewWidthTarget(width());
}

// Docks moved into an area join the tab stack of the docks already there.
void MainWindow::moveDocks(const QList<QDockWidget*>& docks, Qt::DockWidgetArea area)
{
    QList<QDockWidget*> stack = shownDocks(area);
    for (QDockWidget* dock : docks) {
        addDockWidget(area, dock);
        if (!stack.isEmpty())
            tabifyDockWidget(stack.last(), dock);
        stack.append(dock);
    }
}

// The visible docks of each area end up as one tabbed stack, in list order.
QList<QDockWidget*> MainWindow::addDocks(const QList<DockWidgetInfo>& infos)
{
    QList<QDockWidget*> docks;
    QMap<int, QList<QDockWidget*>> visibleByArea;
    for (const DockWidgetInfo& info : infos) {
        QDockWidget* dock = addDock(info);
        docks.append(dock);
        QList<QDockWidget*>& areaDocks = visibleByArea[info.area];
        if (info.visible)
            areaDocks.append(dock);
    }
    for (const QList<QDockWidget*>& areaDocks : visibleByArea) {
        for (int i = 0; i + 1 < areaDocks.size(); ++i)
            tabifyDockWidget(areaDocks[i], areaDocks[i + 1]);
    }
    return docks;
}

// ---------------------------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------------------------

void MainWindow::addMenuActions(const QList<MenuAction*>& actions)
{
    for (MenuAction* action : actions)
        addMenuAction(action);
    form->menuProgram->addSeparator();
    form->menuProgram->addAction(form->actionExit_2);
}

// "Program/Export/Image" goes into the submenu "Export" of "Program"; a path without "/" gets a
// menu-bar menu of its own name; an empty path or one already taken is skipped.
void MainWindow::addMenuAction(MenuAction* action)
{
    if (!action)
        return;
    const QString path = Util::ownedCopy(action->getMenuPath());
    if (path.isEmpty() || actionsByPath.contains(path))
        return;
    const int lastSlash = path.lastIndexOf('/');
    const QString menuPath = lastSlash < 0 ? path : path.left(lastSlash + 1);
    QMenu* menu = getMenu(menuPath);
    if (!menu)
        return;
    menu->addAction(action);
    actionsByPath.insert(path, action);
}

// Finds or creates the menus along a path; the last part of a path names an entry, not a menu,
// so it is created only when it is the first part.
QMenu* MainWindow::getMenu(const QString& path)
{
    const QStringList parts = path.split('/', Qt::KeepEmptyParts);
    QString key;
    QMenu* current = nullptr;
    for (int i = 0; i < parts.size(); ++i) {
        key += parts[i] + "/";
        if (menus.contains(key)) {
            current = menus.value(key);
        } else if (i == 0) {
            current = menuBar()->addMenu(Util::ownedCopy(parts[i]));
            menus.insert(key, current);
        } else if (i + 1 < parts.size() && current) {
            current = current->addMenu(Util::ownedCopy(parts[i]));
            menus.insert(key, current);
        }
    }
    return current;
}

void MainWindow::forgetAction(QAction* action)
{
    for (auto it = actionsByPath.begin(); it != actionsByPath.end();) {
        if (it.value() == action)
            it = actionsByPath.erase(it);
        else
            ++it;
    }
}

// A scene's first batch puts its "Program" entries before a separator of its own. A reloaded
// scene's entries go back before that separator, in the order of the first load, and the batch's
// new separator goes: a reload changes neither the order nor the number of separators.
void MainWindow::keepProgramEntriesInPlace(const QString& sceneName, const QList<QAction*>& programBefore)
{
    QMenu* program = form->menuProgram;
    QList<QAction*> added;
    for (QAction* action : program->actions()) {
        if (!programBefore.contains(action))
            added.append(action);
    }
    if (added.isEmpty() || !added.last()->isSeparator())
        return;
    QAction* batchSeparator = added.takeLast();
    QPointer<QAction>& sceneSeparator = programSeparators[sceneName];
    if (!sceneSeparator) {
        sceneSeparator = batchSeparator;
        return;
    }
    program->removeAction(batchSeparator);
    delete batchSeparator;
    for (QAction* action : added) {
        program->removeAction(action);
        program->insertAction(sceneSeparator, action);
    }
}

// Submenus that held only a dropped scene's entries go with them (and so do their parents once
// empty), so that a reload makes them again in the order of its entries. Menu-bar menus stay.
void MainWindow::removeEmptiedSubmenus(QSet<QMenu*> candidates)
{
    while (!candidates.isEmpty()) {
        QMenu* menu = *candidates.begin();
        candidates.erase(candidates.begin());
        const QString key = menus.key(menu);
        const int parentEnd = key.lastIndexOf('/', key.size() - 2);
        if (key.isEmpty() || parentEnd < 0 || !menu->actions().isEmpty())
            continue;
        QMenu* parent = menus.value(key.left(parentEnd + 1));
        if (!parent)
            continue;
        parent->removeAction(menu->menuAction());
        menus.remove(key);
        delete menu;
        candidates.insert(parent);
    }
}

// ---------------------------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------------------------

QList<SceneEntry> MainWindow::configuredScenes()
{
    return {{"kestrow", 0, 0}};
}

QString MainWindow::pluginFileName(const QString& sceneName)
{
    return sceneName + "/build/debug/" + sceneName + ".so";
}

// Runs inside the canvas's OpenGL set-up, with its context current.
void MainWindow::setUpScenes()
{
    Tavrin* core = canvas->getCore();
    commandLine = new CommandLine(core);
    commandLine->init();
    commandLine->setLogFile(logFile);
    addDock(DockWidgetInfo("Command Line", commandLine->getWidget(), Qt::BottomDockWidgetArea,
                           Qt::BottomDockWidgetArea, true));

    qDebug() << "Loading Scenes...";
    // The canvas composes into "_" and draws with "blit" every frame, scene or not.
    core->setShaderPath(Util::shaderRoot());
    core->addShader("blit", "effects/fullscreenrect.vs", "effects/blit.fs");
    core->addFbo("_");

    const QList<SceneEntry> scenes = configuredScenes();
    addStatusMessageLabel();
    DynamicLibrary::setPath("../scenes/");
    for (const SceneEntry& entry : scenes)
        loadScene(entry);
    canvas->setCurrentScene(scenes.first().name);

    qInstallMessageHandler(consoleMessageHandler);
    // The window shows its scene from the next frame on: the splash screen has done its job and
    // must not stay on top of it. The keyboard goes to the window, not to where the splash was.
    if (splash) {
        splash->close();
        activateWindow();
    }
}

void MainWindow::loadScene(const SceneEntry& entry)
{
    Tavrin* core = canvas->getCore();
    canvas->addScene(entry);
    auto* library = new DynamicLibrary(pluginFileName(entry.name), entry.start, entry.end, core);
    core->addLibrary(entry.name, library);
    const QString name = entry.name;
    connect(library, &DynamicLibrary::aboutToReload, this, [this, name]() { dropScene(name); });
    connect(library, &DynamicLibrary::reloaded, this, [this, name]() { publishScene(name); });
    library->setReleaseGuard([this, library](SceneInterface* running) {
        return mayReplaceScene(running, library->getFilePath());
    });

    SceneInterface* scene = core->library(name)->getInterface();
    if (scene && splash) {
        splash->setTitle("tavrin: " + scene->getName(), Qt::black);
        splash->setSubtitle(Util::ownedCopy(scene->getVersion()), Qt::black);
    }
    library->initInterface();
    publishScene(name);
}

// Gives a freshly initialised scene its frame buffer, docks, menus, dispatcher and status bar.
// Every text the window keeps from the scene is copied: the plug-in's literals go with its library.
void MainWindow::publishScene(const QString& name)
{
    Tavrin* core = canvas->getCore();
    DynamicLibrary* library = core->library(name);
    SceneInterface* scene = library ? library->getInterface() : nullptr;
    if (!scene) {
        qWarning() << "No scene for" << name << ": running with the console only";
        return;
    }

    core->addFbo(name);
    SceneUi& ui = sceneUis[name];
    const QList<QDockWidget*> docks = addDocks(scene->widgets());
    for (QDockWidget* dock : docks)
        ui.docks.append(dock);
    restoreDockStates(name, docks);
    // Set up inside the window's first showing, the docks are placed only once it is done.
    sideColumnCount = 0;
    QTimer::singleShot(0, this, &MainWindow::arrangeSideDocks);
    const QList<MenuAction*> actions = scene->getMenuActions();
    const QList<QAction*> programBefore = form->menuProgram->actions();
    addMenuActions(actions);
    keepProgramEntriesInPlace(name, programBefore);
    for (MenuAction* action : actions)
        ui.actions.append(action);

    QStatusBar* bar = statusBar();
    const QList<QWidget*> statusBefore = bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    scene->setCommandLine(commandLine);
    scene->setStatusBar(bar);
    for (QWidget* widget : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!statusBefore.contains(widget))
            ui.statusWidgets.append(widget);
    }

    setWindowTitle(scene->getName() + " " + scene->getVersion());
    if (QIcon* icon = scene->getIcon())
        setWindowIcon(*icon);
}

// Removes everything the scene handed over while its library is still loaded: the dock widgets
// (and with them their command receivers), the menu actions and the status widgets.
void MainWindow::dropScene(const QString& name)
{
    const SceneUi ui = sceneUis.take(name);
    QHash<QString, bool>& dockStates = dockStatesOfDroppedScenes[name];
    for (const QPointer<QDockWidget>& dock : ui.docks) {
        if (dock)
            dockStates.insert(dock->windowTitle(), dock->toggleViewAction()->isChecked());
    }
    QSet<QMenu*> menusOfActions;
    for (const QPointer<MenuAction>& action : ui.actions) {
        if (!action)
            continue;
        for (QWidget* widget : action->associatedWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget))
                menusOfActions.insert(menu);
        }
        forgetAction(action);
        delete action.data();
    }
    removeEmptiedSubmenus(menusOfActions);
    for (const QPointer<QDockWidget>& dock : ui.docks) {
        if (!dock)
            continue;
        homeAreas.remove(dock);
        removeDockWidget(dock);
        delete dock.data();
    }
    for (const QPointer<QWidget>& widget : ui.statusWidgets)
        delete widget.data();
    setWindowTitle("Lumivane");
}

// A dock the scene offers closed is docked in its area when its entry in "Widgets" is switched on.
// The state is set outright: a dock placed just now is shown only once the event loop runs, so its
// entry does not tell yet whether it will be open.
void MainWindow::restoreDockStates(const QString& sceneName, const QList<QDockWidget*>& docks)
{
    const QHash<QString, bool> states = dockStatesOfDroppedScenes.take(sceneName);
    for (QDockWidget* dock : docks) {
        const auto state = states.constFind(dock->windowTitle());
        if (state == states.constEnd())
            continue;
        dock->toggleViewAction()->setChecked(state.value());
        dock->setVisible(state.value());
    }
}

// ---------------------------------------------------------------------------------------------
// The status bar's messages
// ---------------------------------------------------------------------------------------------

// QStatusBar paints a message only in the room its permanent widgets leave, and a scene's labels
// may take all of it. The message shows in a permanent label ahead of them instead, for as long as
// the bar keeps it. Without a stretch of its own the label is given the width of its text before
// stretching labels grow; it gives way only where the window is too narrow for it, rather than
// widening the window.
void MainWindow::addStatusMessageLabel()
{
    QStatusBar* bar = statusBar();
    auto* label = new QLabel(bar);
    label->setObjectName(statusMessageName);
    label->setMinimumWidth(1);
    bar->insertPermanentWidget(0, label);
    connect(bar, &QStatusBar::messageChanged, label, &QLabel::setText);
}
