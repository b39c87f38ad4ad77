#include "PluginLayoutFixture.h"
#include "MainWindow.h"
#include "commands/ICommand.h"
#include "core/DockWidgetInfo.h"
#include "core/DynamicLibrary.h"
#include "core/SceneInterface.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
const QString pluginName = "kestrow/build/debug/kestrow.so";

// Index of the first message at or after `from` that starts with `prefix`, or -1.
int indexOfPrefix(const QStringList& texts, const QString& prefix, int from = 0)
{
    for (int i = qMax(0, from); i < texts.size(); ++i) {
        if (texts[i].startsWith(prefix))
            return i;
    }
    return -1;
}

int countPrefix(const QStringList& texts, const QString& prefix)
{
    int count = 0;
    for (const QString& text : texts)
        count += text.startsWith(prefix) ? 1 : 0;
    return count;
}

// Asserts that the prefixes appear in this order, each after the previous one.
void expectInOrder(const QStringList& texts, const QStringList& prefixes)
{
    int position = -1;
    for (const QString& prefix : prefixes) {
        const int found = indexOfPrefix(texts, prefix, position + 1);
        EXPECT_GT(found, position) << "missing or out of order: " << prefix.toStdString() << "\nlog:\n"
                                   << texts.join("\n").toStdString();
        if (found < 0)
            return;
        position = found;
    }
}
}

// ---------------------------------------------------------------------------------------------
// Paths and copy names
// ---------------------------------------------------------------------------------------------

TEST(DynamicLibraryPathTest, SetPathEndsWithOneSlash)
{
    const struct
    {
        QString given;
        QString stored;
    } cases[] = {{"../scenes", "../scenes/"}, {"../scenes/", "../scenes/"}, {"", "/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        DynamicLibrary::setPath(c.given);
        EXPECT_EQ(c.stored, DynamicLibrary::getPath());
    }
}

TEST(DynamicLibraryPathTest, HostPluginPathFollowsSceneName)
{
    DynamicLibrary::setPath("../scenes/");
    EXPECT_EQ("../scenes/kestrow/build/debug/kestrow.so", DynamicLibrary::getPath() + MainWindow::pluginFileName("kestrow"));
    EXPECT_EQ("other/build/debug/other.so", MainWindow::pluginFileName("other"));
}

TEST(DynamicLibraryPathTest, CopyNamesKeepDirectoryAndCompleteSuffix)
{
    const struct
    {
        QString plugin;
        QString first;
        QString numbered0;
        QString numbered12;
    } cases[] = {
        {"/a/b/x.so", "/a/b/x_copy.so", "/a/b/x_copy_0.so", "/a/b/x_copy_12.so"},
        {"../scenes/kestrow/build/debug/kestrow.so", "../scenes/kestrow/build/debug/kestrow_copy.so",
         "../scenes/kestrow/build/debug/kestrow_copy_0.so", "../scenes/kestrow/build/debug/kestrow_copy_12.so"},
        // The base name ends at the first dot; everything after it is kept.
        {"/p/lib.scene.so.1", "/p/lib_copy.scene.so.1", "/p/lib_copy_0.scene.so.1", "/p/lib_copy_12.scene.so.1"},
        {"kestrow.so", "./kestrow_copy.so", "./kestrow_copy_0.so", "./kestrow_copy_12.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin.toStdString());
        EXPECT_EQ(c.first, DynamicLibrary::copyFileName(c.plugin));
        EXPECT_EQ(c.numbered0, DynamicLibrary::numberedCopyFileName(c.plugin, 0));
        EXPECT_EQ(c.numbered12, DynamicLibrary::numberedCopyFileName(c.plugin, 12));
    }
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

TEST(DynamicLibraryLoadTest, FirstLoadCopiesOnceThenInitialisesInOrder)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    MessageCapture capture;
    DynamicLibrary library(pluginName, 0, 0, nullptr);

    ASSERT_NE(nullptr, library.getInterface());
    EXPECT_EQ("v1", library.getInterface()->getVersion());
    EXPECT_TRUE(QFile::exists(layout.pluginDirectory() + "/kestrow_copy.so"));
    EXPECT_TRUE(library.getLoadedFileName().endsWith("/kestrow_copy.so"));
    const QStringList texts = capture.texts();
    expectInOrder(texts, {"working directory:", "DynamicLibrary Reload", "library is not loaded", "Copying", "Done",
                          "Loaded", "testscene: created"});
    EXPECT_EQ(-1, indexOfPrefix(texts, "trying"));

    capture.clear();
    library.initInterface();
    EXPECT_EQ((QStringList{"testscene: start 0", "testscene: end 0", "testscene: init \"v1\" core false context false"}),
              capture.texts());
}

TEST(DynamicLibraryLoadTest, StartAndEndReachTheScene)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    DynamicLibrary library(pluginName, 100, 200, nullptr);
    library.initInterface();
    EXPECT_EQ(100, library.getStart());
    EXPECT_EQ(200, library.getEnd());
    EXPECT_FALSE(library.getInterface()->isActive(99));
    EXPECT_TRUE(library.getInterface()->isActive(150));
    EXPECT_FALSE(library.getInterface()->isActive(201));
}

// An earlier run left copies behind: the ones that can be removed go at start-up; a name that
// cannot be written (here a folder) is passed over at once, without a pause.
TEST(DynamicLibraryLoadTest, LeftOverCopiesAreRemovedAndUnwritableNamesPassedOver)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    QDir(layout.pluginDirectory()).mkpath("kestrow_copy.so/held");
    for (const char* name : {"kestrow_copy_0.so", "kestrow_copy_7.so"}) {
        QFile leftOver(layout.pluginDirectory() + "/" + name);
        ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
        leftOver.write("left over");
    }

    MessageCapture capture;
    QElapsedTimer timer;
    timer.start();
    DynamicLibrary library(pluginName, 0, 0, nullptr);

    EXPECT_LT(timer.elapsed(), 1000);
    ASSERT_NE(nullptr, library.getInterface());
    EXPECT_TRUE(library.getLoadedFileName().endsWith("/kestrow_copy_0.so")) << library.getLoadedFileName().toStdString();
    EXPECT_EQ(1, countPrefix(capture.texts(), "trying"));
    EXPECT_EQ(2, countPrefix(capture.texts(), "removed the left-over copy"));
    EXPECT_FALSE(QFile::exists(layout.pluginDirectory() + "/kestrow_copy_7.so"));
    EXPECT_GT(QFileInfo(layout.pluginDirectory() + "/kestrow_copy_0.so").size(), 9);
}

