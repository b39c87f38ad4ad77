// The host in this process on a real context: main window, canvas and the test scene plug-in.

#include "Canvas.h"
#include "LogHandlers.h"
#include "MainWindow.h"
#include "FrameWait.h"
#include "PluginLayoutFixture.h"
#include "SplashScreen.h"
#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "core/Tavrin.h"
#include "core/DeviceMemory.h"
#include "core/DynamicLibrary.h"
#include "core/RenderCosts.h"
#include "gui/UnsavedChangesPrompt.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/ModalScript.h"

#include <QDir>
#include <QDockWidget>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QOpenGLFramebufferObject>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    if (!menu)
        return texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

int indexOfPrefix(const QStringList& texts, const QString& prefix, int from = 0)
{
    for (int i = qMax(0, from); i < texts.size(); ++i) {
        if (texts[i].startsWith(prefix))
            return i;
    }
    return -1;
}

class HostGLTest : public ::testing::Test
{
protected:
    void start(SplashScreen* startSplash = nullptr)
    {
        window = std::make_unique<MainWindow>(startSplash);
        window->resize(480, 360);
        window->show();
        ASSERT_TRUE(FrameWait::waitForFirstFrames(canvas(), 4)) << "no frames";
    }

    void TearDown() override
    {
        window.reset();
        qInstallMessageHandler(nullptr);
        qunsetenv(RenderCosts::budgetVariable);
    }

    Canvas* canvas() const { return window->getCanvas(); }

    QColor centrePixel() const
    {
        const QImage picture = canvas()->grabFramebuffer();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }

    QStringList typeOnConsole(const QString& line) const
    {
        auto* text = commandLine->getWidget()->findChild<QTextEdit*>("textEdit");
        EXPECT_NE(nullptr, text);
        if (!text)
            return {};
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(line + "\n");
        return text->toPlainText().split('\n');
    }

    QStringList dispatch(const QString& receiver) const
    {
        return commandLine->sendCommand(Command(nullptr, "list", receiver, QMap<QString, QVariant>())).toStringList();
    }

    // The texts of the scene's status widgets; the label of the bar's messages is the host's own.
    QStringList statusTexts() const
    {
        QStringList texts;
        for (QLabel* label : window->statusBar()->findChildren<QLabel*>()) {
            if (label->objectName() != MainWindow::statusMessageName)
                texts << label->text();
        }
        return texts;
    }

    // The layout outlives the window: the working directory goes back only after it closed.
    PluginLayout layout;
    std::unique_ptr<MainWindow> window;
};
}

TEST_F(HostGLTest, SceneIsLoadedTitledDockedAndComposedThroughUnderscore)
{
    ASSERT_TRUE(layout.install("v1"));
    SplashScreen startSplash(QPixmap(1272, 512));
    start(&startSplash);

    EXPECT_EQ("tavrin: testscene", startSplash.getTitle());
    EXPECT_EQ("v1", startSplash.getSubtitle());
    EXPECT_EQ("testscene v1", window->windowTitle());
    EXPECT_EQ((QStringList{"Command Line", "Test Dock v1", "Hidden Dock v1"}), actionTexts(window->getMenu("Widgets")));
    EXPECT_EQ((QStringList{"Report"}), actionTexts(window->getMenu("Program/Export/")));
    EXPECT_EQ((QStringList{"Test View"}), actionTexts(window->getMenu("Views/")));
    EXPECT_EQ((QStringList{"dock v1", "scene v1"}), dispatch("testscene"));
    EXPECT_EQ((QStringList{"status v1"}), statusTexts());

    Tavrin* core = canvas()->getCore();
    ASSERT_NE(nullptr, core->fbo("_"));
    ASSERT_NE(nullptr, core->fbo("kestrow"));
    EXPECT_EQ(QColor(255, 0, 0), centrePixel());

    // Frames follow each other without a timer.
    EXPECT_TRUE(FrameWait::waitForFrames(canvas(), 6));
}

