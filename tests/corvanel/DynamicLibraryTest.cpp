#include "PluginLayoutFixture.h"
#include "MainWindow.h"
#include "commands/ICommand.h"
#include "core/DynamicLibrary.h"
#include "scene/SceneInterface.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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

// An earlier run left a copy that cannot be removed and a numbered copy: both are passed over.
TEST(DynamicLibraryLoadTest, ExistingCopiesAreSkippedNotReused)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    QDir(layout.pluginDirectory()).mkpath("kestrow_copy.so/held");
    QFile leftOver(layout.pluginDirectory() + "/kestrow_copy_0.so");
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.write("left over");
    leftOver.close();

    MessageCapture capture;
    DynamicLibrary library(pluginName, 0, 0, nullptr);

    ASSERT_NE(nullptr, library.getInterface());
    EXPECT_TRUE(library.getLoadedFileName().endsWith("/kestrow_copy_1.so")) << library.getLoadedFileName().toStdString();
    EXPECT_EQ(1, countPrefix(capture.texts(), "trying"));
    EXPECT_EQ(1, countPrefix(capture.texts(), "trying \"../scenes/kestrow/build/debug/kestrow_copy_1.so\""));
    EXPECT_EQ(9, QFileInfo(leftOver).size());
}

TEST(DynamicLibraryLoadTest, MissingPluginGivesUpAtOnceAndRunsWithoutScene)
{
    PluginLayout layout;
    MessageCapture capture;
    QElapsedTimer timer;
    timer.start();
    DynamicLibrary library(pluginName, 0, 0, nullptr);
    library.initInterface();

    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(nullptr, library.getInterface());
    const QStringList texts = capture.texts();
    expectInOrder(texts, {"\"../scenes/kestrow/build/debug/kestrow.so\" does not exist. Trying \"kestrow.so\"",
                          "DynamicLibrary Reload \"kestrow.so\"",
                          "DynamicLibrary Error: the plug-in file \"kestrow.so\" is missing or unreadable",
                          "DynamicLibrary Error: Failed to create instance."});
    EXPECT_EQ(-1, indexOfPrefix(texts, "trying"));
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
    expectInOrder(capture.texts(), {"DynamicLibrary Reload", "deleting interface", "testscene: destroyed \"v1\"",
                                    "unloaded", "Copying", "Done", "Loaded", "testscene: created \"v2\"",
                                    "testscene: start 0", "testscene: end 0", "testscene: init \"v2\""});
    EXPECT_FALSE(layout.removedCopyStillMapped());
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

// The copy loop processes events; a reload asked for in there waits for the running one.
TEST(DynamicLibraryReloadTest, ReloadDuringCopyLoopIsQueuedNotNested)
{
    PluginLayout layout;
    ASSERT_TRUE(layout.install("v1"));
    // Forces every load through the copy loop.
    QDir(layout.pluginDirectory()).mkpath("kestrow_copy.so/held");
    DynamicLibrary library(pluginName, 0, 0, nullptr);
    library.initInterface();
    ASSERT_TRUE(layout.install("v2"));

    MessageCapture capture;
    QTimer::singleShot(0, &library, [&library] { library.reloadLibrary(library.getFilePath()); });
    library.reloadLibrary(library.getFilePath());
    ASSERT_TRUE(waitUntil([&] { return countPrefix(capture.texts(), "testscene: init \"v2\"") == 2; }, 8000));

    const QStringList texts = capture.texts();
    EXPECT_EQ(1, countPrefix(texts, "DynamicLibrary: reload of"));
    EXPECT_EQ(2, countPrefix(texts, "DynamicLibrary Reload"));
    // Each reload finished its initialisation before the next one began.
    const int secondReload = indexOfPrefix(texts, "DynamicLibrary Reload", indexOfPrefix(texts, "DynamicLibrary Reload") + 1);
    EXPECT_LT(indexOfPrefix(texts, "testscene: init \"v2\""), secondReload);
    EXPECT_NE(nullptr, library.getInterface());
}
