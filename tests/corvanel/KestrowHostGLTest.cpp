// The host in this process with the real modeling plug-in: docks, menus, status bar, and console
// commands that place, select and measure instances and save the model.

#include "../kestrow/scene/ModelingDataFixture.h"
#include "Canvas.h"
#include "LogHandlers.h"
#include "MainWindow.h"
#include "FrameWait.h"
#include "PluginLayoutFixture.h"
#include "StatusMessageLabel.h"
#include "Themes.h"
#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "core/DynamicLibrary.h"
#include "core/Tavrin.h"
#include "core/TavrinObject.h"
#include "plugins/views/MViewLayer.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"
#include "core/SceneInterface.h"
#include "core/UnsavedWorkInterface.h"
#include "core/SmoothCamera.h"
#include "gui/UnsavedChangesPrompt.h"
#include "support/MessageCapture.h"
#include "support/ModalScript.h"
#include "support/SidewaysFit.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QMap>
#include <QMatrix4x4>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QHelpEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QOpenGLFramebufferObject>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <ostream>
#include <unistd.h>

namespace {

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu ? menu->actions() : QList<QAction*>()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// The user's answer to the question about unsaved work.
ModalScript::Step answerUnsavedWork(QMessageBox::StandardButton button)
{
    return modal::answerQuestionNamed(UnsavedChangesPrompt::objectName, button);
}

class KestrowHostGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(layout.pluginFile());
        ASSERT_TRUE(QFile::copy(KESTROW_PLUGIN_FILE, layout.pluginFile()));
        ASSERT_TRUE(writeData());
        window = std::make_unique<MainWindow>(nullptr);
        window->resize(initialSize());
        window->show();
        ASSERT_TRUE(FrameWait::waitForFirstFrames(window->getCanvas(), 4)) << "no frames";
    }

    virtual bool writeData() { return ModelingDataFixture::write(layout.workDirectory()); }
    // The size the window is shown at, as main gives it the size read from "window-size.txt".
    virtual QSize initialSize() const { return QSize(900, 700); }

    void TearDown() override
    {
        window.reset();
        qInstallMessageHandler(nullptr);
    }

    // Types a line at the end of the console, as a user does, and lets a few frames pass.
    void type(const QString& line)
    {
        auto* text = commandLine->getWidget()->findChild<QTextEdit*>("textEdit");
        ASSERT_NE(nullptr, text);
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(line + "\n");
        ASSERT_TRUE(FrameWait::waitForFrames(window->getCanvas(), 2));
    }

    // Rebuilds the plug-in as a linker writes it (a new file renamed over the old one) and waits
    // until its scene has replaced the running one and drawn a few frames.
    void rebuildPlugin()
    {
        DynamicLibrary* library = window->getCanvas()->getCore()->library("kestrow");
        ASSERT_NE(nullptr, library);
        QSignalSpy reloaded(library, &DynamicLibrary::reloaded);
        ASSERT_TRUE(layout.installFile(KESTROW_PLUGIN_FILE));
        ASSERT_TRUE(waitUntil([&] { return reloaded.count() == 1; }, 60000)) << "the rebuilt plug-in was not loaded";
        ASSERT_TRUE(FrameWait::waitForFrames(window->getCanvas(), 3));
    }

    PluginLayout layout;
    std::unique_ptr<MainWindow> window;
};

TEST_F(KestrowHostGLTest, PublishesTitleDocksMenusAndStatusLabels)
{
    EXPECT_EQ("modeling v1.0.3", window->windowTitle());
    const QStringList docks = actionTexts(window->getMenu("Widgets"));
    for (const char* title : {"Elements Library", "Editor", "Curve Generator", "Modeling", "Scene", "Selections",
                              "Visibility", "Molecule Renderer"})
        EXPECT_TRUE(docks.contains(title)) << title;
    EXPECT_EQ((QStringList{"Protein Colors"}), actionTexts(window->getMenu("Program/Import/")));
    EXPECT_EQ((QStringList{"Rules", "Image", "Protein Colors"}), actionTexts(window->getMenu("Program/Export/")));
    EXPECT_TRUE(actionTexts(window->getMenu("Views/")).contains("ImGui"));

    QStringList labels;
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_FALSE(labels.filter(QRegularExpression(R"(^\[\d+,\d+\]$)")).isEmpty()) << labels.join(" | ").toStdString();
    EXPECT_FALSE(labels.filter(QRegularExpression(R"(^Pixel Value: \()")).isEmpty());
    EXPECT_FALSE(labels.filter(QRegularExpression(R"( FPS$)")).isEmpty());
}

// From 1024 x 640 up the docks keep off the console and the status bar (panels taller than their
// room scroll), the console shows at least six lines and the window keeps the size it was given.
TEST_F(KestrowHostGLTest, DocksLeaveConsoleAndStatusBarFreeFrom1024x640Up)
{
    QDockWidget* console = nullptr;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        console = dock->windowTitle() == "Command Line" ? dock : console;
    ASSERT_NE(nullptr, console);
    auto* consoleText = console->findChild<QTextEdit*>("textEdit");
    ASSERT_NE(nullptr, consoleText);

    for (const QSize size : {QSize(1024, 640), QSize(1920, 1080)}) {
        SCOPED_TRACE(::testing::PrintToString(QRect(QPoint(), size)));
        window->resize(size);
        ASSERT_TRUE(FrameWait::waitForFrames(window->getCanvas(), 3));
        EXPECT_EQ(size, window->size()) << "the docks' minimum sizes forced the window larger";

        const QRect consoleArea = console->geometry();
        const QRect statusArea = window->statusBar()->geometry();
        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
            // Docks behind the current tab of their stack are kept outside the window.
            if (dock == console || !dock->isVisible() || dock->isFloating()
                || !window->rect().intersects(dock->geometry()))
                continue;
            SCOPED_TRACE(dock->windowTitle().toStdString());
            EXPECT_FALSE(dock->geometry().intersects(consoleArea)) << ::testing::PrintToString(dock->geometry());
            EXPECT_FALSE(dock->geometry().intersects(statusArea)) << ::testing::PrintToString(dock->geometry());
        }
        EXPECT_GE(consoleText->viewport()->height(), 6 * consoleText->fontMetrics().lineSpacing());
    }
}

TEST_F(KestrowHostGLTest, ConsoleCommandsPlaceSelectMeasureAndSaveTheModel)
{
    MessageCapture messages;
    type("action library addIngredient=first");
    type("action library addIngredient=second");
    type("action selections select=proteins:2,3");
    type("action selections measureDistance");
    type("action modeling saveModel=typed.model.txt");

    QFile saved(layout.workDirectory() + "/typed.model.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().isEmpty());
    for (const auto& message : messages.messages())
        EXPECT_TRUE(message.type == QtDebugMsg || message.type == QtInfoMsg) << message.text.toStdString();
}

// The modeling scene keeps asking before its unsaved work goes; once saved, Escape closes at once.
TEST_F(KestrowHostGLTest, EscapeAsksAboutUnsavedInstancesUntilTheyAreSaved)
{
    Canvas* canvas = window->getCanvas();
    ASSERT_TRUE(waitUntil([canvas] { return canvas->sceneTime() > Canvas::keyGraceMs; }, 5000));
    type("action library addIngredient=first");
    ModalScript cancelled;
    cancelled.play([canvas] { QTest::keyClick(canvas, Qt::Key_Escape); },
                   {answerUnsavedWork(QMessageBox::Cancel)});
    EXPECT_EQ(1u, cancelled.stepsTaken());
    EXPECT_EQ(QStringList(), cancelled.unexpectedWindows());
    EXPECT_TRUE(window->isVisible());

    type("action modeling saveModel=escape.model.txt");
    ModalScript saved;
    saved.play([canvas] { QTest::keyClick(canvas, Qt::Key_Escape); }, {});
    EXPECT_EQ(QStringList(), saved.unexpectedWindows());
    EXPECT_FALSE(window->isVisible());
}

// A rebuilt plug-in while instances are unsaved: Cancel keeps the running scene with its instances;
// Discard replaces it and says in a warning how many placed instances went.
TEST_F(KestrowHostGLTest, ReloadOverUnsavedInstancesAsksAndCancelKeepsThem)
{
    DynamicLibrary* library = window->getCanvas()->getCore()->library("kestrow");
    ASSERT_NE(nullptr, library);
    type("action library addIngredient=first");
    type("action library addIngredient=second");
    SceneInterface* running = library->getInterface();
    auto* work = dynamic_cast<UnsavedWorkInterface*>(running);
    ASSERT_NE(nullptr, work) << "the modeling scene answers the unsaved-work questions";
    const int placed = work->placedInstanceCount();
    ASSERT_GT(placed, 0);
    ASSERT_TRUE(work->hasUnsavedChanges());

    MessageCapture messages;
    ASSERT_TRUE(layout.installFile(KESTROW_PLUGIN_FILE));
    bool cancelledReload = false;
    ModalScript cancel;
    cancel.play(
        [&] {
            cancelledReload = waitUntil(
                [&] { return !messages.texts().filter("DynamicLibrary: reload of").isEmpty(); }, programWaitMs);
        },
        {answerUnsavedWork(QMessageBox::Cancel)});
    ASSERT_TRUE(cancelledReload) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(1u, cancel.stepsTaken());
    EXPECT_EQ(QStringList(), cancel.unexpectedWindows());
    EXPECT_FALSE(messages.contains("UNLOADING MODELLING SCENE")) << "a cancelled reload unloads no scene";
    EXPECT_EQ(running, library->getInterface());
    EXPECT_EQ(placed, work->placedInstanceCount());
    EXPECT_TRUE(work->hasUnsavedChanges());
    type("action library addIngredient=first");
    EXPECT_GT(work->placedInstanceCount(), placed) << "the kept scene goes on working";
    const int placedAtDiscard = work->placedInstanceCount();

    QSignalSpy reloaded(library, &DynamicLibrary::reloaded);
    ASSERT_TRUE(layout.installFile(KESTROW_PLUGIN_FILE));
    ModalScript discard;
    discard.play([&] { waitUntil([&] { return reloaded.count() == 1; }, programWaitMs); },
                 {answerUnsavedWork(QMessageBox::Discard)});
    ASSERT_EQ(1, reloaded.count()) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(1u, discard.stepsTaken());
    EXPECT_EQ(QStringList(), discard.unexpectedWindows());
    EXPECT_TRUE(messages.contains("UNLOADING MODELLING SCENE"));
    const QString warning = QString("discards %1 placed instances that were not saved").arg(placedAtDiscard);
    EXPECT_GT(messages.countContaining(QtWarningMsg, warning), 0) << messages.texts().join("\n").toStdString();
    auto* fresh = dynamic_cast<UnsavedWorkInterface*>(library->getInterface());
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(0, fresh->placedInstanceCount());
    EXPECT_FALSE(fresh->hasUnsavedChanges());
}

// The entries of a menu as the user reads them, submenus with their entries in brackets.
QStringList menuOutline(const QMenu* menu)
{
    QStringList outline;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            outline << "---";
        else if (action->menu())
            outline << action->text() + " [" + menuOutline(action->menu()).join(", ") + "]";
        else
            outline << action->text();
    }
    return outline;
}