// The splash screen is gone by the time the window shows its first frame, never later.
TEST_F(HostGLTest, SplashClosesWhenTheWindowShowsItsFirstFrame)
{
    ASSERT_TRUE(layout.install("v1"));
    SplashScreen startSplash(QPixmap(1272, 512));
    startSplash.show();
    window = std::make_unique<MainWindow>(&startSplash);
    bool framed = false;
    bool splashAtFirstFrame = false;
    QObject::connect(canvas(), &QOpenGLWidget::frameSwapped, canvas(), [&] {
        if (!framed)
            splashAtFirstFrame = startSplash.isVisible();
        framed = true;
    });
    window->resize(480, 360);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return framed; }, 20000)) << "no frame";
    EXPECT_TRUE(startSplash.getTitle().startsWith("tavrin: testscene")) << "the splash showed the loading";
    EXPECT_FALSE(splashAtFirstFrame);
    EXPECT_FALSE(startSplash.isVisible());
}

TEST_F(HostGLTest, ResizeReachesFrameBuffersAndScene)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    MessageCapture capture;
    window->resize(640, 480);
    ASSERT_TRUE(waitUntil([&] { return canvas()->getCore()->fbo("kestrow")->width() == canvas()->width(); }, programWaitMs));
    Tavrin* core = canvas()->getCore();
    EXPECT_EQ(canvas()->size(), core->fbo("kestrow")->size());
    EXPECT_EQ(canvas()->size(), core->fbo("_")->size());
    EXPECT_TRUE(capture.contains(QString("testscene: resize %1 %2").arg(canvas()->width()).arg(canvas()->height())));
}

// The dock layout resizes the canvas several times in a row while the window comes up, and Qt
// paints inside each resize: the frame buffers are made once, at the size of the frame drawn next.
TEST_F(HostGLTest, BurstOfResizesBeforeAFrameRebuildsTheFrameBuffersOnce)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    const RenderCosts& costs = canvas()->getCore()->renderCosts();
    const int rebuildsBefore = costs.frameBufferRebuilds();
    MessageCapture capture;
    for (int width : {420, 400, 380, 360})
        canvas()->resize(width, 240);
    ASSERT_TRUE(FrameWait::waitForFrames(canvas(), 2)) << "no frames";
    EXPECT_EQ(rebuildsBefore + 1, costs.frameBufferRebuilds());
    EXPECT_EQ(QSize(360, 240), canvas()->getCore()->fbo("kestrow")->size());
    EXPECT_EQ(1, capture.texts().filter("testscene: resize").size()) << capture.texts().join("\n").toStdString();
}

// The canvas's multisampled buffer grows with the window and its samples. A window of the usual
// size keeps them; a huge one makes the canvas ask for none. Either way the core counts the
// window's buffers, with the samples the driver gave, against the render budget.
TEST_F(HostGLTest, CanvasSamplesFollowTheWindowsSize)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    const auto windowBytesPerPixel = [this] {
        const qint64 windowPixels = qint64(canvas()->width()) * canvas()->height();
        return canvas()->getCore()->renderCosts().windowBytes(windowPixels) / windowPixels;
    };
    EXPECT_GT(windowBytesPerPixel(), RenderCosts::windowBytesPerPixel(0)) << "multisampled";

    window.reset();
    // A budget that the 8000 x 8000 window's buffers with two samples would exceed a third of.
    qputenv(RenderCosts::budgetVariable, "1408");
    MessageCapture capture;
    window = std::make_unique<MainWindow>(nullptr);
    window->resize(8000, 8000);
    window->show();
    ASSERT_TRUE(FrameWait::waitForFirstFrames(canvas(), 2)) << "no frames";
    EXPECT_EQ(1, capture.texts().filter("The canvas asks for 0 samples instead of 16").size())
        << capture.texts().join("\n").toStdString();
    EXPECT_EQ(RenderCosts::windowBytesPerPixel(0), windowBytesPerPixel());
    EXPECT_LT(canvas()->getCore()->internalWidth(), canvas()->width());
}

