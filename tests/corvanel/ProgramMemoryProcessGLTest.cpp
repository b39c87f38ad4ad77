// The program with the real plug-in and the sample data set, in its own process: the memory it
// takes in a huge window and over plug-in reloads, as the system counts it.

#include "../kestrow/scene/ModelingDataFixture.h"
#include "PluginLayoutFixture.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ProgramMemoryProcessGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(KESTROW_PLUGIN_FILE, layout.pluginFile()));
        ASSERT_TRUE(ModelingDataFixture::copySampleData(SAMPLE_MODELING_DATA, layout.workDirectory()));
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(programWaitMs);
        }
    }

    void launch(const QByteArray& windowSize)
    {
        ASSERT_TRUE(TestFiles::write(layout.workDirectory() + "/window-size.txt", windowSize + "\n"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("CORVANEL_SCREENSHOT");
        environment.insert("CORVANEL_READY_FILE", readyFile());
        environment.remove("CORVANEL_RUN_MS");
        environment.insert("CORVANEL_DISCARD_UNSAVED", "1");
        ASSERT_TRUE(launchProgram(program, layout, environment)) << program.errorString().toStdString();
    }

    // Waits until the program has said `count` times that it drew the first frame of its scene,
    // then lets it draw on for a while, so that what the frames take is counted too.
    void waitForReadiness(int count)
    {
        ASSERT_TRUE(waitForReadinessLines(program, readyFile(), count))
            << "standard error:\n" << program.readAllStandardError().toStdString() << "\nlog:\n" << log().toStdString();
        pumpEvents(settleMs);
    }

    // A field of the program's /proc status in kilobytes ("VmRSS", "VmHWM").
    qint64 statusKb(const QString& field) const
    {
        QFile status(QString("/proc/%1/status").arg(program.processId()));
        if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
            return -1;
        const QRegularExpression line("^" + field + ":\\s+(\\d+) kB$", QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }

    QString log() const { return QString::fromLocal8Bit(TestFiles::read(layout.workDirectory() + "/log.txt")); }
    QString readyFile() const { return layout.rootDirectory() + "/ready.txt"; }

    static constexpr int settleMs = 3000;
    PluginLayout layout;
    QProcess program;
};

TEST_F(ProgramMemoryProcessGLTest, An8000By8000WindowPeaksUnderTwoGibibytes)
{
    ASSERT_NO_FATAL_FAILURE(launch("8000x8000"));
    ASSERT_NO_FATAL_FAILURE(waitForReadiness(1));
    const qint64 peakKb = statusKb("VmHWM");
    ASSERT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 2 * 1024 * 1024) << log().toStdString();
    EXPECT_TRUE(log().contains("The canvas asks for 0 samples instead of 16")) << log().toStdString();
    EXPECT_TRUE(log().contains(QRegularExpression("Render size \\d+ x \\d+ is reduced to"))) << log().toStdString();
}

// Each reload frees the running scene and sets up a new one from the same data: what stays
// resident after each of ten of them is at most a tenth more than after the first start.
TEST_F(ProgramMemoryProcessGLTest, ResidentMemoryStaysFlatOverTenPluginReloads)
{
    ASSERT_NO_FATAL_FAILURE(launch("1280x800"));
    ASSERT_NO_FATAL_FAILURE(waitForReadiness(1));
    const qint64 startKb = statusKb("VmRSS");
    ASSERT_GT(startKb, 0);

    QList<qint64> afterReloadsKb;
    for (int reload = 1; reload <= 10; ++reload) {
        ASSERT_TRUE(layout.installFile(KESTROW_PLUGIN_FILE));
        ASSERT_NO_FATAL_FAILURE(waitForReadiness(1 + reload));
        afterReloadsKb << statusKb("VmRSS");
    }
    const qint64 largestKb = *std::max_element(afterReloadsKb.cbegin(), afterReloadsKb.cend());
    QStringList figures;
    for (qint64 kb : afterReloadsKb)
        figures << QString::number(kb);
    const std::string trace = QString("start %1 kB, after each reload %2 kB").arg(startKb).arg(figures.join(", ")).toStdString();
    EXPECT_LE(largestKb, startKb * 11 / 10) << trace;
    EXPECT_GT(*std::min_element(afterReloadsKb.cbegin(), afterReloadsKb.cend()), 0) << trace;
    EXPECT_EQ(11, log().count("] Ready: first frame with \"kestrow\" drawn")) << trace;
}

} // namespace
