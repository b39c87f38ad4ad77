// The program with the real plug-in and the sample data set, in its own process: the memory it
// takes in a huge window and over plug-in reloads, as the system counts it.

#include "../kestrow/scene/ModelingDataFixture.h"
#include "PluginLayoutFixture.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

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

    void launch(const QByteArray& windowSize, const QByteArray& budgetMib = QByteArray())
    {
        ASSERT_TRUE(TestFiles::write(layout.workDirectory() + "/window-size.txt", windowSize + "\n"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("CORVANEL_SCREENSHOT");
        environment.insert("CORVANEL_READY_FILE", readyFile());
        environment.remove("CORVANEL_RUN_MS");
        environment.insert("CORVANEL_DISCARD_UNSAVED", "1");
        environment.remove("CORVANEL_RENDER_MEMORY_MIB");
        if (!budgetMib.isEmpty())
            environment.insert("CORVANEL_RENDER_MEMORY_MIB", budgetMib);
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

    // The render memory budget the program says it took, in MiB; -1 before it said so.
    qint64 loggedBudgetMib() const
    {
        const QRegularExpressionMatch match = QRegularExpression("Render memory budget (\\d+) MiB").match(log());
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    }

    // The peak resident memory in MiB, and the most it may be: the budget for everything sized by
    // the window plus what the program and the sample data take beside it.
    void expectPeakWithinBudget()
    {
        const qint64 peakKb = statusKb("VmHWM");
        ASSERT_GT(peakKb, 0);
        const qint64 budgetMib = loggedBudgetMib();
        ASSERT_GT(budgetMib, 0) << log().toStdString();
        EXPECT_LE(peakKb >> 10, budgetMib + programAndDataMib)
            << "peak " << (peakKb >> 10) << " MiB, budget " << budgetMib << " MiB\n" << log().toStdString();
    }

    // Whether the program has drawn a canvas wider than this at its render size.
    bool drewCanvasWiderThan(int width) const
    {
        const QRegularExpression line("Canvas (\\d+) x \\d+ with \\d+ samples renders at");
        for (auto match = line.globalMatch(log()); match.hasNext();) {
            if (match.next().captured(1).toInt() > width)
                return true;
        }
        return false;
    }

    static QString xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start("xdotool", arguments);
        tool.waitForFinished(programWaitMs);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    QString log() const { return QString::fromLocal8Bit(TestFiles::read(layout.workDirectory() + "/log.txt")); }
    QString readyFile() const { return layout.rootDirectory() + "/ready.txt"; }

    static constexpr int settleMs = 3000;
    // The program with the sample data set and no render buffers to speak of (a 320 x 180 window)
    // peaks at 383 MiB on llvmpipe; this leaves room for the allocator's slack beside that.
    static constexpr qint64 programAndDataMib = 512;
    // Small enough to keep the test light, large enough that the 8000 x 8000 canvas's window
    // buffers with the 4 samples llvmpipe gives (2549 MiB) still leave room for a picture.
    static constexpr const char* testBudgetMib = "3072";
    PluginLayout layout;
    QProcess program;
};

// However large the window, what follows its size stays within the render memory budget: a start
// at 8000 x 8000 gets no samples and a reduced picture.
TEST_F(ProgramMemoryProcessGLTest, An8000By8000WindowPeaksWithinTheRenderBudget)
{
    ASSERT_NO_FATAL_FAILURE(launch("8000x8000", testBudgetMib));
    ASSERT_NO_FATAL_FAILURE(waitForReadiness(1));
    expectPeakWithinBudget();
    EXPECT_EQ(QString(testBudgetMib).toLongLong(), loggedBudgetMib());
    EXPECT_TRUE(log().contains("The canvas asks for 0 samples instead of 16")) << log().toStdString();
    EXPECT_EQ(1, log().count(QRegularExpression("Render size \\d+ x \\d+ is reduced to"))) << log().toStdString();
}

// The window buffer keeps the samples its context was made with, so a window enlarged after the
// start may take more than a start at that size would; the picture shrinks to make up for it.
TEST_F(ProgramMemoryProcessGLTest, EnlargingTo8000By8000PeaksWithinTheRenderBudget)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool resizes the program's window; scripts/setup.sh installs it";
    ASSERT_NO_FATAL_FAILURE(launch("2800x1250", testBudgetMib));
    ASSERT_NO_FATAL_FAILURE(waitForReadiness(1));
    const QString window = xdotool({"search", "--pid", QString::number(program.processId()), "--name", "modeling v"})
                               .section('\n', 0, 0);
    ASSERT_FALSE(window.isEmpty()) << log().toStdString();
    xdotool({"windowsize", window, "8000", "8000"});
    const QString geometry = xdotool({"getwindowgeometry", window});
    ASSERT_TRUE(geometry.contains("8000x8000")) << geometry.toStdString();
    ASSERT_TRUE(waitUntil([&] { return drewCanvasWiderThan(7000) || program.state() == QProcess::NotRunning; },
                          programWaitMs) &&
                drewCanvasWiderThan(7000))
        << log().toStdString();
    pumpEvents(settleMs);
    expectPeakWithinBudget();
    EXPECT_EQ(1, log().count(QRegularExpression("Render size \\d+ x \\d+ is reduced to"))) << log().toStdString();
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
    RecordProperty("resident_kb_after_reloads", trace);
    std::cout << "resident memory " << trace << "\n";
    EXPECT_LE(largestKb, startKb * 11 / 10) << trace;
    EXPECT_GT(*std::min_element(afterReloadsKb.cbegin(), afterReloadsKb.cend()), 0) << trace;
    EXPECT_EQ(11, log().count("] Ready: first frame with \"kestrow\" drawn")) << trace;
}

} // namespace