// After a reload the "Program" menu reads as after the first load: the scene's entries in their
// order, before the separators of the first load and the theme batch, and no separator more.
TEST_F(KestrowHostGLTest, ReloadedPluginLeavesTheProgramMenuAsTheFirstLoad)
{
    Themes themes;
    window->addMenuActions(themes.actions());
    const QStringList firstLoad = menuOutline(window->getMenu("Program/"));
    ASSERT_EQ((QStringList{"---", "Save Model", "Load Model", "Import [Protein Colors]",
                           "Export [Rules, Image, Protein Colors]", "---", "---", "Exit"}),
              firstLoad)
        << firstLoad.join(" | ").toStdString();
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        ASSERT_NO_FATAL_FAILURE(rebuildPlugin());
        const QStringList reloaded = menuOutline(window->getMenu("Program/"));
        EXPECT_EQ(firstLoad, reloaded) << reloaded.join(" | ").toStdString();
    }
    EXPECT_EQ((QStringList{"Light", "Dark"}), menuOutline(window->getMenu("Themes/")));
}

// A rebuilt plug-in replaces the running scene; the new scene's frame buffers must be as complete
// as the first one's, with no colour attachment added twice.
TEST_F(KestrowHostGLTest, RebuiltPluginSwapsTheSceneWithCompleteFrameBuffers)
{
    Tavrin* core = window->getCanvas()->getCore();
    DynamicLibrary* library = core->library("kestrow");
    ASSERT_NE(nullptr, library);
    QHash<QString, int> attachments;
    window->getCanvas()->makeCurrent();
    for (const QString& name : core->getFBOsList())
        attachments[name] = core->fbo(name)->textures().size();

    SceneInterface* first = library->getInterface();
    ASSERT_TRUE(layout.installFile(KESTROW_PLUGIN_FILE));
    ASSERT_TRUE(waitUntil([&] { return library->getInterface() && library->getInterface() != first; }, programWaitMs));
    ASSERT_TRUE(FrameWait::waitForFrames(window->getCanvas(), 3));

    window->getCanvas()->makeCurrent();
    EXPECT_EQ(attachments.keys().size(), core->getFBOsList().size());
    for (const QString& name : core->getFBOsList()) {
        SCOPED_TRACE(name.toStdString());
        QOpenGLFramebufferObject* fbo = core->fbo(name);
        EXPECT_EQ(attachments.value(name), fbo->textures().size());
        EXPECT_TRUE(fbo->isValid());
    }
    EXPECT_EQ("modeling v1.0.3", window->windowTitle());
}

// With the sample data set the program ships: the lines a user types to place the sample model,
// select, move and measure instances, observed in the renderer and the selections layer.
class KestrowSampleHostGLTest : public KestrowHostGLTest
{
protected:
    bool writeData() override
    {
        return ModelingDataFixture::copySampleData(SAMPLE_MODELING_DATA, layout.workDirectory());
    }

    // The scene owns its renderers: they are found under the scene object, not the core's.
    ProteinRenderer* proteins() const
    {
        DynamicLibrary* library = window->getCanvas()->getCore()->library("kestrow");
        auto* scene = library ? dynamic_cast<QObject*>(library->getInterface()) : nullptr;
        auto* molecules = scene ? scene->findChild<MoleculeRenderer*>() : nullptr;
        return molecules ? molecules->getProteinRenderer() : nullptr;
    }

    // The files of the plug-in folder and the copies of the plug-in mapped into this process.
    QStringList pluginFolderFiles() const { return QDir(layout.pluginDirectory()).entryList(QDir::Files); }
    QStringList mappedCopies() const
    {
        QFile maps("/proc/self/maps");
        QSet<QString> mapped;
        if (maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
            for (const QByteArray& line : maps.readAll().split('\n')) {
                const int start = line.indexOf("kestrow_copy");
                if (start >= 0)
                    mapped.insert(QString::fromLocal8Bit(line.mid(start)));
            }
        }
        QStringList names = mapped.values();
        names.sort();
        return names;
    }

    // Resident memory of this process in KiB, after giving freed heap pages back to the system.
    static long residentKiB()
    {
        malloc_trim(0);
        QFile statm("/proc/self/statm");
        if (!statm.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
    }

    // Pixels of the selections layer that are not the clear colour.
    int drawnSelectionPixels()
    {
        window->getCanvas()->makeCurrent();
        int drawn = 0;
        for (const QVector4D& pixel : PixelReadback::readAttachment(window->getCanvas()->getCore()->fbo("selections"), 0))
            drawn += pixel.w() > 0.0f;
        return drawn;
    }
};

TEST_F(KestrowSampleHostGLTest, TypedLinesPlaceSelectMoveAndMeasure)
{
    MessageCapture messages;
    type("action library addModel=shell.model");
    ProteinRenderer* renderer = proteins();
    ASSERT_NE(nullptr, renderer);
    const int placed = int(renderer->getProteinInstanceInfos().size());
    ASSERT_GT(placed, 20) << "the sample model placed no instances";
    const int first = placed - 2;
    const int second = placed - 1;
    const QVector3D before = renderer->getInstancePosition(first);
    ASSERT_GT(before.length(), 0.0f);

    type(QString("action selections select=proteins:%1").arg(first));
    EXPECT_EQ(1.0f, renderer->getProteinInstanceInfo(first).w()) << "the selection is highlighted";
    EXPECT_EQ(0.0f, renderer->getProteinInstanceInfo(second).w());

    type("action selections resetPosition");
    EXPECT_EQ(QVector3D(), renderer->getInstancePosition(first)) << "moved from " << ::testing::PrintToString(before);

    type(QString("action selections select=proteins:%1,%2").arg(first).arg(second));
    EXPECT_EQ(1.0f, renderer->getProteinInstanceInfo(second).w());
    const int drawnBefore = drawnSelectionPixels();
    type("action selections measureDistance");
    type("action selections clearMeasurements");
    type("action selections measureDistance");
    EXPECT_GT(drawnSelectionPixels(), drawnBefore) << "the measurement is drawn";

    type("action selections deselect=*");
    EXPECT_EQ(0.0f, renderer->getProteinInstanceInfo(first).w());
    for (const auto& message : messages.messages())
        EXPECT_TRUE(message.type == QtDebugMsg || message.type == QtInfoMsg) << message.text.toStdString();
}

// The labels of the overlay layers (the rules manager's role labels "(A)", "(B)", the selections'
// measurement labels) stand out from the background the user gives the scene: white on a dark
// one, black on a light one.
TEST_F(KestrowSampleHostGLTest, LayerLabelsStandOutFromTheBackground)
{
    type("action library addModel=shell.model");
    type("action selections select=proteins:5");
    DynamicLibrary* library = window->getCanvas()->getCore()->library("kestrow");
    auto* scene = library ? dynamic_cast<QObject*>(library->getInterface()) : nullptr;
    ASSERT_NE(nullptr, scene);
    const QList<MViewLayer*> layers = scene->findChildren<MViewLayer*>();
    ASSERT_GE(layers.size(), 2) << "the rules and selections layers";
    const auto luminance = [](const QColor& colour) {
        return 0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF();
    };
    for (const char* background : {"#ffffff", "#000000", "#808080", "#9aa0a6", "#ffff00", "#0d1c24"}) {
        SCOPED_TRACE(background);
        type(QString("set kestrow backgroundColor=%1").arg(background));
        for (MViewLayer* layer : layers) {
            const QVector4D label = layer->getLabelColor();
            const QColor labelColour = QColor::fromRgbF(double(label.x()), double(label.y()), double(label.z()));
            EXPECT_GE(std::fabs(luminance(labelColour) - luminance(QColor(background))), 0.45)
                << layer->metaObject()->className() << " " << labelColour.name().toStdString();
        }
    }
}

} // namespace