namespace {
struct BudgetCase
{
    const char* name;
    const char* budgetMiB;
    bool reduced;
};

void PrintTo(const BudgetCase& row, std::ostream* out)
{
    *out << row.name;
}

class HostBudgetGLTest : public HostGLTest, public ::testing::WithParamInterface<BudgetCase>
{
};
} // namespace

// Within the budget the canvas renders at its own size with the samples the driver gives for
// what the canvas asks. Past it the render size is reduced, and logged once for a new size
// however many resizes led to it and frames follow.
TEST_P(HostBudgetGLTest, RenderSizeFollowsTheBudget)
{
    const BudgetCase& row = GetParam();
    qputenv(RenderCosts::budgetVariable, row.budgetMiB);
    ASSERT_TRUE(layout.install("v1"));
    window = std::make_unique<MainWindow>(nullptr);
    window->resize(800, 600);
    window->show();
    ASSERT_TRUE(FrameWait::waitForFirstFrames(canvas(), 4)) << "no frames";
    // The scene set-up replaced the message handler; the capture starts afterwards.
    MessageCapture capture;
    for (int narrower : {10, 20, 30})
        canvas()->resize(canvas()->width() - narrower, canvas()->height());
    ASSERT_TRUE(FrameWait::waitForFrames(canvas(), 3)) << "no frames";

    Tavrin* core = canvas()->getCore();
    const QSize renderSize(core->internalWidth(), core->internalHeight());
    EXPECT_EQ(renderSize, core->fbo("kestrow")->size());
    EXPECT_EQ(qint64(std::atoll(row.budgetMiB)) << 20, core->renderCosts().renderMemoryBudget());
    const QString log = capture.texts().join("\n");
    EXPECT_EQ(row.reduced ? 1 : 0, capture.countContaining(QtWarningMsg, "is reduced to")) << log.toStdString();
    if (row.reduced) {
        EXPECT_LT(renderSize.width(), canvas()->width());
        return;
    }
    EXPECT_EQ(canvas()->size(), renderSize);
    const int given = std::min(Canvas::wantedSamples, DeviceMemory::probe().maxSamples);
    const qint64 windowPixels = qint64(canvas()->width()) * canvas()->height();
    EXPECT_EQ(RenderCosts::windowBytesPerPixel(given), core->renderCosts().windowBytes(windowPixels) / windowPixels);
}

