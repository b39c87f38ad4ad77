// The program's frame loop under the allocator settings it could start with, side by side.
//
// Each round starts one child process of this benchmark per setting, all at the same time, so
// that they share the machine's load alike (the order they start in turns with the round). A
// child is the host as main() builds it: the setting first, the log file, the main window with
// the modeling plug-in and the sample data set in a working directory of its own, 1280 x 800,
// and the free pages returned when the scene is ready (under the settings that do so). Once the
// scene is ready, it types "action library addModel=shell.model" into the console, as a user
// does, lets the placed shell draw a few frames, then counts the frames drawn in a fixed time.
// The allocator's settings are process-wide and cannot be undone, hence the processes.
//
// Settings: "none" (the allocator's defaults), "mmap_only" (only the mapping threshold fixed at
// 1 MiB, the program's first setting), "policy_1mib" (HeapPolicy's kept heap top with that 1 MiB
// mapping threshold, its next setting) and "policy" (HeapPolicy, as the program sets it now).
// Counters, medians over the rounds, per setting: "frames_<setting>" in the counted time,
// "fps_<setting>" and "ready_s_<setting>" (from the child's start to the scene's first frame).
//
// Run under an X server: xvfb-run -a -s "-screen 0 1920x1080x24" ./bench/HostFramesBenchmark
#include "Canvas.h"
#include "HeapPolicy.h"
#include "LogHandlers.h"
#include "MainWindow.h"
#include "SceneReadiness.h"
#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "support/BenchmarkMain.h"
#include "support/Median.h"
#include "support/SampleData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const childFlag = "--host-round";
const char* const settings[] = {"none", "mmap_only", "policy_1mib", "policy"};
// The mapping threshold of the program's earlier settings.
constexpr int earlierLargeBlockBytes = 1 << 20;
constexpr int windowWidth = 1280;
constexpr int windowHeight = 800;
constexpr int countedMs = 60000;
// Frames the placed shell draws before the count starts: its first uploads stay out of it.
constexpr int framesBeforeCount = 3;
// Start-up on a loaded machine under a software renderer takes minutes at worst.
constexpr int childWaitMs = 10 * 60 * 1000;

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// The child: one run of the host
// ---------------------------------------------------------------------------------------------

void applySetting(const std::string& setting)
{
    if (setting == "mmap_only") {
        mallopt(M_MMAP_THRESHOLD, earlierLargeBlockBytes);
    } else if (setting == "policy_1mib") {
        mallopt(M_MMAP_THRESHOLD, earlierLargeBlockBytes);
        mallopt(M_TRIM_THRESHOLD, int(HeapPolicy::keptHeapTopBytes));
    } else if (setting == "policy") {
        HeapPolicy::keepLargeBlocksOutOfTheHeap();
    }
}

bool typeIntoConsole(const QString& line)
{
    QTextEdit* text = commandLine ? commandLine->getWidget()->findChild<QTextEdit*>("textEdit") : nullptr;
    if (!text)
        return false;
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(line + "\n");
    return true;
}

bool writeResult(const QString& resultFile, double readyMs, int frames, qint64 countedMs)
{
    QFile result(resultFile);
    return result.open(QIODevice::WriteOnly)
           && result.write(QString("%1 %2 %3\n").arg(readyMs).arg(frames).arg(countedMs).toUtf8()) > 0;
}