namespace {

// Where a control of a dock stands: too low to show its text, or out of reach.
struct ControlFault
{
    QString dock;
    QString control;
    QString problem;
};

void PrintTo(const ControlFault& fault, std::ostream* out)
{
    *out << fault.dock.toStdString() << " / " << fault.control.toStdString() << ": " << fault.problem.toStdString();
}

bool isCheckedControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QAbstractItemView*>(widget);
}

QString controlName(const QWidget* widget)
{
    QString name = widget->metaObject()->className();
    if (!widget->objectName().isEmpty())
        name += " " + widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += " \"" + button->text() + "\"";
    return name;
}

// The nearest scroll area whose content holds the widget (not the widget's own viewport).
QScrollArea* enclosingScrollArea(QWidget* widget)
{
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            if (area->widget() && area->widget()->isAncestorOf(widget))
                return area;
        }
    }
    return nullptr;
}

// A control outside every scroll area must lie inside its dock; inside one, the scroll bars must
// be able to bring it whole into the area's viewport.
QString reachProblem(QDockWidget* dock, QWidget* control)
{
    QScrollArea* area = enclosingScrollArea(control);
    if (!area) {
        const QRect inDock(control->mapTo(dock, QPoint()), control->size());
        return dock->rect().contains(inDock) ? QString() : "cut off by its dock";
    }
    QWidget* content = area->widget();
    const QRect inContent(control->mapTo(content, QPoint()), control->size());
    const QSize viewport = area->viewport()->size();
    const int reachableHeight = viewport.height() + area->verticalScrollBar()->maximum();
    const int reachableWidth = viewport.width() + area->horizontalScrollBar()->maximum();
    if (inContent.bottom() >= reachableHeight || inContent.right() >= reachableWidth)
        return "beyond the reach of its scroll area";
    return reachProblem(dock, area);
}

// The line edit inside a spin box or combo box is part of that control, not one of its own.
bool isPartOfAControl(const QWidget* widget, const QWidget* root)
{
    for (const QWidget* parent = widget->parentWidget(); parent && parent != root; parent = parent->parentWidget()) {
        if (isCheckedControl(parent))
            return true;
    }
    return false;
}

QList<ControlFault> controlFaults(QDockWidget* dock)
{
    QList<ControlFault> faults;
    for (QWidget* control : dock->widget()->findChildren<QWidget*>()) {
        if (!isCheckedControl(control) || !control->isVisible() || isPartOfAControl(control, dock))
            continue;
        const int wanted = control->sizeHint().height();
        QString problem;
        if (control->height() < wanted)
            problem = QString("%1 px high, its size hint %2 px").arg(control->height()).arg(wanted);
        else
            problem = reachProblem(dock, control);
        if (!problem.isEmpty())
            faults.append({dock->windowTitle(), controlName(control), problem});
    }
    return faults;
}

// Every page of every tab widget of the dock in turn, so that no control hides behind a tab.
QList<ControlFault> controlFaultsOnEveryPage(QDockWidget* dock)
{
    QList<ControlFault> faults = controlFaults(dock);
    for (QTabWidget* tabs : dock->widget()->findChildren<QTabWidget*>()) {
        const int shown = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QApplication::processEvents();
            faults += controlFaults(dock);
        }
        tabs->setCurrentIndex(shown);
    }
    return faults;
}

} // namespace

