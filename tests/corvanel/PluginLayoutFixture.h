#pragma once

// A temporary working directory laid out as the host expects it: "work/" is the working
// directory and "../scenes/kestrow/build/debug/kestrow.so" holds one of the test plug-ins.

#include "core/DynamicLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>

class PluginLayout
{
public:
    PluginLayout()
        : previousDirectory(QDir::currentPath())
    {
        QDir(root.path()).mkpath("work");
        QDir(root.path()).mkpath("scenes/kestrow/build/debug");
        QDir::setCurrent(workDirectory());
        DynamicLibrary::setPath("../scenes/");
    }

    ~PluginLayout() { QDir::setCurrent(previousDirectory); }

    PluginLayout(const PluginLayout&) = delete;
    PluginLayout& operator=(const PluginLayout&) = delete;

    QString rootDirectory() const { return root.path(); }
    QString workDirectory() const { return root.path() + "/work"; }
    QString pluginDirectory() const { return root.path() + "/scenes/kestrow/build/debug"; }
    QString pluginFile() const { return pluginDirectory() + "/kestrow.so"; }

    // "v1" (red), "v2" (green), "minimal" (blue, the documented scene interface only),
    // "missingdependency" (needs a library the loader cannot find) or "none" (no createScene).
    static QString variantFile(const QString& variant)
    {
        return QString(TEST_PLUGIN_DIR) + "/" + variant + "/kestrow.so";
    }

    // Puts a new file in place, as a linker does: written beside, then renamed over the old one.
    bool installFile(const QString& builtFile) const
    {
        const QString staging = pluginDirectory() + "/staging.tmp";
        QFile::remove(staging);
        if (!QFile::copy(builtFile, staging))
            return false;
        return ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(pluginFile()).constData()) == 0;
    }

    bool install(const QString& variant) const { return installFile(variantFile(variant)); }

    // Rewrites the plug-in file in place in several writes, each of which is a change notification.
    bool overwriteInPlace(const QString& variant) const
    {
        QFile source(variantFile(variant));
        QFile target(pluginFile());
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray bytes = source.readAll();
        const int half = bytes.size() / 2;
        target.write(bytes.left(half));
        target.flush();
        target.write(bytes.mid(half));
        return target.flush();
    }

    // Whether a copy of the plug-in whose file was removed is still mapped into this process.
    bool removedCopyStillMapped() const
    {
        QFile maps("/proc/self/maps");
        if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        const QByteArray directory = QFile::encodeName(QDir(pluginDirectory()).canonicalPath());
        for (const QByteArray& line : maps.readAll().split('\n')) {
            if (line.contains(directory) && line.contains("(deleted)"))
                return true;
        }
        return false;
    }

private:
    QTemporaryDir root;
    QString previousDirectory;
};

// Processes events until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline void pumpEvents(int durationMs)
{
    waitUntil([] { return false; }, durationMs);
}

// Runs the step from inside an event loop, as the program's own loop runs a user's action: a
// dialog the step opens then runs a second, nested loop, as it does in the program.
inline void runInProgramLoop(const std::function<void()>& step)
{
    QEventLoop programLoop;
    QTimer::singleShot(0, &programLoop, [&] {
        step();
        programLoop.quit();
    });
    programLoop.exec();
}

// Bound of every wait on the program: start-up on a loaded machine under a software renderer takes
// tens of seconds, so the limit only catches a program that will never get there.
constexpr int programWaitMs = 5 * 60 * 1000;

// Lines the program appended to its readiness file (CORVANEL_READY_FILE): one after the first frame
// of the set-up scenes and one after the first frame of each reload.
inline int readinessCount(const QString& readyFile)
{
    QFile file(readyFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    return file.readAll().count('\n');
}

// The program started in the layout's working directory with the environment, its standard output
// dropped; returns whether it started.
inline bool launchProgram(QProcess& program, const PluginLayout& layout, const QProcessEnvironment& environment)
{
    program.setWorkingDirectory(layout.workDirectory());
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(CORVANEL_EXECUTABLE, QStringList());
    return program.waitForStarted(programWaitMs);
}

// Waits until the program has written `count` lines to its readiness file, or has ended; returns
// whether the lines came.
inline bool waitForReadinessLines(const QProcess& program, const QString& readyFile, int count)
{
    waitUntil([&] { return readinessCount(readyFile) >= count || program.state() == QProcess::NotRunning; },
              programWaitMs);
    return readinessCount(readyFile) >= count;
}
