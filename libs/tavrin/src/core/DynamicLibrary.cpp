#include "core/DynamicLibrary.h"

#include "core/Tavrin.h"
#include "core/TavrinObject.h"
#include "scene/SceneInterface.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QOpenGLWidget>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

// Sections:
//   - plug-in directory and shadow-copy names
//   - construction and destruction
//   - loading: release, copy, load, create
//   - reloading on file change
//   - objects that still run code of a library

namespace {
// Copies unloaded with objects still alive stay mapped; loading another file under such a name
// would give back the old module, so those names are not reused.
QSet<QString> namesStillMapped;
}

QString DynamicLibrary::path;

void DynamicLibrary::setPath(QString directory)
{
    if (!directory.endsWith("/"))
        directory += "/";
    path = directory;
}

QString DynamicLibrary::getPath()
{
    return path;
}

QString DynamicLibrary::copyFileName(const QString& pluginFile)
{
    const QFileInfo info(pluginFile);
    return info.path() + "/" + info.baseName() + "_copy." + info.completeSuffix();
}

QString DynamicLibrary::numberedCopyFileName(const QString& pluginFile, int number)
{
    const QFileInfo info(pluginFile);
    return info.path() + "/" + info.baseName() + "_copy_" + QString::number(number) + "." + info.completeSuffix();
}

DynamicLibrary::DynamicLibrary(QString file, int start, int end, Tavrin* core)
    : QObject(core ? core->getObject() : nullptr)
    , core(core)
    , filePath(path + file)
    , start(start)
    , end(end)
{
    qDebug() << "working directory:" << QDir::current();
    if (!QFile::exists(filePath)) {
        const QString bareName = QFileInfo(filePath).fileName();
        qDebug() << filePath << "does not exist. Trying" << bareName;
        filePath = bareName;
    }

    reloadTimer = new QTimer(this);
    reloadTimer->setSingleShot(true);
    reloadTimer->setInterval(reloadDelayMs);
    connect(reloadTimer, &QTimer::timeout, this, &DynamicLibrary::reloadWhenFileIsBack);

    loadInterface();

    watcher = new QFileSystemWatcher(this);
    watchPluginFile();
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &DynamicLibrary::scheduleReload);
}

// The scene's code lives in the library, so the scene goes first. The library itself stays
// mapped: objects the plug-in made may be deleted after this object (as the core's children).
DynamicLibrary::~DynamicLibrary()
{
    if (sceneInterface) {
        makeContextCurrent();
        qDebug() << "deleting interface";
        delete sceneInterface;
        sceneInterface = nullptr;
    }
}

SceneInterface* DynamicLibrary::getInterface() const
{
    return sceneInterface;
}

int DynamicLibrary::getStart() const
{
    return start;
}

int DynamicLibrary::getEnd() const
{
    return end;
}

QString DynamicLibrary::getFilePath() const
{
    return filePath;
}

QString DynamicLibrary::getLoadedFileName() const
{
    return library.isLoaded() ? library.fileName() : QString();
}

void DynamicLibrary::loadInterface()
{
    qDebug() << "DynamicLibrary Reload" << filePath;
    releaseScene();

    QString copyName;
    if (!copyToShadowFile(copyName))
        return;
    qDebug() << "Done";
    loadShadowFile(copyName);
}

void DynamicLibrary::initInterface()
{
    if (!sceneInterface) {
        qDebug() << "DynamicLibrary Error: Failed to create instance.";
        return;
    }
    const QStringList frameBuffersBefore = core ? core->getFBOsList() : QStringList();
    try {
        sceneInterface->setStart(start);
        sceneInterface->setEnd(end);
        sceneInterface->init(core);
    } catch (...) {
        qWarning() << "DynamicLibrary Error: the scene of" << filePath << "threw during its set-up";
    }
    sceneFrameBuffers.clear();
    for (const QString& name : core ? core->getFBOsList() : QStringList()) {
        if (!frameBuffersBefore.contains(name))
            sceneFrameBuffers.append(name);
    }
}

void DynamicLibrary::releaseScene()
{
    if (!library.isLoaded()) {
        qDebug() << "library is not loaded";
        return;
    }
    qDebug() << "interface:" << static_cast<void*>(sceneInterface);
    if (sceneInterface) {
        qDebug() << "deleting interface";
        delete sceneInterface;
        sceneInterface = nullptr;
    }
    // The next scene registers its frame buffers afresh: kept ones would get their extra colour
    // attachments a second time and be left incomplete.
    for (const QString& name : qAsConst(sceneFrameBuffers))
        core->removeFbo(name);
    sceneFrameBuffers.clear();
    unloadLibrary();
}

void DynamicLibrary::unloadLibrary()
{
    const int alive = countObjectsFromLibrary();
    if (alive > 0) {
        qWarning() << "DynamicLibrary: keeping" << library.fileName() << "loaded," << alive
                   << "objects made by it are still alive";
        namesStillMapped.insert(QFileInfo(library.fileName()).absoluteFilePath());
        // Detaching without unloading: QLibrary never unloads when it lets go of a module.
        library.setFileName(QString());
        return;
    }
    const QString fileName = library.fileName();
    if (library.unload())
        qDebug() << "unloaded" << fileName;
    else
        qWarning() << "DynamicLibrary: could not unload" << fileName << ":" << library.errorString();
}

