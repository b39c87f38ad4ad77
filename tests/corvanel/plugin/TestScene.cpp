/*
 * Implements the test scene: each call the host makes is logged with the variant's version, so a
 * test can read back what happened and in which copy. Rendering clears the frame buffer kestrow to
 * the variant's colour. Init creates one texture and the destructor deletes it, each only while
 * the core object's context is current. setCommandLine registers the dock only if widgets ran
 * before it. Commands set the unsaved flag and the placed-instance count that the unsaved-work
 * queries report, and saveChanges clears the flag.
 */
#include "TestScene.h"

#include "TestDock.h"
#include "commands/CommandLine.h"
#include "core/MenuAction.h"
#include "core/Tavrin.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QStatusBar>

// Version and colour come from the macros that differ per plug-in variant.
TestScene::TestScene()
    : version(TEST_SCENE_VERSION)
    , colour(TEST_SCENE_COLOUR)
{
    qDebug() << "testscene: created" << version;
}

TestScene::~TestScene()
{
    // The texture is deleted only with the core's context current; otherwise it is left alone and
    // the log shows context false.
    const bool ownContext = hasOwnContext();
    if (texture && ownContext)
        core->glDeleteTextures(1, &texture);
    qDebug() << "testscene: destroyed" << version << "context" << ownContext;
}

// Whether the core object's context is the current one, as it must be for the scene's GL work.
bool TestScene::hasOwnContext() const
{
    return core && QOpenGLContext::currentContext() == core->getContext();
}

// Creates one texture, as real scenes create their GL objects here.
void TestScene::init()
{
    // Without the context current, texture stays 0, so the destructor's delete is skipped as well.
    const bool ownContext = hasOwnContext();
    if (ownContext)
        core->glGenTextures(1, &texture);
    qDebug() << "testscene: init" << version << "core" << (core != nullptr) << "context" << ownContext;
}

void TestScene::setStart(int timeMs)
{
    qDebug() << "testscene: start" << timeMs;
    Scene::setStart(timeMs);
}

void TestScene::setEnd(int timeMs)
{
    qDebug() << "testscene: end" << timeMs;
    Scene::setEnd(timeMs);
}

// Logged once: the host sends the same list every frame.
void TestScene::setParameters(QVariantList parameters)
{
    if (!parametersLogged) {
        parametersLogged = true;
        // True only for exactly four parameters whose first two are identity matrices; the third
        // and fourth are logged as int and double, or as -1 when the count is not four.
        const bool identities = parameters.size() == 4 && parameters[0].value<QMatrix4x4>().isIdentity()
            && parameters[1].value<QMatrix4x4>().isIdentity();
        qDebug() << "testscene: parameters" << parameters.size() << identities
                 << (parameters.size() == 4 ? parameters[2].toInt() : -1)
                 << (parameters.size() == 4 ? parameters[3].toDouble() : -1.0);
    }
    // Passed on every call, logged or not, so the base always receives the latest list.
    Scene::setParameters(parameters);
}

void TestScene::render(int timeMs)
{
    // Counted before the core check, so the first call is logged even when nothing can be drawn.
    if (renderedFrames++ == 0)
        qDebug() << "testscene: first render" << version << "at" << timeMs;
    if (!core)
        return;
    QOpenGLFramebufferObject* target = core->fbo("kestrow");
    if (!target)
        return;
    target->bind();
    core->glViewport(0, 0, target->width(), target->height());
    core->glClearColor(colour.redF(), colour.greenF(), colour.blueF(), 1);
    core->glClear(GL_COLOR_BUFFER_BIT);
    target->release();
}

void TestScene::cleanup()
{
    qDebug() << "testscene: cleanup" << version;
}

void TestScene::setCommandLine(CommandLine* commandLine)
{
    qDebug() << "testscene: command line" << (commandLine != nullptr);
    if (!commandLine)
        return;
    // dock is set only by widgets(), and being a QPointer it reads null once that dock is
    // destroyed, so only a living dock is registered.
    if (dock)
        commandLine->registerICommand(dock);
    commandLine->registerICommand(this);
}

void TestScene::setStatusBar(QStatusBar* statusBar)
{
    qDebug() << "testscene: status bar" << (statusBar != nullptr);
    // addPermanentWidget reparents the label to the status bar, which then owns it.
    if (statusBar)
        statusBar->addPermanentWidget(new QLabel("status " + version));
}

// One visible command-driven dock, as the real scene has them, and one hidden dock.
QList<DockWidgetInfo> TestScene::widgets()
{
    // A second call makes another dock and repoints dock at it, so a later setCommandLine
    // registers only the newest.
    dock = new TestDock(version);
    return {DockWidgetInfo("Test Dock " + version, dock, Qt::RightDockWidgetArea, Qt::RightDockWidgetArea, true),
            DockWidgetInfo("Hidden Dock " + version, new QLabel("hidden"), Qt::RightDockWidgetArea,
                           Qt::RightDockWidgetArea, false)};
}

QList<MenuAction*> TestScene::getMenuActions()
{
    // Report sits under Program/Export with order 10 and logs when triggered; Test View gets a
    // path but no order and no handler.
    auto* report = new MenuAction("Report");
    report->setMenuPath("Program/Export/Report");
    report->setMenuOrder(10);
    // With this as context, the connection ends when the scene is destroyed.
    connect(report, &QAction::triggered, this, [this] { qDebug() << "testscene: report" << version; });
    auto* view = new MenuAction("Test View");
    view->setMenuPath("Views/Test View");
    return {report, view};
}

QString TestScene::getName()
{
    return "testscene";
}

QIcon* TestScene::getIcon()
{
    return nullptr;
}

QString TestScene::getVersion()
{
    return version;
}

void TestScene::mousePressEvent(QMouseEvent*)
{
    qDebug() << "testscene: mouse press";
}

void TestScene::keyPressEvent(QKeyEvent* event)
{
    qDebug() << "testscene: key pressed" << event->key();
}

void TestScene::keyReleaseEvent(QKeyEvent* event)
{
    qDebug() << "testscene: key released" << event->key();
}

bool TestScene::showHandCursor()
{
    return false;
}

void TestScene::resizeGL(int width, int height)
{
    qDebug() << "testscene: resize" << width << height;
}

bool TestScene::hasUnsavedChanges()
{
    return unsaved;
}

bool TestScene::saveChanges()
{
    qDebug() << "testscene: saved";
    // Saving always succeeds, so hasUnsavedChanges answers false until another set turns the flag
    // on.
    unsaved = false;
    return true;
}

int TestScene::placedInstanceCount()
{
    return placedInstances;
}

// "set testscene unsaved=true" gives the scene unsaved work, "set testscene placed=221" that many
// placed instances.
QVariant TestScene::processCommand(const Command& command)
{
    // Both keys are checked on one command, so a set carrying both applies both; any set then
    // answers an invalid QVariant, and only list answers with the scene's version.
    if (command.command == "set" && command.args.contains("unsaved"))
        unsaved = command.args.value("unsaved").toBool();
    if (command.command == "set" && command.args.contains("placed"))
        placedInstances = command.args.value("placed").toInt();
    if (command.command != "list")
        return QVariant();
    return QVariant::fromValue(QList<QString>{"scene " + version});
}