// Each dock in turn brought to the front of its stack at three window sizes: every button, field
// and list shows at least its size hint's height, and where the dock is too small it scrolls.
TEST_F(KestrowSampleHostGLTest, DockControlsKeepTheirHeightAndStayReachableAtEveryWindowSize)
{
    QList<QDockWidget*> docks = window->findChildren<QDockWidget*>();
    for (QDockWidget* dock : docks) {
        if (!dock->isVisible())
            dock->toggleViewAction()->trigger();
    }
    for (const QSize size : {QSize(1024, 640), QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(::testing::PrintToString(QRect(QPoint(), size)));
        window->resize(size);
        ASSERT_TRUE(FrameWait::waitForFrames(window->getCanvas(), 3));
        QList<ControlFault> faults;
        for (QDockWidget* dock : docks) {
            dock->raise();
            QApplication::processEvents();
            ASSERT_TRUE(dock->widget()->isVisible()) << dock->windowTitle().toStdString();
            faults += controlFaultsOnEveryPage(dock);
        }
        EXPECT_TRUE(faults.isEmpty()) << ::testing::PrintToString(faults);
    }
}

// The plug-in rebuilt three times while the program runs. Afterwards a typed command reaches one
// scene only (the old scenes' managers used to stay registered and answer too), nothing made by
// an old library is alive, and the old copies are unloaded and removed.
TEST_F(KestrowSampleHostGLTest, ThreeSwapsLeaveExactlyOneScene)
{
    MessageCapture messages;
    for (int swap = 0; swap < 3; ++swap) {
        SCOPED_TRACE(swap);
        ASSERT_NO_FATAL_FAILURE(rebuildPlugin());
    }
    const QStringList texts = messages.texts();
    EXPECT_EQ(3, texts.filter(QRegularExpression("^unloaded .*kestrow_copy")).size()) << texts.join("\n").toStdString();
    EXPECT_TRUE(texts.filter("DynamicLibrary: keeping").isEmpty()) << texts.filter("DynamicLibrary: keeping").join("\n").toStdString();
    const QString loaded = QFileInfo(window->getCanvas()->getCore()->library("kestrow")->getLoadedFileName()).fileName();
    EXPECT_EQ((QStringList{"kestrow.so", loaded}), pluginFolderFiles());
    EXPECT_EQ(1, mappedCopies().size()) << mappedCopies().join("\n").toStdString();
    EXPECT_FALSE(layout.removedCopyStillMapped());

    messages.clear();
    type("action library addModel=box.model");
    EXPECT_EQ(1, messages.texts().filter(QRegularExpression("^sz: ")).size()) << messages.texts().join("\n").toStdString();
    EXPECT_GT(int(proteins()->getProteinInstanceInfos().size()), 0);

    messages.clear();
    type("action library addIngredient=no-such-ingredient");
    EXPECT_EQ(1, messages.texts().filter("found no ingredient named \"no-such-ingredient\"").size())
        << messages.texts().join("\n").toStdString();
}

// What a swap costs stays with the swap: resident memory after five swaps of the sample scene is
// within a tenth of what it is after one.
TEST_F(KestrowSampleHostGLTest, ResidentMemoryStaysFlatOverFiveSwaps)
{
    ASSERT_NO_FATAL_FAILURE(rebuildPlugin());
    const long afterOne = residentKiB();
    for (int swap = 1; swap < 5; ++swap)
        ASSERT_NO_FATAL_FAILURE(rebuildPlugin());
    const long afterFive = residentKiB();
    RecordProperty("resident_kib_after_1_swap", int(afterOne));
    RecordProperty("resident_kib_after_5_swaps", int(afterFive));
    std::cout << "resident memory after 1 swap: " << afterOne << " KiB, after 5 swaps: " << afterFive << " KiB\n";
    ASSERT_GT(afterOne, 0);
    EXPECT_LT(afterFive, afterOne + afterOne / 10);
}

// ---------------------------------------------------------------------------------------------
// A rebuilt plug-in while a dialog is open
// ---------------------------------------------------------------------------------------------

namespace {

// A dialog the scene or the host opens over the placed, unsaved instances, how the user closes it
// once the rebuilt plug-in file is in place, and the windows that follow: the chooser of a save
// the answer asks for, and the reload's question where work is still unsaved, answered Discard.
struct DialogReloadCase
{
    const char* name;
    std::function<void(MainWindow&)> open;
    ModalScript::Step close;
    std::vector<ModalScript::Step> following;
    bool writesFile;
    // False where the answer ends the program: the waiting reload is dropped.
    bool reloadsAfterwards;
};

void PrintTo(const DialogReloadCase& row, std::ostream* out)
{
    *out << row.name;
}

// Written in the working directory, where the chooser opens.
const char* const savedFileName = "under-dialog.txt";

void saveModelFromTheMenu(MainWindow& window)
{
    for (QAction* action : window.getMenu("Program/")->actions()) {
        if (action->text() == "Save Model")
            action->trigger();
    }
}

void escapeInTheCanvas(MainWindow& window)
{
    QTest::keyClick(window.getCanvas(), Qt::Key_Escape);
}

void clearSceneFromTheSelectionsPanel(MainWindow& window)
{
    auto* clear = window.findChild<QPushButton*>("clearSceneAction");
    ASSERT_NE(nullptr, clear);
    clear->click();
}

const DialogReloadCase dialogReloadCases[] = {
    {"save_model_chooser_given_a_name", saveModelFromTheMenu, modal::typeNameAndAccept(savedFileName), {}, true,
     true},
    {"save_model_chooser_escaped", saveModelFromTheMenu, modal::pressEscape(),
     {answerUnsavedWork(QMessageBox::Discard)}, false, true},
    {"exit_question_save", escapeInTheCanvas, answerUnsavedWork(QMessageBox::Save),
     {modal::typeNameAndAccept(savedFileName)}, true, false},
    {"exit_question_discard", escapeInTheCanvas, answerUnsavedWork(QMessageBox::Discard), {}, false, false},
    {"exit_question_cancel", escapeInTheCanvas, answerUnsavedWork(QMessageBox::Cancel),
     {answerUnsavedWork(QMessageBox::Discard)}, false, true},
    // A cleared scene still differs from every file saved: the reload asks too.
    {"clear_scene_question_save", clearSceneFromTheSelectionsPanel, answerUnsavedWork(QMessageBox::Save),
     {modal::typeNameAndAccept(savedFileName), answerUnsavedWork(QMessageBox::Discard)}, true, true},
    {"clear_scene_question_discard", clearSceneFromTheSelectionsPanel, answerUnsavedWork(QMessageBox::Discard),
     {answerUnsavedWork(QMessageBox::Discard)}, false, true},
    {"clear_scene_question_cancel", clearSceneFromTheSelectionsPanel, answerUnsavedWork(QMessageBox::Cancel),
     {answerUnsavedWork(QMessageBox::Discard)}, false, true},
};

class KestrowDialogReloadGLTest : public KestrowHostGLTest, public ::testing::WithParamInterface<DialogReloadCase>
{
};

} // namespace

// The dialog runs a nested event loop with the code that opened it (the scene's own, for the file
// chooser and the Clear Scene question) on the stack below. The rebuilt plug-in waits until the
// dialog is closed; then a save asked for there goes through, and the new plug-in is loaded (after
// the reload question where work is still unsaved) unless the answer ended the program.
TEST_P(KestrowDialogReloadGLTest, RebuiltPluginWaitsUntilTheDialogIsClosed)
{
    const DialogReloadCase& row = GetParam();
    Canvas* canvas = window->getCanvas();
    ASSERT_TRUE(waitUntil([canvas] { return canvas->sceneTime() > Canvas::keyGraceMs; }, 5000));
    type("action library addIngredient=first");
    DynamicLibrary* library = canvas->getCore()->library("kestrow");
    ASSERT_NE(nullptr, library);
    SceneInterface* first = library->getInterface();
    QSignalSpy reloaded(library, &DynamicLibrary::reloaded);
    MessageCapture messages;
    const QString savedFile = layout.workDirectory() + "/" + savedFileName;

    // The user: at the dialog under test the plug-in is rebuilt, and once its reload was put off
    // (or came through over the dialog) the dialog is closed.
    bool installed = false;
    bool postponed = false;
    bool keptWhileOpen = false;
    bool closed = false;
    std::vector<ModalScript::Step> steps = {[&](QWidget* dialog) {
        installed = layout.installFile(KESTROW_PLUGIN_FILE);
        waitUntil(
            [&] {
                postponed = !messages.texts().filter("waits until it has ended").isEmpty();
                return postponed || !reloaded.isEmpty();
            },
            programWaitMs);
        keptWhileOpen = reloaded.isEmpty() && library->getInterface() == first;
        closed = true;
        row.close(dialog);
    }};
    steps.insert(steps.end(), row.following.begin(), row.following.end());
    ModalScript user;
    user.play(
        [&] {
            runInProgramLoop([&] { row.open(*window); });
            if (row.reloadsAfterwards)
                waitUntil([&] { return !reloaded.isEmpty(); }, programWaitMs);
            else
                pumpEvents(10 * DynamicLibrary::reloadDelayMs);
        },
        steps);

    ASSERT_TRUE(installed) << "no dialog was opened";
    EXPECT_EQ(steps.size(), user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    EXPECT_TRUE(postponed) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(keptWhileOpen) << "the scene was replaced under the open dialog";
    EXPECT_TRUE(closed);
    EXPECT_EQ(row.writesFile, QFileInfo::exists(savedFile));
    if (!row.reloadsAfterwards) {
        EXPECT_TRUE(reloaded.isEmpty()) << messages.texts().join("\n").toStdString();
        EXPECT_EQ(first, library->getInterface());
        EXPECT_TRUE(messages.texts().filter("cancelled").isEmpty()) << messages.texts().join("\n").toStdString();
        EXPECT_FALSE(messages.texts().filter("the program is ending").isEmpty()) << messages.texts().join("\n").toStdString();
        return;
    }
    ASSERT_FALSE(reloaded.isEmpty()) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(1, reloaded.count());
    EXPECT_NE(nullptr, library->getInterface());
    EXPECT_NE(first, library->getInterface());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, KestrowDialogReloadGLTest, ::testing::ValuesIn(dialogReloadCases),
                         [](const ::testing::TestParamInfo<DialogReloadCase>& info) { return std::string(info.param.name); });

namespace {

// Something the user opens that is not a dialog, and how it is closed again.
struct OpenWhileReloadCase
{
    const char* name;
    // Opens it and returns the widget to wait on; null when it did not open.
    std::function<QWidget*(MainWindow& window, const std::function<void(const QString&)>& type)> open;
    std::function<void(QWidget* opened)> close;
    const char* logged;
};

void PrintTo(const OpenWhileReloadCase& row, std::ostream* out)
{
    *out << row.name;
}

QDockWidget* dockTitled(MainWindow& window, const QString& title)
{
    for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
        if (dock->windowTitle() == title)
            return dock;
    }
    return nullptr;
}

// The context menu a right click on a dock's title bar opens: shown, with no loop of its own.
QWidget* openDockTitleMenu(MainWindow& window, const std::function<void(const QString&)>&)
{
    QDockWidget* dock = dockTitled(window, "Scene");
    if (!dock)
        return nullptr;
    const QPoint inTitle(dock->width() / 2, 4);
    QContextMenuEvent click(QContextMenuEvent::Mouse, inTitle, dock->mapToGlobal(inTitle));
    QApplication::sendEvent(dock, &click);
    QApplication::processEvents();
    return QApplication::activePopupWidget();
}

QWidget* openComboDropDown(MainWindow& window, const std::function<void(const QString&)>&)
{
    QDockWidget* dock = dockTitled(window, "Scene");
    auto* combo = dock ? dock->findChild<QComboBox*>() : nullptr;
    if (!combo)
        return nullptr;
    dock->raise();
    QApplication::processEvents();
    combo->showPopup();
    QApplication::processEvents();
    return QApplication::activePopupWidget();
}

QWidget* openRuleEditor(MainWindow&, const std::function<void(const QString&)>& type)
{
    type("action modeling editRule");
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && QString(widget->metaObject()->className()) == "RulesWindow")
            return widget;
    }
    return nullptr;
}

void closeWidget(QWidget* opened)
{
    opened->close();
}

const OpenWhileReloadCase openWhileReloadCases[] = {
    {"dock_title_context_menu", openDockTitleMenu, closeWidget, "a menu or drop-down list is open"},
    {"combo_drop_down", openComboDropDown, closeWidget, "a menu or drop-down list is open"},
    {"rule_editor", openRuleEditor, closeWidget, "the scene's window RulesWindow"},
};

class KestrowOpenWhileReloadGLTest : public KestrowSampleHostGLTest,
                                     public ::testing::WithParamInterface<OpenWhileReloadCase>
{
};

} // namespace