// Writes "<ms to readiness> <frames counted> <ms counted>" to resultFile; exits 0 when it did. The
// scene's teardown is not measured: the process ends once the result is written.
int runHost(int argc, char** argv, const std::string& setting, const QString& workDirectory, const QString& resultFile)
{
    const Clock::time_point started = Clock::now();
    applySetting(setting);
    if (!QDir::setCurrent(workDirectory))
        return 1;
    logFile = new QFile("log.txt");
    QApplication application(argc, argv);
    qInstallMessageHandler(splashMessageHandler);
    MainWindow window(nullptr);
    window.resize(windowWidth, windowHeight);
    window.show();
    Canvas* canvas = window.getCanvas();
    auto* readiness = new SceneReadiness(canvas);
    if (setting != "none")
        QObject::connect(readiness, &SceneReadiness::ready, &HeapPolicy::returnFreePages);

    double readyMs = -1.0;
    int framesToCountFrom = -1;
    QElapsedTimer counted;
    QObject::connect(readiness, &SceneReadiness::ready, [&] {
        if (readyMs >= 0.0)
            return;
        readyMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (!typeIntoConsole("action library addModel=shell.model"))
            QCoreApplication::exit(1);
        framesToCountFrom = canvas->getFrameCount() + framesBeforeCount;
    });
    QObject::connect(canvas, &Canvas::frameSwapped, [&] {
        if (framesToCountFrom < 0 || counted.isValid() || canvas->getFrameCount() < framesToCountFrom)
            return;
        counted.start();
        QTimer::singleShot(countedMs, [&] {
            const int frames = canvas->getFrameCount() - framesToCountFrom;
            std::fflush(nullptr);
            std::_Exit(writeResult(resultFile, readyMs, frames, counted.elapsed()) ? 0 : 1);
        });
    });
    QTimer::singleShot(childWaitMs, [] { QCoreApplication::exit(1); });
    application.exec();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The parent: rounds of children, one per setting, at the same time
// ---------------------------------------------------------------------------------------------

struct HostRun
{
    double readyMs = 0.0;
    int frames = 0;
    double countedMs = 0.0;
};

// The working directory "work/" with the sample data, and the plug-in at the path the host
// looks in ("../scenes/kestrow/build/debug/kestrow.so").
bool layOut(const QString& root)
{
    const QString pluginDirectory = root + "/scenes/kestrow/build/debug";
    return QDir().mkpath(root + "/work") && QDir().mkpath(pluginDirectory)
           && QFile::copy(KESTROW_PLUGIN_FILE, pluginDirectory + "/kestrow.so")
           && copySampleData(SAMPLE_DATA_DIR, root + "/work/data/modeling");
}

// Starts this program as a child for the setting, its standard output (the canvas's frame
// numbers) dropped; the child's pid, or -1.
pid_t startChild(const std::string& setting, const QString& root)
{
    const std::string self = QFile::symLinkTarget("/proc/self/exe").toStdString();
    const std::string work = (root + "/work").toStdString();
    const std::string result = (root + "/result.txt").toStdString();
    std::vector<char*> arguments = {const_cast<char*>(self.c_str()), const_cast<char*>(childFlag),
                                    const_cast<char*>(setting.c_str()), const_cast<char*>(work.c_str()),
                                    const_cast<char*>(result.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int failed = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

bool readRun(const QString& root, HostRun& run)
{
    QFile result(root + "/result.txt");
    if (!result.open(QIODevice::ReadOnly))
        return false;
    return std::sscanf(result.readAll().constData(), "%lf %d %lf", &run.readyMs, &run.frames, &run.countedMs) == 3;
}

void BM_PlacedShellFrames(benchmark::State& state)
{
    // Nobody answers whether the placed instances should be saved.
    qputenv("CORVANEL_DISCARD_UNSAVED", "1");
    std::map<std::string, std::vector<double>> frames, fps, readySeconds;
    int round = 0;
    for (auto _ : state) {
        QTemporaryDir directory;
        std::vector<std::pair<std::string, pid_t>> children;
        for (size_t index = 0; index < std::size(settings); ++index) {
            const std::string setting = settings[(index + size_t(round)) % std::size(settings)];
            const QString root = directory.filePath(QString::fromStdString(setting));
            if (!layOut(root)) {
                state.SkipWithError("cannot lay out the working directory");
                return;
            }
            children.emplace_back(setting, startChild(setting, root));
        }
        ++round;
        bool failed = false;
        for (const auto& [setting, child] : children) {
            int status = -1;
            HostRun run;
            const bool exited = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
                                && WEXITSTATUS(status) == 0;
            if (!exited || !readRun(directory.filePath(QString::fromStdString(setting)), run)) {
                failed = true;
                continue;
            }
            frames[setting].push_back(run.frames);
            fps[setting].push_back(1000.0 * run.frames / run.countedMs);
            readySeconds[setting].push_back(run.readyMs / 1000.0);
        }
        if (failed) {
            directory.setAutoRemove(false);
            const std::string message = "a child process failed; its log.txt is under " + directory.path().toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
    }
    for (const char* setting : settings) {
        state.counters[std::string("frames_") + setting] = median(frames[setting]);
        state.counters[std::string("fps_") + setting] = median(fps[setting]);
        state.counters[std::string("ready_s_") + setting] = median(readySeconds[setting]);
    }
}
BENCHMARK(BM_PlacedShellFrames)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], childFlag) == 0)
        return runHost(1, argv, argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    return runBenchmarks(argc, argv);
}