// A plug-in missing where it belongs is not looked for in the working directory (a file of that
// name there could be anything); it is loaded as soon as it appears, its folder created or not.
TEST(DynamicLibraryLoadTest, MissingPluginIsWaitedForNotLookedForElsewhere)
{
    for (const bool folderExists : {true, false}) {
        SCOPED_TRACE(folderExists ? "plug-in folder exists" : "plug-in folder missing");
        PluginLayout layout;
        if (!folderExists) {
            ASSERT_TRUE(QDir(layout.rootDirectory() + "/scenes").removeRecursively());
        }
        ASSERT_TRUE(QFile::copy(PluginLayout::variantFile("v1"), layout.workDirectory() + "/kestrow.so"));
        MessageCapture capture;
        QElapsedTimer timer;
        timer.start();
        DynamicLibrary library(pluginName, 0, 0, nullptr);
        library.initInterface();

        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(nullptr, library.getInterface());
        expectInOrder(capture.texts(),
                      {"\"../scenes/kestrow/build/debug/kestrow.so\" does not exist; it is loaded as soon as it appears",
                       "DynamicLibrary Reload \"../scenes/kestrow/build/debug/kestrow.so\"",
                       "DynamicLibrary Error: the plug-in file \"../scenes/kestrow/build/debug/kestrow.so\" is missing",
                       "DynamicLibrary Error: Failed to create instance."});
        EXPECT_EQ(-1, indexOfPrefix(capture.texts(), "trying"));

        QSignalSpy reloaded(&library, &DynamicLibrary::reloaded);
        ASSERT_TRUE(QDir().mkpath(layout.pluginDirectory()));
        pumpEvents(50);
        ASSERT_TRUE(layout.install("v2"));
        ASSERT_TRUE(waitUntil([&] { return library.getInterface() != nullptr; }, 5000));
        EXPECT_EQ("v2", library.getInterface()->getVersion());
        EXPECT_TRUE(capture.contains("testscene: init \"v2\" core false context false"));
        EXPECT_EQ(1, reloaded.count());
    }
}