// A popup or the rule editor answers the user with the running scene's code: a rebuilt plug-in
// waits until it is closed, and is loaded then, with the old copy unloaded (nothing of it left).
TEST_P(KestrowOpenWhileReloadGLTest, RebuiltPluginWaitsUntilItIsClosed)
{
    const OpenWhileReloadCase& row = GetParam();
    type("action library addModel=shell.model");
    DynamicLibrary* library = window->getCanvas()->getCore()->library("kestrow");
    ASSERT_NE(nullptr, library);
    SceneInterface* first = library->getInterface();
    QPointer<QWidget> opened = row.open(*window, [this](const QString& line) { type(line); });
    ASSERT_NE(nullptr, opened.data()) << "nothing opened";
    ASSERT_TRUE(opened->isVisible());

    MessageCapture messages;
    QSignalSpy reloaded(library, &DynamicLibrary::reloaded);
    ASSERT_TRUE(layout.installFile(KESTROW_PLUGIN_FILE));
    bool postponed = false;
    ModalScript whileOpen;
    whileOpen.play(
        [&] {
            postponed = waitUntil([&] { return !messages.texts().filter("waits until it has ended").isEmpty(); },
                                  programWaitMs);
            if (postponed)
                pumpEvents(3 * DynamicLibrary::reloadDelayMs);
        },
        {});
    ASSERT_TRUE(postponed) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(QStringList(), whileOpen.unexpectedWindows()) << "no question while the reload waits";
    EXPECT_FALSE(messages.texts().filter(row.logged).isEmpty()) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(reloaded.isEmpty());
    EXPECT_EQ(first, library->getInterface());
    ASSERT_TRUE(opened && opened->isVisible()) << "closed under the waiting reload";

    ModalScript closing;
    closing.play(
        [&] {
            row.close(opened);
            waitUntil([&] { return !reloaded.isEmpty(); }, programWaitMs);
        },
        {answerUnsavedWork(QMessageBox::Discard)});
    ASSERT_FALSE(reloaded.isEmpty()) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(1u, closing.stepsTaken()) << "the reload asks about the placed model";
    EXPECT_EQ(QStringList(), closing.unexpectedWindows());
    EXPECT_NE(first, library->getInterface());
    EXPECT_TRUE(messages.texts().filter("DynamicLibrary: keeping").isEmpty())
        << messages.texts().filter("DynamicLibrary: keeping").join("\n").toStdString();
    EXPECT_EQ(1, mappedCopies().size()) << mappedCopies().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Open, KestrowOpenWhileReloadGLTest, ::testing::ValuesIn(openWhileReloadCases),
                         [](const ::testing::TestParamInfo<OpenWhileReloadCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// From small to large.
const QList<QSize> windowSizes = {QSize(500, 300), QSize(1024, 640), QSize(1280, 800), QSize(1600, 900),
                                  QSize(1920, 1080)};

// The smallest view a user can still work in, and the share of the window's width it keeps from
// where both side columns fit beside it.
constexpr int minimumViewWidth = 200;
constexpr int minimumViewHeight = 120;
constexpr double minimumViewWidthShare = 0.4;
constexpr double metresPerSceneUnit = 3e-7;
// The widest scale bar label at the smallest size it shrinks to over a short bar (10 pixels):
// "100 µm" spans about 40 pixels there.
constexpr int smallestLabelWidth = 42;

// Metres of a scale bar text such as "100 nm".
double metresOfText(const QString& text)
{
    const QStringList parts = text.split(' ');
    const QMap<QString, double> units = {
        {"pm", 1e-12}, {"nm", 1e-9}, {QString(QChar(0x00B5)) + "m", 1e-6}, {"mm", 1e-3}, {"m", 1.0}};
    if (parts.size() != 2 || !units.contains(parts[1]))
        return std::nan("");
    return parts[0].toDouble() * units.value(parts[1]);
}

// The bar drawn in the scene's output: the longest run of bar-coloured pixels that reaches its right
// tick, on the rows around its middle. Returns its length in pixels.
int drawnScaleBarPixels(QOpenGLFramebufferObject* output, const QVector4D& colour)
{
    // The bar's pixels take the colour whatever alpha the blend leaves in them.
    QVector<QVector4D> pixels = PixelReadback::readAttachment(output, 0);
    for (QVector4D& pixel : pixels)
        pixel.setW(1.0f);
    const int width = output->width();
    const int height = output->height();
    const int tickX = int(0.975 * width);
    const int middleRow = int(0.03 * height);
    int longest = 0;
    for (int row = std::max(0, middleRow - 3); row <= std::min(height - 1, middleRow + 3); ++row) {
        int right = tickX + 2;
        while (right > tickX - 3 && !PixelReadback::near(pixels[row * width + right], colour, 0.2f))
            --right;
        if (right <= tickX - 3)
            continue;
        int left = right;
        while (left > 0 && PixelReadback::near(pixels[row * width + left - 1], colour, 0.2f))
            --left;
        longest = std::max(longest, right - left + 1);
    }
    return longest;
}

// Where the scale bar and its label lie in the scene's output, in rows from the bottom: the bar
// with its ticks, then at least one clear row, then the label. A label that runs over the bar
// leaves no clear row between them.
struct ScaleBarLayout
{
    int barTop = -1;
    int clearRows = 0;
    int labelBottom = -1;
    int labelTop = -1;
    int labelLeft = -1;
    int labelRight = -1;
};

ScaleBarLayout scaleBarLayout(QOpenGLFramebufferObject* output, const QVector4D& colour)
{
    QVector<QVector4D> pixels = PixelReadback::readAttachment(output, 0);
    for (QVector4D& pixel : pixels)
        pixel.setW(1.0f);
    const int width = output->width();
    const int height = output->height();
    // The bar and its label stand in the right half of the frame, in its lowest fifth.
    const auto columnsInRow = [&](int row) {
        QList<int> columns;
        for (int x = width / 2; x < width; ++x) {
            if (PixelReadback::near(pixels[row * width + x], colour, 0.2f))
                columns.append(x);
        }
        return columns;
    };
    ScaleBarLayout layout;
    int row = int(0.03 * height);
    const int highest = std::min(height - 1, int(0.03 * height) + 60);
    while (row <= highest && !columnsInRow(row).isEmpty())
        layout.barTop = row++;
    while (row <= highest && columnsInRow(row).isEmpty()) {
        ++layout.clearRows;
        ++row;
    }
    for (; row <= highest; ++row) {
        const QList<int> columns = columnsInRow(row);
        if (columns.isEmpty())
            break;
        layout.labelBottom = layout.labelBottom < 0 ? row : layout.labelBottom;
        layout.labelTop = row;
        layout.labelLeft = layout.labelLeft < 0 ? columns.first() : std::min(layout.labelLeft, columns.first());
        layout.labelRight = std::max(layout.labelRight, columns.last());
    }
    return layout;
}

// The window as main opens it from "window-size.txt", with the sample shell placed and framed.
class KestrowWindowSizesHostGLTest : public KestrowSampleHostGLTest
{
protected:
    QSize initialSize() const override { return windowSizes.first(); }

    void SetUp() override
    {
        KestrowSampleHostGLTest::SetUp();
        if (HasFatalFailure())
            return;
        type("action library addModel=shell.model");
    }

    void showAt(const QSize& size)
    {
        window->resize(size);
        ASSERT_TRUE(FrameWait::waitForFrames(window->getCanvas(), 4));
    }

    QDockWidget* dock(const QString& title) const
    {
        for (QDockWidget* candidate : window->findChildren<QDockWidget*>()) {
            if (candidate->windowTitle() == title)
                return candidate;
        }
        return nullptr;
    }

    QObject* scene() const
    {
        DynamicLibrary* library = window->getCanvas()->getCore()->library("kestrow");
        return library ? dynamic_cast<QObject*>(library->getInterface()) : nullptr;
    }

    // Sizes from small to large and back to the smallest, as a user drags a window's corner.
    static QList<QSize> sizesThereAndBack() { return windowSizes + QList<QSize>{windowSizes.first()}; }
};

} // namespace

// The window keeps the size it is given and the 3D view keeps a usable size in it: at least
// 200 x 120 pixels always, and 40 % of the window's width from 1024 x 640 up; the docks give way.
TEST_F(KestrowWindowSizesHostGLTest, ViewKeepsAUsableSizeAtEveryWindowSize)
{
    for (const QSize& size : sizesThereAndBack()) {
        SCOPED_TRACE(::testing::PrintToString(QRect(QPoint(), size)));
        ASSERT_NO_FATAL_FAILURE(showAt(size));
        EXPECT_EQ(size, window->size());
        Canvas* canvas = window->getCanvas();
        const QRect view(canvas->mapTo(window.get(), QPoint()), canvas->size());
        EXPECT_TRUE(canvas->isVisible());
        EXPECT_TRUE(window->rect().contains(view)) << ::testing::PrintToString(view);
        EXPECT_GE(view.height(), minimumViewHeight) << ::testing::PrintToString(view);
        const int wantedWidth = size.width() >= 1024 ? int(minimumViewWidthShare * size.width()) : minimumViewWidth;
        EXPECT_GE(view.width(), wantedWidth) << ::testing::PrintToString(view);
        for (QDockWidget* other : window->findChildren<QDockWidget*>()) {
            if (other->isVisible() && !other->isFloating()) {
                EXPECT_FALSE(other->geometry().intersects(view)) << other->windowTitle().toStdString();
            }
        }
    }
}

// The view is never narrower or lower in a larger window: the side columns give way as the window
// grows, and where a second column comes in, it comes in beside a view at least as large.
TEST_F(KestrowWindowSizesHostGLTest, ViewNeverShrinksAsTheWindowGrows)
{
    QSize previous;
    for (const QSize& size : windowSizes) {
        SCOPED_TRACE(::testing::PrintToString(QRect(QPoint(), size)));
        ASSERT_NO_FATAL_FAILURE(showAt(size));
        const QSize view = window->getCanvas()->size();
        RecordProperty(QString("view_at_%1x%2").arg(size.width()).arg(size.height()).toStdString(),
                       QString("%1 x %2").arg(view.width()).arg(view.height()).toStdString());
        EXPECT_GE(view.width(), previous.width()) << "before: " << previous.width();
        EXPECT_GE(view.height(), previous.height()) << "before: " << previous.height();
        previous = view;
    }
}

// A tab of a dock stack tells its dock's whole title when the pointer rests on it: narrow columns
// cut the titles on their tabs ("Mo…").
TEST_F(KestrowWindowSizesHostGLTest, DockTabsTellTheirWholeTitleAtEveryWindowSize)
{
    QStringList titles;
    for (QDockWidget* candidate : window->findChildren<QDockWidget*>())
        titles << candidate->windowTitle();
    int cutTabs = 0;
    for (const QSize& size : windowSizes) {
        SCOPED_TRACE(::testing::PrintToString(QRect(QPoint(), size)));
        ASSERT_NO_FATAL_FAILURE(showAt(size));
        int tabs = 0;
        for (QTabBar* bar : window->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!bar->isVisible())
                continue;
            for (int index = 0; index < bar->count(); ++index) {
                const QString title = bar->tabText(index);
                SCOPED_TRACE(title.toStdString());
                EXPECT_TRUE(titles.contains(title));
                const QPoint middle = bar->tabRect(index).center();
                QHelpEvent rest(QEvent::ToolTip, middle, bar->mapToGlobal(middle));
                QApplication::sendEvent(bar, &rest);
                // The tab bar shows the tab's tip itself (the tip window is shared and fades, so
                // its text is not read back here).
                EXPECT_EQ(title, bar->tabToolTip(index));
                EXPECT_TRUE(QToolTip::isVisible());
                QToolTip::hideText();
                cutTabs += bar->fontMetrics().horizontalAdvance(title) > bar->tabRect(index).width() ? 1 : 0;
                ++tabs;
            }
        }
        EXPECT_GT(tabs, 0) << "no dock stack shows tabs";
    }
    RecordProperty("cut_tabs", cutTabs);
}