INSTANTIATE_TEST_SUITE_P(Budgets, HostBudgetGLTest,
                         ::testing::Values(BudgetCase{"within", "8192", false}, BudgetCase{"past", "2", true}),
                         [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

// The file is replaced while the program runs: the old scene's docks, actions, status widgets
// and receivers go before its code does, and the new scene publishes its own.
TEST_F(HostGLTest, ReplacedPluginSwapsSceneWithNothingLeftBehind)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    MessageCapture capture;
    ASSERT_TRUE(layout.install("v2"));
    ASSERT_TRUE(waitUntil([this] { return window->windowTitle() == "testscene v2"; }, programWaitMs))
        << capture.texts().join("\n").toStdString();

    const QStringList texts = capture.texts();
    // The new scene is made before the old one goes, so a replacement that does not load leaves
    // the old one running. The file-watch callback runs outside any frame: the canvas's context is
    // made current for the old scene's destruction and the new scene's set-up.
    const QStringList order = {"testscene: created \"v2\"", "testscene: dock destroyed \"v1\"", "deleting interface",
                               "testscene: destroyed \"v1\" context true", "unloaded", "testscene: start 0",
                               "testscene: end 0", "testscene: init \"v2\" core true context true",
                               "testscene: command line true"};
    int position = -1;
    for (const QString& prefix : order) {
        const int found = indexOfPrefix(texts, prefix, position + 1);
        EXPECT_GT(found, position) << prefix.toStdString();
        position = qMax(position, found);
    }
    EXPECT_EQ(-1, indexOfPrefix(texts, "DynamicLibrary: keeping"));
    EXPECT_FALSE(layout.removedCopyStillMapped());

    EXPECT_EQ((QStringList{"Command Line", "Test Dock v2", "Hidden Dock v2"}), actionTexts(window->getMenu("Widgets")));
    EXPECT_EQ((QStringList{"Report"}), actionTexts(window->getMenu("Program/Export/")));
    EXPECT_EQ((QStringList{"Test View"}), actionTexts(window->getMenu("Views/")));
    EXPECT_EQ((QStringList{"status v2"}), statusTexts());
    EXPECT_EQ((QStringList{"dock v2", "scene v2"}), dispatch("testscene"));
    EXPECT_EQ(1, window->findChildren<QDockWidget*>().size() - 2);

    capture.clear();
    window->getMenu("Program/Export/")->actions().first()->trigger();
    EXPECT_TRUE(capture.contains("testscene: report \"v2\""));

    ASSERT_TRUE(waitUntil([this] { return centrePixel() == QColor(0, 255, 0); }, programWaitMs)) << "the new scene's colour";
}

// A reload started while another context is current still runs the scenes on the canvas's one.
TEST_F(HostGLTest, ReloadMakesTheCanvasContextCurrent)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    ASSERT_TRUE(layout.install("v2"));
    DynamicLibrary* library = canvas()->getCore()->library("kestrow");
    ASSERT_NE(nullptr, library);

    MessageCapture capture;
    GLTestContext::makeCurrent();
    library->reloadLibrary(library->getFilePath());
    EXPECT_TRUE(capture.contains("testscene: destroyed \"v1\" context true")) << capture.texts().join("\n").toStdString();
    EXPECT_TRUE(capture.contains("testscene: init \"v2\" core true context true"));
    EXPECT_EQ("testscene v2", window->windowTitle());
}

TEST_F(HostGLTest, TypedCommandReachesTheSceneThroughTheConsole)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    const QStringList console = typeOnConsole("list testscene");
    EXPECT_TRUE(console.filter("dock v1").size() == 1) << console.join("\n").toStdString();
}

// No scene (the file is missing, or has no createScene): the console and the menus keep working.
class HostWithoutSceneGLTest : public HostGLTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(HostWithoutSceneGLTest, ConsoleAndFramesRunWithoutScene)
{
    const QString variant = GetParam();
    if (!variant.isEmpty()) {
        ASSERT_TRUE(layout.install(variant));
    }
    start();

    EXPECT_EQ("Lumivane", window->windowTitle());
    EXPECT_EQ((QStringList{"Command Line"}), actionTexts(window->getMenu("Widgets")));
    EXPECT_EQ(QColor(255, 255, 255), centrePixel());
    EXPECT_TRUE(FrameWait::waitForFrames(canvas(), 6));

    const QStringList console = typeOnConsole("list");
    EXPECT_GE(console.size(), 1);
    EXPECT_TRUE(dispatch("").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Plugins, HostWithoutSceneGLTest, ::testing::Values("", "none"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "without_createScene" : "missing_file");
                         });

TEST_F(HostGLTest, EscapeGoesToTheSceneThenClosesTheWindow)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    ASSERT_TRUE(waitUntil([this] { return canvas()->sceneTime() > Canvas::keyGraceMs; }, programWaitMs));
    MessageCapture capture;
    QTest::keyClick(canvas(), Qt::Key_Escape);
    EXPECT_TRUE(capture.contains("testscene: key pressed 16777216"));
    EXPECT_TRUE(capture.contains("testscene: key released 16777216"));
    EXPECT_FALSE(window->isVisible());

    capture.clear();
    window.reset();
    const QStringList texts = capture.texts();
    EXPECT_LT(indexOfPrefix(texts, "testscene: cleanup"), indexOfPrefix(texts, "testscene: destroyed \"v1\" context true"));
    EXPECT_GE(indexOfPrefix(texts, "testscene: cleanup"), 0);
}

// ---------------------------------------------------------------------------------------------
// Replacements that cannot be loaded
// ---------------------------------------------------------------------------------------------