// Copies the plug-in file under a fresh name. Names that exist already (left by earlier runs) are
// skipped at once; a copy that fails for another reason is retried a bounded number of times.
bool DynamicLibrary::copyToShadowFile(QString& copyName)
{
    const QFileInfo source(filePath);
    if (!source.isFile() || !source.isReadable()) {
        qWarning() << "DynamicLibrary Error: the plug-in file" << filePath
                   << "is missing or unreadable; running without its scene";
        return false;
    }

    auto isMapped = [](const QString& name) {
        return namesStillMapped.contains(QFileInfo(name).absoluteFilePath());
    };

    copyName = copyFileName(filePath);
    if (!isMapped(copyName) && QFile::exists(copyName))
        QFile::remove(copyName);

    qDebug() << "Copying" << filePath << "...";
    int attempts = 1;
    int number = 0;
    while (isMapped(copyName) || !QFile::copy(filePath, copyName)) {
        if (attempts >= maxCopyAttempts) {
            qWarning() << "DynamicLibrary Error: could not copy" << filePath << "after" << attempts
                       << "attempts; running without its scene";
            return false;
        }
        do {
            copyName = numberedCopyFileName(filePath, number++);
        } while (QFile::exists(copyName) || isMapped(copyName));
        qDebug() << "trying" << copyName;
        QCoreApplication::processEvents();
        QThread::msleep(1000);
        ++attempts;
    }
    return true;
}

// Loaded by absolute path: the system loader hands back an already loaded module whose name
// matches, and relative names repeat across working directories.
void DynamicLibrary::loadShadowFile(const QString& copyName)
{
    library.setFileName(QFileInfo(copyName).absoluteFilePath());
    if (!library.load()) {
        qDebug() << "DynamicLibrary Error: Failed to load library" << library.fileName();
        qDebug() << library.errorString();
        return;
    }
    qDebug() << "Loaded" << library.fileName();

    const auto createScene = reinterpret_cast<CreateSceneFunction>(library.resolve("createScene"));
    if (!createScene) {
        qDebug() << "DynamicLibrary Error: Failed to create instance factory.";
        return;
    }
    try {
        sceneInterface = createScene();
    } catch (...) {
        qWarning() << "DynamicLibrary Error: createScene of" << library.fileName() << "threw";
        sceneInterface = nullptr;
    }
}

// A burst of change notifications (a linker writes its output in several steps) gives one reload,
// started once the file has been quiet for a moment. A linker also removes the old file first:
// the new one is watched as soon as it exists, and a missing file is waited for a while.
void DynamicLibrary::scheduleReload(const QString& fileName)
{
    pendingFile = fileName;
    watchPluginFile();
    if (!reloadTimer->isActive())
        waitedForFileMs = 0;
    reloadTimer->start();
}

void DynamicLibrary::reloadWhenFileIsBack()
{
    watchPluginFile();
    if (!QFile::exists(pendingFile) && waitedForFileMs < maxWaitForFileMs) {
        waitedForFileMs += reloadDelayMs;
        reloadTimer->start();
        return;
    }
    reloadLibrary(pendingFile);
}

void DynamicLibrary::reloadLibrary(QString fileName)
{
    // The copy loop processes events, so a reload can be asked for while one is running.
    if (reloading) {
        pendingFile = fileName;
        reloadRequestedWhileReloading = true;
        qDebug() << "DynamicLibrary: reload of" << fileName << "queued behind the running one";
        return;
    }
    reloading = true;
    filePath = fileName;

    makeContextCurrent();
    emit aboutToReload();
    loadInterface();
    makeContextCurrent();
    initInterface();
    emit reloaded();
    watchPluginFile();

    reloading = false;
    if (reloadRequestedWhileReloading) {
        reloadRequestedWhileReloading = false;
        waitedForFileMs = 0;
        reloadTimer->start();
    }
}

// A file replaced by a new one (as linkers do) drops out of the watch; watch the new one.
void DynamicLibrary::watchPluginFile()
{
    const QString watched = pendingFile.isEmpty() ? filePath : pendingFile;
    if (watcher && QFile::exists(watched) && !watcher->files().contains(watched))
        watcher->addPath(watched);
}

// The scene's OpenGL objects belong to the core's context, which a file-watch callback does not
// have current.
void DynamicLibrary::makeContextCurrent()
{
    if (!core)
        return;
    if (auto* widget = dynamic_cast<QOpenGLWidget*>(core->getPaintDevice()))
        widget->makeCurrent();
}

// Counts the live objects whose virtual table lies in the loaded library: unloading under them
// would leave their destructors pointing into unmapped code.
int DynamicLibrary::countObjectsFromLibrary()
{
    const QFunctionPointer anySymbol = library.resolve("createScene");
    Dl_info libraryInfo;
    if (!anySymbol || !dladdr(reinterpret_cast<void*>(anySymbol), &libraryInfo))
        return 0;

    QList<QObject*> candidates;
    if (core)
        candidates += core->getObject()->findChildren<QObject*>();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* widget : QApplication::allWidgets())
            candidates.append(widget);
    }

    int count = 0;
    for (QObject* object : candidates) {
        const void* virtualTable = *reinterpret_cast<void* const*>(object);
        Dl_info objectInfo;
        if (dladdr(virtualTable, &objectInfo) && objectInfo.dli_fbase == libraryInfo.dli_fbase)
            ++count;
    }
    return count;
}