// Grown by hand from 1024 x 640, where all panels share one column, to 1600 x 900, the right column
// is as wide as at a fresh start of that size: the Molecule Renderer's form shows whole across it.
TEST_F(KestrowWindowSizesHostGLTest, RightColumnFitsItsFormsAfterTheWindowGrew)
{
    QDockWidget* renderer = dock("Molecule Renderer");
    ASSERT_NE(nullptr, renderer);
    for (const QSize& size : {QSize(1024, 640), QSize(1600, 900)})
        ASSERT_NO_FATAL_FAILURE(showAt(size));
    renderer->raise();
    QApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(renderer->widget());
    ASSERT_NE(nullptr, area);
    ASSERT_NE(nullptr, area->widget());
    EXPECT_EQ(0, area->horizontalScrollBar()->maximum())
        << "column " << renderer->width() << " px, form " << area->widget()->minimumSizeHint().width() << " px";
    const QStringList cut = widgetsCutSideways(renderer);
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
}

// Every widget of the Selections panel shows whole across its dock: nothing sticks out to the
// right where no scroll bar could bring it back.
TEST_F(KestrowWindowSizesHostGLTest, SelectionsPanelFitsItsDockAtEveryWindowSize)
{
    QDockWidget* selections = dock("Selections");
    ASSERT_NE(nullptr, selections);
    for (const QSize& size : sizesThereAndBack()) {
        SCOPED_TRACE(::testing::PrintToString(QRect(QPoint(), size)));
        ASSERT_NO_FATAL_FAILURE(showAt(size));
        selections->raise();
        QApplication::processEvents();
        ASSERT_TRUE(selections->widget()->isVisible());
        const QStringList cut = widgetsCutSideways(selections);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
    }
}

// The scale bar drawn over the shell fits in the view, and the length its text names is the
// length it spans at the depth the camera turns around (projected through the camera's own
// matrices; one scene unit is 300 nm, as the Distance labels say).
TEST_F(KestrowWindowSizesHostGLTest, ScaleBarFitsTheViewAndSpansWhatItsTextSays)
{
    QObject* modeling = scene();
    ASSERT_NE(nullptr, modeling);
    SmoothCamera* camera = modeling->findChild<SmoothCamera*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(nullptr, camera);
    Tavrin* core = window->getCanvas()->getCore();
    for (const QSize& size : sizesThereAndBack()) {
        SCOPED_TRACE(::testing::PrintToString(QRect(QPoint(), size)));
        ASSERT_NO_FATAL_FAILURE(showAt(size));
        window->getCanvas()->makeCurrent();
        QOpenGLFramebufferObject* output = core->fbo("kestrow");
        ASSERT_NE(nullptr, output);
        const QString text = modeling->property("scaleBarText").toString();
        // The bar takes the complementary colour of the background, which fills the top right corner.
        const QVector4D background = PixelReadback::pixelAt(output, 0, output->width() - 2, output->height() - 2);
        const QVector4D barColour(1 - background.x(), 1 - background.y(), 1 - background.z(), 1);
        const int barPixels = drawnScaleBarPixels(output, barColour);
        RecordProperty(QString("scale_bar_%1x%2").arg(size.width()).arg(size.height()).toStdString(),
                       QString("%1, %2 of %3 pixels").arg(text).arg(barPixels).arg(output->width()).toStdString());
        ASSERT_GT(barPixels, 0) << text.toStdString();
        EXPECT_LE(barPixels, output->width() / 2 + 2);

        // The label stands above the bar with room between them, and is no wider than the bar
        // unless it is at its smallest readable size.
        const ScaleBarLayout layout = scaleBarLayout(output, barColour);
        const int labelWidth = layout.labelRight - layout.labelLeft + 1;
        RecordProperty(QString("scale_bar_label_%1x%2").arg(size.width()).arg(size.height()).toStdString(),
                       QString("%1 pixels wide, rows %2 to %3 above a bar ending at row %4")
                           .arg(labelWidth)
                           .arg(layout.labelBottom)
                           .arg(layout.labelTop)
                           .arg(layout.barTop)
                           .toStdString());
        EXPECT_GE(layout.barTop, 0);
        EXPECT_GT(layout.clearRows, 0) << "the label runs over the bar";
        ASSERT_GE(layout.labelBottom, 0) << "no label above the bar";
        EXPECT_LE(labelWidth, std::max(barPixels + 2, smallestLabelWidth)) << text.toStdString();
        EXPECT_LT(layout.labelRight, output->width());

        const QMatrix4x4 projection = camera->getProjectionMatrix() * camera->getModelViewMatrix();
        const QMatrix4x4 modelView = camera->getModelViewMatrix();
        const QVector3D right(modelView(0, 0), modelView(0, 1), modelView(0, 2));
        const QVector3D pivot = camera->getPivot();
        const float ndcPerUnit = projection.map(pivot + right).x() - projection.map(pivot).x();
        const double unitsPerPixel = 2.0 / (double(std::fabs(ndcPerUnit)) * output->width());
        const double drawnMetres = barPixels * unitsPerPixel * metresPerSceneUnit;
        EXPECT_NEAR(drawnMetres, metresOfText(text), 4 * unitsPerPixel * metresPerSceneUnit) << text.toStdString();
    }
}

