#include "FuzzSupport.h"

#include "core/Tavrin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int argumentCount = 1;
char programName[] = "fuzz";
char* arguments[] = {programName, nullptr};

// Made once and kept to the end of the process on purpose: libFuzzer leaves through exit(), and
// destroying them then would run after Qt's own global objects are gone.
QApplication* application = nullptr;
QTemporaryDir* scratch = nullptr;
QOffscreenSurface* surface = nullptr;
QOpenGLContext* context = nullptr;
Tavrin* sharedCore = nullptr;

std::string scratchPath;

// Without Qt: by the time exit handlers run, Qt may be partly gone.
void removeScratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratchPath, ignored);
}

void discardMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

[[noreturn]] void stop(const char* reason)
{
    std::fprintf(stderr, "fuzz harness cannot start: %s\n", reason);
    std::exit(1);
}

void startOpenGL()
{
    surface = new QOffscreenSurface();
    surface->create();
    context = new QOpenGLContext();
    if (!context->create() || !context->makeCurrent(surface))
        stop("no OpenGL context (run under xvfb-run)");
    sharedCore = new Tavrin(context);
    sharedCore->initializeGL();
    sharedCore->setShaderPath(QStringLiteral(":/shaders"));
}

} // namespace

namespace FuzzSupport {

void start(Needs needs)
{
    if (needs == Needs::Nothing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    application = new QApplication(argumentCount, arguments);
    if (qEnvironmentVariable("FUZZ_VERBOSE") != QLatin1String("1"))
        qInstallMessageHandler(discardMessage);
    scratch = new QTemporaryDir();
    if (!scratch->isValid() || !QDir::setCurrent(scratch->path()))
        stop("no scratch folder");
    scratch->setAutoRemove(false);
    scratchPath = QFile::encodeName(scratch->path()).toStdString();
    std::atexit(removeScratch);
    if (needs == Needs::OpenGL)
        startOpenGL();
}

Tavrin* core()
{
    return sharedCore;
}

QString writeInput(const uint8_t* data, size_t size, const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        stop("the input cannot be written");
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    return name;
}

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

uint8_t takeSelector(const uint8_t*& data, size_t& size)
{
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    return selector;
}

} // namespace FuzzSupport

// Leaks that are not ours: font configuration, reached by the harnesses that make widgets, keeps
// what it reads until the process ends, and Qt 5's JSON parser loses a node of some broken
// documents. The suppression names the parser's frame, so leaks are traced with full stacks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:QJsonDocument::fromJson\n";
}

extern "C" const char* __lsan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