namespace {

// Puts bytes in place as a linker does: written beside the plug-in file, then renamed over it.
bool putInPlace(const PluginLayout& layout, const QByteArray& bytes)
{
    const QString staging = layout.pluginDirectory() + "/staging.tmp";
    QFile file(staging);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(layout.pluginFile()).constData()) == 0;
}

QByteArray fileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Replacement
{
    const char* name;
    std::function<bool(const PluginLayout&)> replace;
    bool swaps;
    // Part of the line that says why the replacement was not taken.
    const char* reason;
};

void PrintTo(const Replacement& replacement, std::ostream* stream)
{
    *stream << replacement.name;
}

const Replacement replacements[] = {
    {"deleted_for_good", [](const PluginLayout& layout) { return QFile::remove(layout.pluginFile()); }, false,
     "is missing or unreadable"},
    {"random_bytes",
     [](const PluginLayout& layout) {
         QByteArray noise(256 * 1024, '\0');
         for (char& byte : noise)
             byte = char(QRandomGenerator::global()->bounded(256));
         return putInPlace(layout, noise);
     },
     false, ": not an ELF file"},
    // A plug-in still being written: the loader would map segments past the end of the file.
    {"elf_cut_to_1_MB",
     [](const PluginLayout& layout) { return putInPlace(layout, fileBytes(KESTROW_PLUGIN_FILE).left(1 << 20)); },
     false, ": cut short: loadable segment"},
    {"no_create_scene", [](const PluginLayout& layout) { return layout.install("none"); }, false,
     "Failed to create instance factory."},
    // Built against a library the loader finds nowhere.
    {"missing_dependency", [](const PluginLayout& layout) { return layout.install("missingdependency"); }, false,
     "cannot open shared object file"},
    {"valid_new_build", [](const PluginLayout& layout) { return layout.install("v2"); }, true, nullptr},
};

class ReplacedPluginGLTest : public HostGLTest, public ::testing::WithParamInterface<Replacement>
{
};

} // namespace

// The running scene, its docks, receivers and picture stay when its replacement cannot be loaded;
// the failed copy does not stay in the plug-in folder. A valid build replaces the scene.
TEST_P(ReplacedPluginGLTest, SceneStaysUnlessTheReplacementLoads)
{
    const Replacement& replacement = GetParam();
    ASSERT_TRUE(layout.install("v1"));
    start();
    MessageCapture capture;
    ASSERT_TRUE(replacement.replace(layout));

    if (replacement.swaps) {
        ASSERT_TRUE(waitUntil([this] { return window->windowTitle() == "testscene v2"; }, 10000))
            << capture.texts().join("\n").toStdString();
        EXPECT_EQ((QStringList{"dock v2", "scene v2"}), dispatch("testscene"));
        EXPECT_TRUE(waitUntil([this] { return centrePixel() == QColor(0, 255, 0); }, 5000));
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return indexOfPrefix(capture.texts(), "DynamicLibrary: keeping the running scene") >= 0; },
                          DynamicLibrary::maxWaitForFileMs + 10000))
        << capture.texts().join("\n").toStdString();
    EXPECT_EQ(1, capture.texts().filter(replacement.reason).size()) << capture.texts().join("\n").toStdString();
    // A filter on warnings shows why the replacement was not taken, not only that it was not.
    EXPECT_EQ(1, capture.countContaining(QtWarningMsg, replacement.reason)) << capture.texts().join("\n").toStdString();
    EXPECT_EQ(-1, indexOfPrefix(capture.texts(), "testscene: destroyed"));
    EXPECT_EQ("testscene v1", window->windowTitle());
    EXPECT_EQ((QStringList{"Command Line", "Test Dock v1", "Hidden Dock v1"}), actionTexts(window->getMenu("Widgets")));
    EXPECT_EQ((QStringList{"dock v1", "scene v1"}), dispatch("testscene"));
    EXPECT_EQ(QStringList{"kestrow_copy.so"}, QDir(layout.pluginDirectory()).entryList({"*_copy*"}, QDir::Files));
    EXPECT_TRUE(FrameWait::waitForFrames(canvas(), 4));
    EXPECT_EQ(QColor(255, 0, 0), centrePixel());
}