// A separator the user dragged stays where it was put while the window is resized and the side
// columns stay as they are; the columns are sized anew only when their number changes.
TEST_F(KestrowWindowSizesHostGLTest, DraggedSeparatorStaysWhileTheColumnsDo)
{
    QDockWidget* selections = dock("Selections");
    ASSERT_NE(nullptr, selections);
    ASSERT_NO_FATAL_FAILURE(showAt(QSize(1920, 1080)));
    selections->raise();
    QApplication::processEvents();
    const int draggedWidth = selections->width() + 60;
    window->resizeDocks({selections}, {draggedWidth}, Qt::Horizontal);
    ASSERT_NO_FATAL_FAILURE(showAt(QSize(1880, 1080)));
    ASSERT_EQ(draggedWidth, selections->width());
    ASSERT_NO_FATAL_FAILURE(showAt(QSize(1840, 1060)));
    EXPECT_EQ(draggedWidth, selections->width());
}

// ---------------------------------------------------------------------------------------------
// What the user sees after a save or an export, and the end of the program
// ---------------------------------------------------------------------------------------------

namespace {

// A save or an export from the menu, the name typed into its chooser, and the start of the line
// that tells the user it was done.
struct StatusMessageCase
{
    const char* name;
    const char* menu;
    const char* entry;
    const char* chosenName;
    // The chooser asks for an existing directory rather than a file name.
    bool choosesDirectory;
    const char* message;
};

void PrintTo(const StatusMessageCase& row, std::ostream* out)
{
    *out << row.name;
}

const StatusMessageCase statusMessageCases[] = {
    {"save_model", "Program/", "Save Model", "saved.model.txt", false, "Model saved to "},
    {"export_rules", "Program/Export/", "Rules", "exported", true, "Rules exported to "},
    {"export_protein_colors", "Program/Export/", "Protein Colors", "colours.txt", false, "Protein colours saved to "},
    {"export_image", "Program/Export/", "Image", "picture.png", false, "Image saved to "},
};

QAction* menuEntry(MainWindow& window, const QString& menu, const QString& entry)
{
    for (QAction* action : window.getMenu(menu) ? window.getMenu(menu)->actions() : QList<QAction*>()) {
        if (action->text() == entry)
            return action;
    }
    return nullptr;
}

// Triggers the entry from the program's loop while a user types the name into its file chooser,
// or goes to the folder in its chooser of folders.
void triggerWithChosenFile(QAction* action, const StatusMessageCase& row)
{
    ModalScript user;
    user.play([action] { runInProgramLoop([action] { action->trigger(); }); },
              {row.choosesDirectory ? modal::chooseFolder(row.chosenName) : modal::typeNameAndAccept(row.chosenName)});
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
}

// Wide enough that the longest of the lines fits beside the scene's labels.
class KestrowStatusMessageGLTest : public KestrowSampleHostGLTest,
                                   public ::testing::WithParamInterface<StatusMessageCase>
{
protected:
    QSize initialSize() const override { return QSize(1600, 800); }
};

} // namespace

// The line shows in the status bar, whole and beside the scene's labels, which stay: the labels
// used to take the whole bar and leave the bar's own message no room at all.
TEST_P(KestrowStatusMessageGLTest, SaveOrExportShowsItsLineInTheStatusBar)
{
    const StatusMessageCase& row = GetParam();
    type("action library addModel=shell.model");
    const QString chosen = layout.workDirectory() + "/" + row.chosenName;
    if (row.choosesDirectory) {
        ASSERT_TRUE(QDir().mkpath(chosen));
    }
    QAction* action = menuEntry(*window, row.menu, row.entry);
    ASSERT_NE(nullptr, action);
    QStatusBar* bar = window->statusBar();
    auto* message = bar->findChild<QLabel*>(MainWindow::statusMessageName);
    ASSERT_NE(nullptr, message);

    QList<QLabel*> sceneLabels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    sceneLabels.removeAll(message);
    ASSERT_EQ(3, sceneLabels.size()) << "mouse position, pixel value and frame rate";

    // The line must show whole at some moment while the bar holds it, beside every scene label.
    QString shownText;
    const auto shownWhole = [&] {
        if (!message->text().startsWith(row.message) || !message->isVisible())
            return false;
        shownText = message->text();
        if (message->width() < message->fontMetrics().horizontalAdvance(shownText)
            || !bar->rect().contains(message->geometry()))
            return false;
        for (QLabel* label : sceneLabels) {
            if (!label->isVisible() || label->width() <= 0 || label->geometry().intersects(message->geometry()))
                return false;
        }
        return true;
    };
    // The bar keeps a message for a few seconds, and on a busy machine one frame may take longer, so
    // the line is also looked at as it arrives, in the layout the bar's next event would make.
    bool shownOnArrival = false;
    const QMetaObject::Connection arrival = QObject::connect(bar, &QStatusBar::messageChanged, [&] {
        if (!message->text().startsWith(row.message))
            return;
        if (QLayout* barLayout = bar->layout())
            barLayout->activate();
        shownOnArrival = shownOnArrival || shownWhole();
    });
    triggerWithChosenFile(action, row);
    QObject::disconnect(arrival);
    EXPECT_TRUE(shownOnArrival || waitUntil(shownWhole, programWaitMs))
        << "status bar: " << bar->currentMessage().toStdString() << "; shown: " << shownText.toStdString() << " in "
        << ::testing::PrintToString(message->geometry()) << " of " << ::testing::PrintToString(bar->rect());
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_TRUE(shownText.contains(chosen)) << shownText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(SavesAndExports, KestrowStatusMessageGLTest, ::testing::ValuesIn(statusMessageCases),
                         [](const ::testing::TestParamInfo<StatusMessageCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// The smallest window the program is used at: a save's line with a long path does not fit there
// beside the scene's labels.
class KestrowNarrowStatusMessageGLTest : public KestrowSampleHostGLTest,
                                         public ::testing::WithParamInterface<StatusMessageCase>
{
protected:
    QSize initialSize() const override { return QSize(1024, 640); }
};

// The label shows the whole line, or its start and its end around one ellipsis, within its width.
bool showsStartAndEnd(const StatusMessageLabel& label, const QString& line)
{
    const QString shown = label.shownText();
    if (label.fontMetrics().horizontalAdvance(shown) > label.contentsRect().width())
        return false;
    if (shown == line)
        return true;
    const QChar ellipsis(0x2026);
    const int cut = shown.indexOf(ellipsis);
    if (cut <= 0 || shown.indexOf(ellipsis, cut + 1) >= 0)
        return false;
    const QString end = shown.mid(cut + 1);
    return !end.isEmpty() && line.startsWith(shown.left(cut)) && line.endsWith(end);
}

// Whether the label lies in the bar beside the scene's labels, each of them shown.
bool besideTheSceneLabels(const QStatusBar& bar, const QLabel& label)
{
    if (!label.isVisible() || !bar.rect().contains(label.geometry()))
        return false;
    for (QLabel* sceneLabel : bar.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sceneLabel == &label)
            continue;
        if (!sceneLabel->isVisible() || sceneLabel->width() <= 0 || sceneLabel->geometry().intersects(label.geometry()))
            return false;
    }
    return true;
}

} // namespace

// The line is elided in the middle, so that the end of the line (the file written, what it holds)
// shows beside its start, and elided anew when the window is resized; the log keeps the whole line.
TEST_P(KestrowNarrowStatusMessageGLTest, ALineTooLongForTheBarShowsItsStartAndItsEnd)
{
    const StatusMessageCase& row = GetParam();
    type("action library addModel=shell.model");
    const QString folder = QStringLiteral("a folder whose name is long enough/to leave the line no room at this width");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString chosen = QDir::current().absoluteFilePath(folder + "/" + row.chosenName);
    if (row.choosesDirectory) {
        ASSERT_TRUE(QDir().mkpath(chosen));
    }
    QAction* action = menuEntry(*window, row.menu, row.entry);
    ASSERT_NE(nullptr, action);
    QStatusBar* bar = window->statusBar();
    auto* label = bar->findChild<StatusMessageLabel*>(MainWindow::statusMessageName);
    ASSERT_NE(nullptr, label);

    MessageCapture log;
    ModalScript user;
    user.play([action] { action->trigger(); },
              {row.choosesDirectory ? modal::chooseFolder(chosen) : modal::typeNameAndAccept(row.chosenName, folder)});
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());

    // The bar keeps its line for a few seconds: the label is looked at while it holds it.
    QString line;
    const auto elided = [&] {
        line = bar->currentMessage();
        return line.contains(chosen) && label->text() == line && label->shownText() != line
            && showsStartAndEnd(*label, line) && besideTheSceneLabels(*bar, *label);
    };
    ASSERT_TRUE(waitUntil(elided, programWaitMs))
        << "status bar: " << bar->currentMessage().toStdString() << "; shown: " << label->shownText().toStdString() << " in "
        << ::testing::PrintToString(label->geometry()) << " of " << ::testing::PrintToString(bar->rect());
    EXPECT_EQ(1, log.count(line)) << "the log holds the whole line: " << line.toStdString();

    // A resize of the window with its frame buffers may take longer than the bar keeps a line on a
    // software renderer: the line is shown again without a time limit for the rest.
    bar->showMessage(line);
    const int narrowWidth = label->width();
    const int narrowShown = label->shownText().size();
    window->resize(1280, 640);
    EXPECT_TRUE(waitUntil(
        [&] {
            return label->width() > narrowWidth && label->shownText().size() > narrowShown && showsStartAndEnd(*label, line)
                && besideTheSceneLabels(*bar, *label);
        },
        programWaitMs))
        << "wider: " << label->shownText().toStdString() << " in " << label->width() << " pixels";
    const int wideWidth = label->width();
    window->resize(initialSize());
    EXPECT_TRUE(waitUntil(
        [&] {
            return label->width() < wideWidth && label->shownText() != line && showsStartAndEnd(*label, line)
                && besideTheSceneLabels(*bar, *label);
        },
        programWaitMs))
        << "narrow again: " << label->shownText().toStdString() << " in " << label->width() << " pixels";
}

