// The program with the real modeling plug-in, started as a user starts it: its own process in a
// working directory that holds the plug-in at its path and a small modeling data set.

#include "../kestrow/scene/ModelingDataFixture.h"
#include "PluginLayoutFixture.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh plug-in layout with the built plug-in copied in, the modeling data and a
// window size file, then starts the program one or more times.
class KestrowProcessGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QFile::copy fails when the target already exists, so a copy left by an earlier test is
        // removed first.
        QFile::remove(layout.pluginFile());
        ASSERT_TRUE(QFile::copy(KESTROW_PLUGIN_FILE, layout.pluginFile()));
        ASSERT_TRUE(ModelingDataFixture::write(layout.workDirectory()));
        ASSERT_TRUE(TestFiles::write(layout.workDirectory() + "/window-size.txt", "640x400\n"));
    }

    void run(int runMs)
    {
        QProcess process;
        process.setWorkingDirectory(layout.workDirectory());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Dropped so the child does not inherit a platform chosen for the test run and starts with
        // its default one, as it would for a user.
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("CORVANEL_SCREENSHOT", screenshotFile());
        environment.insert("CORVANEL_RUN_MS", QString::number(runMs));
        process.setProcessEnvironment(environment);
        // Standard output is thrown away; standard error stays readable for the messages of the
        // two checks at the end.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(CORVANEL_EXECUTABLE, QStringList());
        ASSERT_TRUE(process.waitForStarted(programWaitMs)) << process.errorString().toStdString();
        // On a timeout the log is printed to show how far the program got.
        ASSERT_TRUE(process.waitForFinished(programWaitMs)) << "still running; log:\n" << log().toStdString();
        EXPECT_EQ(QProcess::NormalExit, process.exitStatus()) << process.readAllStandardError().toStdString();
        EXPECT_EQ(0, process.exitCode()) << process.readAllStandardError().toStdString();
    }

    QString log() const
    {
        QFile file(layout.workDirectory() + "/log.txt");
        // Empty when there is no log yet, so every contains check on it fails.
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QString screenshotFile() const { return layout.rootDirectory() + "/corvanel.png"; }

    PluginLayout layout;
};

TEST_F(KestrowProcessGLTest, HostLoadsThePluginSetsItUpAndClosesCleanly)
{
    run(4000);
    const QString text = log();
    EXPECT_TRUE(text.contains("] init 0")) << text.toStdString();
    EXPECT_TRUE(text.contains("] OpenGL version: 4 ")) << text.toStdString();
    EXPECT_FALSE(text.contains("compile error")) << text.toStdString();
    EXPECT_TRUE(text.contains("] UNLOADING MODELLING SCENE")) << text.toStdString();
    EXPECT_FALSE(QImage(screenshotFile()).isNull());
}

TEST_F(KestrowProcessGLTest, SecondStartReadsTheIngredientCacheOfTheFirst)
{
    // The first run must leave the cache file behind; its modification time is then the mark that
    // the second run read it without writing it again.
    run(2500);
    const QString cache = layout.workDirectory() + "/data/modeling/cache-files/ingredients-cache.bin";
    ASSERT_TRUE(QFile::exists(cache));
    const QDateTime written = QFileInfo(cache).lastModified();
    run(2500);
    EXPECT_EQ(written, QFileInfo(cache).lastModified()) << "the second start reads the cache, it does not rewrite it";
}

} // namespace