INSTANTIATE_TEST_SUITE_P(Replacements, ReplacedPluginGLTest, ::testing::ValuesIn(replacements),
                         [](const ::testing::TestParamInfo<Replacement>& info) { return std::string(info.param.name); });

namespace {

// Escape with unsaved work in the scene: the answer to the question decides whether the window
// closes and whether the scene saves first.
struct UnsavedCloseCase
{
    const char* name;
    QMessageBox::StandardButton answer;
    bool closes;
    bool saves;
};

void PrintTo(const UnsavedCloseCase& row, std::ostream* out)
{
    *out << row.name;
}

class HostUnsavedCloseGLTest : public HostGLTest, public ::testing::WithParamInterface<UnsavedCloseCase>
{
};

TEST_P(HostUnsavedCloseGLTest, EscapeAsksBeforeUnsavedWorkGoes)
{
    const UnsavedCloseCase& row = GetParam();
    ASSERT_TRUE(layout.install("v1"));
    start();
    ASSERT_TRUE(waitUntil([this] { return canvas()->sceneTime() > Canvas::keyGraceMs; }, 5000));
    commandLine->sendCommand(Command(nullptr, "set", "testscene", "unsaved", true));

    MessageCapture capture;
    ModalScript user;
    user.play([this] { QTest::keyClick(canvas(), Qt::Key_Escape); },
              {modal::answerQuestionNamed(UnsavedChangesPrompt::objectName, row.answer)});
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    EXPECT_EQ(row.closes, !window->isVisible());
    EXPECT_EQ(row.saves, capture.contains("testscene: saved"));
}

INSTANTIATE_TEST_SUITE_P(Answers, HostUnsavedCloseGLTest,
                         ::testing::Values(UnsavedCloseCase{"Save", QMessageBox::Save, true, true},
                                           UnsavedCloseCase{"Discard", QMessageBox::Discard, true, false},
                                           UnsavedCloseCase{"Cancel", QMessageBox::Cancel, false, false}),
                         [](const ::testing::TestParamInfo<UnsavedCloseCase>& info) { return std::string(info.param.name); });

TEST_F(HostGLTest, ExitAsksBeforeUnsavedWorkGoesAndCancelKeepsTheProgram)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    commandLine->sendCommand(Command(nullptr, "set", "testscene", "unsaved", true));
    QAction* exitAction = nullptr;
    for (QAction* action : window->getMenu("Program/")->actions())
        exitAction = action->text() == "Exit" ? action : exitAction;
    ASSERT_NE(nullptr, exitAction);

    ModalScript user;
    user.play([exitAction] { exitAction->trigger(); },
              {modal::answerQuestionNamed(UnsavedChangesPrompt::objectName, QMessageBox::Cancel)});
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(FrameWait::waitForFrames(canvas(), 4)) << "the event loop ended";
}

// A scene that does not say what its unsaved work is gets the question in general words.
TEST_F(HostGLTest, SceneWithoutWordsForItsWorkIsAskedInGeneralWords)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    commandLine->sendCommand(Command(nullptr, "set", "testscene", "unsaved", true));
    QStringList asked;
    ModalScript user;
    user.play([this] { window->close(); }, {modal::answerQuestion(QMessageBox::Cancel, asked)});
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    EXPECT_EQ(QStringList{"The scene has changes that were not saved."}, asked);
    EXPECT_TRUE(window->isVisible());
}

// Unattended runs close without a question when the environment says to discard.
TEST_F(HostGLTest, EnvironmentLetsScriptedRunsCloseWithUnsavedWork)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    ASSERT_TRUE(waitUntil([this] { return canvas()->sceneTime() > Canvas::keyGraceMs; }, 5000));
    commandLine->sendCommand(Command(nullptr, "set", "testscene", "unsaved", true));
    qputenv(UnsavedChangesPrompt::discardVariable, "1");
    ModalScript user;
    user.play([this] { QTest::keyClick(canvas(), Qt::Key_Escape); }, {});
    qunsetenv(UnsavedChangesPrompt::discardVariable);
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    EXPECT_FALSE(window->isVisible());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// A plug-in built from the documented scene interface alone
// ---------------------------------------------------------------------------------------------