TEST(DynamicLibraryLoadTest, LibraryWithoutCreateSceneReportsBothErrors)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("none"));
    MessageCapture capture;
    DynamicLibrary library(pluginName, 0, 0, nullptr);
    library.initInterface();

    EXPECT_EQ(nullptr, library.getInterface());
    expectInOrder(capture.texts(),
                  {"Loaded", "DynamicLibrary Error: Failed to create instance factory.",
                   "DynamicLibrary Error: Failed to create instance."});
}

// ---------------------------------------------------------------------------------------------
// Reloading
// ---------------------------------------------------------------------------------------------

TEST(DynamicLibraryReloadTest, RebuiltPluginReplacesSceneAndUnloadsOldCode)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    DynamicLibrary library(pluginName, 0, 0, nullptr);
    library.initInterface();
    QSignalSpy before(&library, &DynamicLibrary::aboutToReload);
    QSignalSpy after(&library, &DynamicLibrary::reloaded);

    ASSERT_TRUE(layout.install("v2"));
    MessageCapture capture;
    library.reloadLibrary(library.getFilePath());

    ASSERT_NE(nullptr, library.getInterface());
    EXPECT_EQ("v2", library.getInterface()->getVersion());
    // The new copy is loaded and its scene made before the old scene goes; the old copy goes
    // with its library.
    expectInOrder(capture.texts(), {"DynamicLibrary Reload", "Copying", "Done", "Loaded", "testscene: created \"v2\"",
                                    "deleting interface", "testscene: destroyed \"v1\"", "unloaded", "removed",
                                    "testscene: start 0", "testscene: end 0", "testscene: init \"v2\""});
    EXPECT_FALSE(layout.removedCopyStillMapped());
    EXPECT_TRUE(library.getLoadedFileName().endsWith("/kestrow_copy_0.so"));
    EXPECT_EQ((QStringList{"kestrow.so", "kestrow_copy_0.so"}), QDir(layout.pluginDirectory()).entryList(QDir::Files));
    EXPECT_EQ(1, before.count());
    EXPECT_EQ(1, after.count());
}

// A dock the old scene made is still alive: its code must stay mapped, and the new copy must go
// under another name, or the loader would hand back the old module.
TEST(DynamicLibraryReloadTest, LibraryStaysLoadedWhileItsObjectsLive)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    DynamicLibrary library(pluginName, 0, 0, nullptr);
    const QList<DockWidgetInfo> oldDocks = library.getInterface()->widgets();
    ASSERT_FALSE(oldDocks.isEmpty());

    ASSERT_TRUE(layout.install("v2"));
    MessageCapture capture;
    library.reloadLibrary(library.getFilePath());

    EXPECT_EQ(1, countPrefix(capture.texts(), "DynamicLibrary: keeping"));
    EXPECT_EQ(1, capture.texts().filter(QRegularExpression("objects made by it are still alive: .*TestDock")).size())
        << capture.texts().join("\n").toStdString();
    EXPECT_EQ(-1, indexOfPrefix(capture.texts(), "unloaded"));
    ASSERT_NE(nullptr, library.getInterface());
    EXPECT_EQ("v2", library.getInterface()->getVersion());
    EXPECT_FALSE(library.getLoadedFileName().endsWith("/kestrow_copy.so"));

    auto* oldReceiver = dynamic_cast<ICommand*>(oldDocks.first().widget);
    ASSERT_NE(nullptr, oldReceiver);
    const QVariant answer = oldReceiver->processCommand(Command(nullptr, "list", "", QMap<QString, QVariant>()));
    EXPECT_EQ(QList<QString>{"dock v1"}, answer.value<QList<QString>>());
    for (const DockWidgetInfo& info : oldDocks)
        delete info.widget;
}

// The program ends with an object of the plug-in still alive (a window the scene did not delete):
// the copy stays mapped under it, but its file goes with the library, and so does the copy an
// earlier reload had to keep.
TEST(DynamicLibraryReloadTest, CopiesKeptLoadedAreRemovedWhenTheLibraryGoes)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    QList<DockWidgetInfo> leftAlive;
    {
        DynamicLibrary library(pluginName, 0, 0, nullptr);
        leftAlive += library.getInterface()->widgets();
        ASSERT_TRUE(layout.install("v2"));
        library.reloadLibrary(library.getFilePath());
        leftAlive += library.getInterface()->widgets();
        ASSERT_EQ(3, QDir(layout.pluginDirectory()).entryList(QDir::Files).size());
        ASSERT_FALSE(leftAlive.isEmpty());
    }
    EXPECT_EQ(QStringList{"kestrow.so"}, QDir(layout.pluginDirectory()).entryList(QDir::Files));
    auto* oldReceiver = dynamic_cast<ICommand*>(leftAlive.first().widget);
    ASSERT_NE(nullptr, oldReceiver);
    const QVariant answer = oldReceiver->processCommand(Command(nullptr, "list", "", QMap<QString, QVariant>()));
    EXPECT_EQ(QList<QString>{"dock v1"}, answer.value<QList<QString>>()) << "the code stays mapped";
    for (const DockWidgetInfo& info : leftAlive)
        delete info.widget;
}