INSTANTIATE_TEST_SUITE_P(SavesAndExports, KestrowNarrowStatusMessageGLTest, ::testing::ValuesIn(statusMessageCases),
                         [](const ::testing::TestParamInfo<StatusMessageCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// A way the user ends the program while a rule editor is open.
struct EndWithEditorCase
{
    const char* name;
    std::function<void(MainWindow&)> end;
    // Closing the main window closes the editor at once; Exit leaves it to the end of the program.
    bool editorClosesAtOnce;
};

void PrintTo(const EndWithEditorCase& row, std::ostream* out)
{
    *out << row.name;
}

void closeMainWindow(MainWindow& window)
{
    window.close();
}

void exitFromTheMenu(MainWindow& window)
{
    QAction* exit = menuEntry(window, "Program/", "Exit");
    ASSERT_NE(nullptr, exit);
    exit->trigger();
}

const EndWithEditorCase endWithEditorCases[] = {
    {"close_main_window", closeMainWindow, true},
    {"exit_entry", exitFromTheMenu, false},
};

class KestrowEndWithEditorGLTest : public KestrowSampleHostGLTest,
                                   public ::testing::WithParamInterface<EndWithEditorCase>
{
};

} // namespace

// The main window's close and Exit ask about unsaved work; Cancel keeps the program with both
// windows. Otherwise the program's loop ends, and once main lets the window go (as the program's
// end does) the editor is gone and no copy of the plug-in is left in its folder. A closed main
// window used to leave the program running with the editor alone, and the editor's code kept the
// copy loaded and its file in place.
TEST_P(KestrowEndWithEditorGLTest, ProgramEndsWithTheRuleEditorAndLeavesNoCopy)
{
    const EndWithEditorCase& row = GetParam();
    type("action library addModel=shell.model");
    QPointer<QWidget> editor = openRuleEditor(*window, [this](const QString& line) { type(line); });
    ASSERT_NE(nullptr, editor.data()) << "no rule editor opened";
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);

    ModalScript cancel;
    cancel.play([&] { runInProgramLoop([&] { row.end(*window); }); },
                {answerUnsavedWork(QMessageBox::Cancel)});
    EXPECT_EQ(1u, cancel.stepsTaken()) << "the unsaved-work question was not asked";
    EXPECT_EQ(QStringList(), cancel.unexpectedWindows());
    pumpEvents(100);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_TRUE(lastWindowClosed.isEmpty());

    // The program's own loop, run until the answer ends it.
    int status = -1;
    ModalScript discard;
    discard.play(
        [&] {
            QTimer::singleShot(0, window.get(), [&] { row.end(*window); });
            QTimer neverEnds;
            neverEnds.setSingleShot(true);
            QObject::connect(&neverEnds, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            neverEnds.start(60000);
            status = QCoreApplication::exec();
        },
        {answerUnsavedWork(QMessageBox::Discard)});
    EXPECT_EQ(0, status) << "the program's loop did not end";
    EXPECT_EQ(1u, discard.stepsTaken());
    EXPECT_EQ(QStringList(), discard.unexpectedWindows());
    if (row.editorClosesAtOnce) {
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(1, lastWindowClosed.count());
        EXPECT_TRUE(!editor || !editor->isVisible());
    }

    window.reset();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(QStringList{"kestrow.so"}, pluginFolderFiles());
}

INSTANTIATE_TEST_SUITE_P(Ends, KestrowEndWithEditorGLTest, ::testing::ValuesIn(endWithEditorCases),
                         [](const ::testing::TestParamInfo<EndWithEditorCase>& info) {
                             return std::string(info.param.name);
                         });

// Rules reach a file only through Export Rules, so a rule changed in the rule editor is unsaved work
// after the placed shell was saved. Closing the main window asks, naming the rule; Cancel keeps the
// program and the edit, and so does Save with its folder chooser cancelled. Save exports the rules
// into the chosen folder, edit included, and the program ends.
TEST_F(KestrowSampleHostGLTest, RuleEditedInTheEditorIsAskedAboutAtTheEndAndSaveExportsIt)
{
    type("action library addModel=shell.model");
    type("action modeling saveModel=shell.txt");
    QPointer<QWidget> editor = openRuleEditor(*window, [this](const QString& line) { type(line); });
    ASSERT_NE(nullptr, editor.data()) << "no rule editor opened";
    const QString ruleName = editor->windowTitle();
    auto* maxCount = editor->findChild<QSpinBox*>("maxCountSpin");
    ASSERT_NE(nullptr, maxCount);
    const int edited = maxCount->value() + 17;
    maxCount->setValue(edited);
    ASSERT_TRUE(QDir().mkpath("kept"));
    const auto closeMainWindow = [this] { window->close(); };
    const QString question =
        QString("The scene has changes that were not saved: the rule \"%1\" (Export Rules).").arg(ruleName);

    QStringList asked;
    ModalScript cancelled;
    cancelled.play(closeMainWindow, {modal::answerQuestion(QMessageBox::Cancel, asked)});
    EXPECT_EQ(QStringList(), cancelled.unexpectedWindows());
    EXPECT_EQ(QStringList{question}, asked);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(edited, maxCount->value());

    ModalScript chooserCancelled;
    chooserCancelled.play(closeMainWindow, {modal::answerQuestion(QMessageBox::Save, asked), modal::cancelChooser()});
    EXPECT_EQ(2u, chooserCancelled.stepsTaken());
    EXPECT_EQ(QStringList(), chooserCancelled.unexpectedWindows());
    EXPECT_TRUE(window->isVisible()) << "a cancelled folder chooser keeps the program";
    EXPECT_EQ(QStringList(), QDir("kept").entryList(QDir::Files));

    ModalScript saved;
    saved.play(closeMainWindow, {modal::answerQuestion(QMessageBox::Save, asked), modal::chooseFolder("kept")});
    EXPECT_EQ(2u, saved.stepsTaken());
    EXPECT_EQ(QStringList(), saved.unexpectedWindows());
    EXPECT_EQ(3, asked.size());
    EXPECT_FALSE(window->isVisible()) << "the rules are saved: the program ends";
    EXPECT_EQ(edited, TestFiles::ruleInModelDocument("kept/shell.model.json", ruleName).value("MaxCount").toInt());
}

// Every dock the user had open is open after a reload, the Curve Generator (which the scene offers
// closed) among them, and a dock the user closed stays closed.
TEST_F(KestrowHostGLTest, ReloadKeepsTheDocksTheUserHadOpen)
{
    QPointer<QDockWidget> curves = dockTitled(*window, "Curve Generator");
    QDockWidget* visibility = dockTitled(*window, "Visibility");
    ASSERT_TRUE(curves && visibility);
    ASSERT_FALSE(curves->toggleViewAction()->isChecked());
    curves->toggleViewAction()->trigger();
    visibility->toggleViewAction()->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(curves->isVisible());
    ASSERT_TRUE(visibility->isHidden());

    QMap<QString, bool> before;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        before.insert(dock->windowTitle(), dock->toggleViewAction()->isChecked());
    ASSERT_NO_FATAL_FAILURE(rebuildPlugin());

    QMap<QString, bool> after;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        after.insert(dock->windowTitle(), dock->toggleViewAction()->isChecked());
    EXPECT_EQ(before, after);
    QDockWidget* reloadedCurves = dockTitled(*window, "Curve Generator");
    ASSERT_NE(nullptr, reloadedCurves);
    EXPECT_TRUE(curves.isNull()) << "the reload made the docks anew";
    EXPECT_TRUE(reloadedCurves->isVisible());
    EXPECT_FALSE(reloadedCurves->isFloating());
    EXPECT_EQ(Qt::RightDockWidgetArea, window->dockWidgetArea(reloadedCurves));
    EXPECT_TRUE(dockTitled(*window, "Visibility")->isHidden());
}