namespace {

// Each way a user ends the program asks nothing: the scene offers no unsaved-work questions, and
// nothing beyond its interface is called. The program's loop ends with status 0 when its one
// window closes (Escape, closing the window) or with the status Exit gives it.
struct EndingCase
{
    const char* name;
    // Ends the program as a user does; returns the status the program's loop would end with.
    std::function<int(MainWindow&, Canvas&)> end;
};

void PrintTo(const EndingCase& row, std::ostream* out)
{
    *out << row.name;
}

int statusOfClosedWindow(const MainWindow& window)
{
    return window.isVisible() ? -1 : 0;
}

int statusOfExitEntry(MainWindow& window)
{
    QAction* exit = nullptr;
    for (QAction* action : window.getMenu("Program/")->actions())
        exit = action->text() == "Exit" ? action : exit;
    if (!exit)
        return -1;
    QEventLoop loop;
    QTimer::singleShot(0, exit, &QAction::trigger);
    QTimer::singleShot(programWaitMs, &loop, [&loop] { loop.exit(-1); });
    return loop.exec();
}

const EndingCase endings[] = {
    {"escape",
     [](MainWindow& window, Canvas& canvas) {
         QTest::keyClick(&canvas, Qt::Key_Escape);
         return statusOfClosedWindow(window);
     }},
    {"exit_entry", [](MainWindow& window, Canvas&) { return statusOfExitEntry(window); }},
    {"closing_the_window",
     [](MainWindow& window, Canvas&) {
         window.close();
         return statusOfClosedWindow(window);
     }},
};

class MinimalPluginEndingGLTest : public HostGLTest, public ::testing::WithParamInterface<EndingCase>
{
};

} // namespace

TEST_P(MinimalPluginEndingGLTest, EndsTheProgramWithStatusZeroWithoutAQuestion)
{
    ASSERT_TRUE(layout.install("minimal"));
    start();
    EXPECT_EQ("minimalscene v0", window->windowTitle());
    EXPECT_TRUE(waitUntil([this] { return centrePixel() == QColor(0, 0, 255); }, programWaitMs)) << "the scene draws";
    ASSERT_TRUE(waitUntil([this] { return canvas()->sceneTime() > Canvas::keyGraceMs; }, 5000));

    MessageCapture capture;
    int status = -1;
    ModalScript user;
    user.play([&] { status = GetParam().end(*window, *canvas()); }, {});
    EXPECT_EQ(0, status);
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    if (QString(GetParam().name) == "escape") {
        EXPECT_TRUE(capture.contains("minimalscene: key pressed 16777216"));
    }

    window.reset();
    EXPECT_TRUE(capture.contains("minimalscene: cleanup"));
    EXPECT_TRUE(capture.contains("minimalscene: destroyed"));
}