TEST(DynamicLibraryReloadTest, BurstOfChangeNotificationsGivesOneReload)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    DynamicLibrary library(pluginName, 0, 0, nullptr);
    library.initInterface();

    MessageCapture capture;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(layout.overwriteInPlace("v2"));
        pumpEvents(20);
    }
    ASSERT_TRUE(waitUntil([&] { return capture.contains("testscene: init \"v2\" core false context false"); }, 5000));
    pumpEvents(DynamicLibrary::reloadDelayMs * 3);

    EXPECT_EQ(1, countPrefix(capture.texts(), "DynamicLibrary Reload"));
    EXPECT_EQ("v2", library.getInterface()->getVersion());
}

// A linker removes the old file and writes a new one: the reload waits for it and runs once.
TEST(DynamicLibraryReloadTest, RemovedThenRewrittenPluginIsReloadedOnce)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    DynamicLibrary library(pluginName, 0, 0, nullptr);
    library.initInterface();

    MessageCapture capture;
    ASSERT_TRUE(QFile::remove(layout.pluginFile()));
    pumpEvents(DynamicLibrary::reloadDelayMs * 3);
    EXPECT_EQ("v1", library.getInterface()->getVersion());
    ASSERT_TRUE(layout.overwriteInPlace("v2"));
    ASSERT_TRUE(waitUntil([&] { return capture.contains("testscene: init \"v2\" core false context false"); }, 5000));
    pumpEvents(DynamicLibrary::reloadDelayMs * 3);

    EXPECT_EQ(1, countPrefix(capture.texts(), "DynamicLibrary Reload"));
    EXPECT_EQ("v2", library.getInterface()->getVersion());

    // The new file is watched in its turn.
    capture.clear();
    ASSERT_TRUE(layout.install("v1"));
    EXPECT_TRUE(waitUntil([&] { return capture.contains("testscene: init \"v1\" core false context false"); }, 5000));
}

// A copy name this process has loaded is known to be busy: the next name is taken at once, and
// names alternate as old copies are unloaded and removed.
TEST(DynamicLibraryReloadTest, BusyCopyNamesArePassedOverWithoutPause)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    DynamicLibrary library(pluginName, 0, 0, nullptr);
    library.initInterface();

    QStringList loadedNames;
    QElapsedTimer timer;
    timer.start();
    for (const char* variant : {"v2", "v1", "v2"}) {
        ASSERT_TRUE(layout.install(variant));
        library.reloadLibrary(library.getFilePath());
        ASSERT_NE(nullptr, library.getInterface());
        EXPECT_EQ(variant, library.getInterface()->getVersion());
        loadedNames << QFileInfo(library.getLoadedFileName()).fileName();
    }
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_EQ((QStringList{"kestrow_copy_0.so", "kestrow_copy.so", "kestrow_copy_0.so"}), loadedNames);
    EXPECT_FALSE(layout.removedCopyStillMapped());
}