INSTANTIATE_TEST_SUITE_P(Endings, MinimalPluginEndingGLTest, ::testing::ValuesIn(endings),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A reload while the scene holds unsaved work
// ---------------------------------------------------------------------------------------------

namespace {

struct UnsavedReloadCase
{
    const char* name;
    QMessageBox::StandardButton answer;
    bool swaps;
    bool saves;
};

void PrintTo(const UnsavedReloadCase& row, std::ostream* out)
{
    *out << row.name;
}

class HostUnsavedReloadGLTest : public HostGLTest, public ::testing::WithParamInterface<UnsavedReloadCase>
{
protected:
    void giveTheSceneUnsavedWork() const
    {
        commandLine->sendCommand(
            Command(nullptr, "set", "testscene", QMap<QString, QVariant>{{"unsaved", true}, {"placed", 221}}));
    }
};

const QString discardWarning = QStringLiteral("discards 221 placed instances that were not saved");

} // namespace

// The question comes before the running scene is released; Cancel keeps it, and the file is taken
// at its next change.
TEST_P(HostUnsavedReloadGLTest, ReloadAsksBeforeUnsavedWorkGoes)
{
    const UnsavedReloadCase& row = GetParam();
    ASSERT_TRUE(layout.install("v1"));
    start();
    giveTheSceneUnsavedWork();

    MessageCapture capture;
    ASSERT_TRUE(layout.install("v2"));
    // The question comes from the reload, while the program waits for its outcome.
    const auto swapped = [this] { return window->windowTitle() == "testscene v2"; };
    const auto kept = [&] { return indexOfPrefix(capture.texts(), "DynamicLibrary: reload of") >= 0; };
    bool outcome = false;
    ModalScript user;
    user.play([&] { outcome = row.swaps ? waitUntil(swapped, programWaitMs) : waitUntil(kept, programWaitMs); },
              {modal::answerQuestionNamed(UnsavedChangesPrompt::objectName, row.answer)});
    ASSERT_TRUE(outcome) << capture.texts().join("\n").toStdString();
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    EXPECT_EQ(row.saves, capture.contains("testscene: saved"));
    EXPECT_EQ(row.answer == QMessageBox::Discard ? 1 : 0, capture.countContaining(QtWarningMsg, discardWarning))
        << capture.texts().join("\n").toStdString();
    // The saved or discarded scene goes; a kept one stays whole, and no scene of the new copy is
    // made (its destructor would report an unload).
    EXPECT_EQ(row.swaps, capture.contains("testscene: destroyed \"v1\" context true"));
    EXPECT_EQ(row.swaps, capture.contains("testscene: created \"v2\""));
    if (row.swaps)
        return;

    EXPECT_EQ("testscene v1", window->windowTitle());
    EXPECT_EQ((QStringList{"dock v1", "scene v1"}), dispatch("testscene"));
    EXPECT_EQ(-1, indexOfPrefix(capture.texts(), "testscene: init \"v2\""));
    EXPECT_EQ(QColor(255, 0, 0), centrePixel());

    commandLine->sendCommand(Command(nullptr, "set", "testscene", "unsaved", false));
    ASSERT_TRUE(layout.install("v2"));
    EXPECT_TRUE(waitUntil([this] { return window->windowTitle() == "testscene v2"; }, programWaitMs))
        << "the next change of the file is loaded";
}

INSTANTIATE_TEST_SUITE_P(Answers, HostUnsavedReloadGLTest,
                         ::testing::Values(UnsavedReloadCase{"Save", QMessageBox::Save, true, true},
                                           UnsavedReloadCase{"Discard", QMessageBox::Discard, true, false},
                                           UnsavedReloadCase{"Cancel", QMessageBox::Cancel, false, false}),
                         [](const ::testing::TestParamInfo<UnsavedReloadCase>& info) { return std::string(info.param.name); });

// Scripted runs reload without a question; the dropped work is still named in a warning.
TEST_F(HostGLTest, EnvironmentLetsScriptedRunsReloadOverUnsavedWork)
{
    ASSERT_TRUE(layout.install("v1"));
    start();
    commandLine->sendCommand(
        Command(nullptr, "set", "testscene", QMap<QString, QVariant>{{"unsaved", true}, {"placed", 221}}));
    qputenv(UnsavedChangesPrompt::discardVariable, "1");
    MessageCapture capture;
    ASSERT_TRUE(layout.install("v2"));
    bool swapped = false;
    ModalScript user;
    user.play([&] { swapped = waitUntil([this] { return window->windowTitle() == "testscene v2"; }, programWaitMs); },
              {});
    qunsetenv(UnsavedChangesPrompt::discardVariable);
    ASSERT_TRUE(swapped) << capture.texts().join("\n").toStdString();
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    EXPECT_GT(capture.countContaining(QtWarningMsg, discardWarning), 0) << capture.texts().join("\n").toStdString();
}