// While the program waits in a modal dialog or in a nested event loop, the code that opened it (a
// scene's, often) is still on the stack; a popup (a dock's context menu, a combo's drop-down) or a
// window of the scene (a rule editor) runs the scene's code as soon as the user picks something in
// it. A rebuilt plug-in is loaded only once all of them are over.
TEST(DynamicLibraryReloadTest, RebuiltPluginWaitsUntilDialogsPopupsAndSceneWindowsHaveClosed)
{
    using Wait = std::function<void(DynamicLibrary& library, const std::function<bool()>& over)>;
    const struct
    {
        const char* name;
        Wait wait;
        const char* logged;
    } rows[] = {
        // Shown modal without a loop of its own: the program's loop serves it.
        {"modal_dialog",
         [](DynamicLibrary&, const std::function<bool()>& over) {
             QDialog dialog;
             dialog.setWindowModality(Qt::ApplicationModal);
             dialog.show();
             waitUntil(over, programWaitMs);
         },
         "a dialog is open"},
        // No dialog at all, but a second loop on top of the program's.
        {"nested_event_loop",
         [](DynamicLibrary&, const std::function<bool()>& over) {
             QEventLoop nested;
             QTimer poll;
             QObject::connect(&poll, &QTimer::timeout, &nested, [&] {
                 if (over())
                     nested.quit();
             });
             poll.start(20);
             nested.exec();
         },
         "a nested event loop is open"},
        // A context menu as a dock's title bar opens it: shown, without a loop of its own.
        {"context_menu",
         [](DynamicLibrary&, const std::function<bool()>& over) {
             QMenu menu;
             menu.addAction("Editor");
             menu.popup(QPoint(10, 10));
             waitUntil(over, programWaitMs);
             menu.close();
         },
         "a menu or drop-down list is open"},
        {"combo_drop_down",
         [](DynamicLibrary&, const std::function<bool()>& over) {
             QComboBox combo;
             combo.addItems({"first", "second"});
             combo.show();
             combo.showPopup();
             waitUntil(over, programWaitMs);
             combo.hidePopup();
         },
         "a menu or drop-down list is open"},
        // A panel of the scene shown as a window of its own, as the rule editor is.
        {"scene_window",
         [](DynamicLibrary& library, const std::function<bool()>& over) {
             const QList<DockWidgetInfo> docks = library.getInterface()->widgets();
             ASSERT_FALSE(docks.isEmpty());
             QWidget* window = docks.first().widget;
             window->show();
             waitUntil(over, programWaitMs);
             window->hide();
         },
         "the scene's window TestDock"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PluginLayout layout;
        ASSERT_TRUE(layout.install("v1"));
        DynamicLibrary library(pluginName, 0, 0, nullptr);
        library.initInterface();
        const auto version = [&library] { return library.getInterface() ? library.getInterface()->getVersion() : QString(); };

        MessageCapture capture;
        QString versionWhileWaiting;
        bool postponed = false;
        runInProgramLoop([&] {
            ASSERT_TRUE(layout.install("v2"));
            QElapsedTimer waited;
            waited.start();
            row.wait(library, [&] {
                postponed = !capture.texts().filter("waits until it has ended").isEmpty();
                if (!postponed && version() == "v1" && waited.elapsed() < programWaitMs)
                    return false;
                versionWhileWaiting = version();
                return true;
            });
        });
        EXPECT_TRUE(postponed) << capture.texts().join("\n").toStdString();
        EXPECT_FALSE(capture.texts().filter(row.logged).isEmpty()) << capture.texts().join("\n").toStdString();
        EXPECT_EQ("v1", versionWhileWaiting);
        EXPECT_TRUE(waitUntil([&] { return version() == "v2"; }, 10000)) << capture.texts().join("\n").toStdString();
        EXPECT_EQ(1, countPrefix(capture.texts(), "DynamicLibrary Reload"));
    }
}

// Once the program's end is decided, a reload that waited for the last question is dropped, and
// a plug-in rebuilt afterwards is not loaded either.
TEST(DynamicLibraryReloadTest, NoReloadRunsOnceTheProgramIsEnding)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    DynamicLibrary library(pluginName, 0, 0, nullptr);
    library.initInterface();
    SceneInterface* first = library.getInterface();

    MessageCapture capture;
    runInProgramLoop([&] {
        ASSERT_TRUE(layout.install("v2"));
        QDialog question;
        question.setWindowModality(Qt::ApplicationModal);
        question.show();
        ASSERT_TRUE(waitUntil([&] { return !capture.texts().filter("waits until it has ended").isEmpty(); },
                              programWaitMs));
        question.hide();
        library.endReloads();
    });
    ASSERT_TRUE(layout.install("v1"));
    pumpEvents(10 * DynamicLibrary::reloadDelayMs);

    EXPECT_EQ(first, library.getInterface());
    EXPECT_EQ(0, countPrefix(capture.texts(), "DynamicLibrary Reload")) << capture.texts().join("\n").toStdString();
    EXPECT_FALSE(capture.texts().filter("the program is ending").isEmpty()) << capture.texts().join("\n").toStdString();
}
