#include "core/DynamicLibrary.h"

#include "core/ElfFileCheck.h"
#include "core/SceneInterface.h"
#include "core/Tavrin.h"
#include "core/TavrinObject.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLibrary>
#include <QOpenGLWidget>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

// Sections:
//   - plug-in directory and shadow-copy names
//   - construction and destruction
//   - loading: copy, check, load, create; then the swap
//   - releasing a scene and its copy
//   - reloading on file change, waiting for a missing file or for the end of a nested event loop
//   - objects that still run code of a library

namespace {
// Copies unloaded with objects still alive stay mapped; loading another file under such a name
// would give back the old module, so those names are not reused.
QSet<QString> namesStillMapped;

QString absolute(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

// The nearest directory on the way to the file that exists, to be told when the file appears.
QString nearestExistingDirectory(const QString& fileName)
{
    QString directory = QFileInfo(absolute(fileName)).path();
    while (!QFileInfo(directory).isDir() && !QDir(directory).isRoot())
        directory = QFileInfo(directory).path();
    return QFileInfo(directory).isDir() ? directory : QString();
}

// The base address of the module a library was loaded as, found through its entry point; null
// when it has none.
const void* moduleBase(QLibrary& library)
{
    const QFunctionPointer anySymbol = library.resolve("createScene");
    Dl_info libraryInfo;
    if (!anySymbol || !dladdr(reinterpret_cast<void*>(anySymbol), &libraryInfo))
        return nullptr;
    return libraryInfo.dli_fbase;
}

// Whether the object's class is one of the module's: its virtual table lies there.
bool isMadeBy(const QObject* object, const void* module)
{
    const void* virtualTable = *reinterpret_cast<void* const*>(object);
    Dl_info objectInfo;
    return module && dladdr(virtualTable, &objectInfo) && objectInfo.dli_fbase == module;
}

QString describe(const QObject* object)
{
    const QString name = object->objectName();
    return QString::fromLatin1(object->metaObject()->className()) + (name.isEmpty() ? QString() : " \"" + name + "\"");
}

bool isGuiApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}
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

// ---------------------------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------------------------

// A plug-in missing under the plug-in directory is not looked for elsewhere (a file of that name
// in the working directory could be anything): it is loaded once it appears where it belongs.
DynamicLibrary::DynamicLibrary(QString file, int start, int end, Tavrin* core)
    : QObject(core ? core->getObject() : nullptr)
    , core(core)
    , filePath(path + file)
    , start(start)
    , end(end)
{
    qDebug() << "working directory:" << QDir::current();
    if (!QFile::exists(filePath))
        qWarning() << filePath << "does not exist; it is loaded as soon as it appears";

    reloadTimer = new QTimer(this);
    reloadTimer->setSingleShot(true);
    reloadTimer->setInterval(reloadDelayMs);
    connect(reloadTimer, &QTimer::timeout, this, &DynamicLibrary::reloadWhenFileIsBack);

    removeLeftoverCopies();
    loadInterface();

    watcher = new QFileSystemWatcher(this);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &DynamicLibrary::scheduleReload);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &DynamicLibrary::pluginDirectoryChanged);
    watchPluginFile();
}

// The scene's code lives in the library, so the scene goes first, with the context current for
// its OpenGL objects; then the library and its copy, and the copies that had to stay loaded.
DynamicLibrary::~DynamicLibrary()
{
    makeContextCurrent();
    releaseScene();
    removeCopiesKeptMapped();
}

void DynamicLibrary::setReleaseGuard(ReleaseGuard guard)
{
    releaseGuard = std::move(guard);
}

SceneInterface* DynamicLibrary::getInterface() const
{
    return current.scene;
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
    return current.library && current.library->isLoaded() ? current.library->fileName() : QString();
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

void DynamicLibrary::loadInterface()
{
    replaceScene();
}

// The new copy is loaded and its scene made while the running scene still runs: a replacement
// that is missing, cut short or not a scene plug-in leaves the user's scene as it was.
bool DynamicLibrary::replaceScene()
{
    qDebug() << "DynamicLibrary Reload" << filePath;
    if (!current.library)
        qDebug() << "library is not loaded";

    LoadedCopy replacement;
    if (!loadCopy(replacement)) {
        keepRunningScene(replacement);
        return false;
    }

    if (current.scene && releaseGuard && !releaseGuard(current.scene)) {
        discardCopy(replacement);
        qWarning() << "DynamicLibrary: reload of" << filePath
                   << "cancelled; keeping the running scene until the file changes again";
        return false;
    }
    // Made only now: a scene made and then dropped at a cancel would log its unloading while the
    // running scene stays.
    if (!makeScene(replacement)) {
        keepRunningScene(replacement);
        return false;
    }
    // A question to the user runs frames (and other contexts) meanwhile.
    makeContextCurrent();
    if (current.library) {
        emit aboutToReload();
        releaseScene();
    }
    current = std::move(replacement);
    return true;
}

bool DynamicLibrary::loadCopy(LoadedCopy& loaded)
{
    if (!copyToShadowFile(loaded.copyName))
        return false;
    qDebug() << "Done";

    const QString problem = ElfFileCheck::problemWith(loaded.copyName);
    if (!problem.isEmpty()) {
        qWarning().noquote() << "DynamicLibrary Error: Failed to load library" << absolute(loaded.copyName) << ":"
                             << problem;
        return false;
    }

    // Loaded by absolute path: the system loader hands back an already loaded module whose name
    // matches, and relative names repeat across working directories.
    // The reasons are warnings: a filter on warnings shows why a reload failed, not only that it did.
    loaded.library = std::make_unique<QLibrary>(absolute(loaded.copyName));
    if (!loaded.library->load()) {
        qWarning() << "DynamicLibrary Error: Failed to load library" << loaded.library->fileName();
        qWarning().noquote() << loaded.library->errorString();
        return false;
    }
    qDebug() << "Loaded" << loaded.library->fileName();

    loaded.createScene = reinterpret_cast<CreateSceneFunction>(loaded.library->resolve("createScene"));
    if (!loaded.createScene) {
        qWarning() << "DynamicLibrary Error: Failed to create instance factory.";
        return false;
    }
    return true;
}

bool DynamicLibrary::makeScene(LoadedCopy& loaded)
{
    try {
        loaded.scene = loaded.createScene();
    } catch (...) {
        qWarning() << "DynamicLibrary Error: createScene of" << loaded.library->fileName() << "threw";
        loaded.scene = nullptr;
    }
    if (!loaded.scene)
        qWarning() << "DynamicLibrary Error: createScene of" << loaded.library->fileName() << "made no scene";
    return loaded.scene != nullptr;
}

void DynamicLibrary::keepRunningScene(LoadedCopy& replacement)
{
    discardCopy(replacement);
    if (current.scene)
        qWarning() << "DynamicLibrary: keeping the running scene of" << getLoadedFileName();
}

// A copy whose scene does not run: the scene it made (never set up) goes while its code is still
// loaded, then its library (if it loaded) and its file.
void DynamicLibrary::discardCopy(LoadedCopy& loaded)
{
    delete loaded.scene;
    loaded.scene = nullptr;
    if (loaded.library && loaded.library->isLoaded())
        unloadCopy(loaded);
    else if (!loaded.copyName.isEmpty())
        QFile::remove(loaded.copyName);
    loaded = LoadedCopy();
}

void DynamicLibrary::initInterface()
{
    if (!current.scene) {
        qDebug() << "DynamicLibrary Error: Failed to create instance.";
        return;
    }
    const QStringList frameBuffersBefore = core ? core->getFBOsList() : QStringList();
    try {
        current.scene->setStart(start);
        current.scene->setEnd(end);
        current.scene->init(core);
    } catch (...) {
        qWarning() << "DynamicLibrary Error: the scene of" << filePath << "threw during its set-up";
    }
    sceneFrameBuffers.clear();
    for (const QString& name : core ? core->getFBOsList() : QStringList()) {
        if (!frameBuffersBefore.contains(name))
            sceneFrameBuffers.append(name);
    }
}

// Copies the plug-in file under a fresh name. Names this process has loaded are passed over at
// once; a copy that fails for another reason is tried under the next name, a bounded number of times.
bool DynamicLibrary::copyToShadowFile(QString& copyName)
{
    const QFileInfo source(filePath);
    if (!source.isFile() || !source.isReadable()) {
        qWarning() << "DynamicLibrary Error: the plug-in file" << filePath << "is missing or unreadable";
        return false;
    }

    qDebug() << "Copying" << filePath << "...";
    copyName = copyFileName(filePath);
    int attempts = 0;
    int number = 0;
    while (true) {
        if (!isNameInUse(copyName)) {
            if (QFile::exists(copyName))
                QFile::remove(copyName);
            if (QFile::copy(filePath, copyName))
                return true;
            if (++attempts >= maxCopyAttempts) {
                qWarning() << "DynamicLibrary Error: could not copy" << filePath << "after" << attempts << "attempts";
                return false;
            }
        }
        copyName = numberedCopyFileName(filePath, number++);
        qDebug() << "trying" << copyName;
    }
}

bool DynamicLibrary::isNameInUse(const QString& copyName) const
{
    const QString name = absolute(copyName);
    return namesStillMapped.contains(name) || (current.library && absolute(current.copyName) == name);
}

// Copies an earlier run left behind (it may have ended without unloading). Copies another running
// program has loaded stay mapped there when their file goes.
void DynamicLibrary::removeLeftoverCopies()
{
    const QFileInfo plugin(filePath);
    const QString first = QFileInfo(copyFileName(filePath)).fileName();
    const QRegularExpression numbered(QStringLiteral("^%1_copy_\\d+\\.%2$")
                                          .arg(QRegularExpression::escape(plugin.baseName()),
                                               QRegularExpression::escape(plugin.completeSuffix())));
    const QDir directory = plugin.dir();
    for (const QFileInfo& entry : directory.entryInfoList(QDir::Files | QDir::System)) {
        const QString name = entry.fileName();
        if ((name == first || numbered.match(name).hasMatch()) && !isNameInUse(entry.filePath())
            && QFile::remove(entry.filePath()))
            qDebug() << "removed the left-over copy" << entry.filePath();
    }
}

// ---------------------------------------------------------------------------------------------
// Releasing a scene and its copy
// ---------------------------------------------------------------------------------------------

void DynamicLibrary::releaseScene()
{
    if (!current.library)
        return;
    qDebug() << "interface:" << static_cast<void*>(current.scene);
    if (current.scene) {
        qDebug() << "deleting interface";
        delete current.scene;
        current.scene = nullptr;
    }
    // The next scene registers its frame buffers afresh: kept ones would get their extra colour
    // attachments a second time and be left incomplete.
    for (const QString& name : qAsConst(sceneFrameBuffers))
        core->removeFbo(name);
    sceneFrameBuffers.clear();
    unloadCopy(current);
    current = LoadedCopy();
}

// Unloads the library and removes its copy, unless objects it made are still alive: unloading
// under them would leave their destructors pointing into unmapped code.
void DynamicLibrary::unloadCopy(LoadedCopy& loaded)
{
    const QString fileName = loaded.library->fileName();
    const QStringList alive = objectsMadeBy(*loaded.library);
    if (!alive.isEmpty()) {
        qWarning().noquote() << "DynamicLibrary: keeping" << fileName << "loaded," << alive.size()
                             << "objects made by it are still alive:" << alive.join(", ");
        namesStillMapped.insert(absolute(fileName));
        copiesKeptMapped.append(fileName);
        // Dropped without unloading: QLibrary never unloads a module it merely lets go of.
        loaded.library->setFileName(QString());
        return;
    }
    if (!loaded.library->unload()) {
        qWarning() << "DynamicLibrary: could not unload" << fileName << ":" << loaded.library->errorString();
        return;
    }
    qDebug() << "unloaded" << fileName;
    if (QFile::remove(fileName))
        qDebug() << "removed" << fileName;
}

// A mapped module does not need its file: the mapping stays valid once the name is gone, and the
// name is never loaded again by this process (namesStillMapped).
void DynamicLibrary::removeCopiesKeptMapped()
{
    for (const QString& fileName : qAsConst(copiesKeptMapped)) {
        if (QFile::remove(fileName))
            qDebug() << "removed" << fileName << "still mapped under objects left alive";
    }
    copiesKeptMapped.clear();
}

// ---------------------------------------------------------------------------------------------
// Reloading on file change
// ---------------------------------------------------------------------------------------------

// A burst of change notifications (a linker writes its output in several steps) gives one reload,
// started once the file has been quiet for a moment. A linker also removes the old file first:
// the new one is watched as soon as it exists, and a missing file is waited for a while.
void DynamicLibrary::scheduleReload(const QString& fileName)
{
    if (reloadsEnded)
        return;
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

// Told while the plug-in file is missing: once it is there, it is loaded like a rebuilt one.
void DynamicLibrary::pluginDirectoryChanged()
{
    const QString wanted = pendingFile.isEmpty() ? filePath : pendingFile;
    watchPluginFile();
    if (QFile::exists(wanted) && !reloadTimer->isActive() && !reloading && !reloadsEnded)
        scheduleReload(wanted);
}

void DynamicLibrary::reloadLibrary(QString fileName)
{
    // A scene's set-up may process events, so a reload can be asked for while one is running.
    if (reloading) {
        pendingFile = fileName;
        reloadRequestedWhileReloading = true;
        qDebug() << "DynamicLibrary: reload of" << fileName << "queued behind the running one";
        return;
    }
    if (reloadsEnded) {
        qDebug() << "DynamicLibrary: the program is ending; the reload of" << fileName << "is dropped";
        return;
    }
    const QString open = whatIsOpen();
    if (!open.isEmpty()) {
        postponeReload(fileName, open);
        return;
    }
    reloadPostponed = false;
    reloading = true;
    filePath = fileName;

    makeContextCurrent();
    if (replaceScene()) {
        makeContextCurrent();
        initInterface();
        emit reloaded();
    }
    watchPluginFile();

    reloading = false;
    if (reloadRequestedWhileReloading) {
        reloadRequestedWhileReloading = false;
        waitedForFileMs = 0;
        reloadTimer->start();
    }
}

// A dialog runs its own event loop, where the watch and the timer go on firing; deleting the scene
// and unloading its code there would pull them from under the code that opened the dialog. A popup
// or a window of the scene has no loop of its own but answers the user with the scene's code, as
// soon as the user picks an entry. The timer checks again until all of them have been closed.
void DynamicLibrary::postponeReload(const QString& fileName, const QString& whatIsOpen)
{
    pendingFile = fileName;
    if (!reloadPostponed)
        qDebug().noquote() << "DynamicLibrary:" << whatIsOpen << "is open; the reload of" << fileName
                           << "waits until it has ended";
    reloadPostponed = true;
    waitedForFileMs = 0;
    reloadTimer->start();
}

// A modal dialog counts even when the program's loop serves it (one shown with open()); any loop
// beyond the program's own is an exec() someone waits in: a dialog's, a context menu's, or one a
// scene runs itself.
QString DynamicLibrary::whatIsOpen()
{
    if (isGuiApplication() && QApplication::activeModalWidget())
        return QStringLiteral("a dialog");
    if (QThread::currentThread()->loopLevel() > programLoopLevel)
        return QStringLiteral("a nested event loop");
    if (isGuiApplication() && QApplication::activePopupWidget())
        return QStringLiteral("a menu or drop-down list");
    const QStringList windows = current.library ? openWindowsMadeBy(*current.library) : QStringList();
    if (!windows.isEmpty())
        return QStringLiteral("the scene's window ") + windows.join(", ");
    return QString();
}

// Once the program's end is decided (the user answered its last question), a reload would only
// ask about unsaved work again or load a scene nobody sees.
void DynamicLibrary::endReloads()
{
    reloadsEnded = true;
    reloadTimer->stop();
    if (reloadPostponed)
        qDebug() << "DynamicLibrary: the program is ending; the reload of" << pendingFile << "is dropped";
    reloadPostponed = false;
}

// A file replaced by a new one (as linkers do) drops out of the watch; watch the new one. While
// it is missing, the nearest existing directory on its way is watched instead.
void DynamicLibrary::watchPluginFile()
{
    if (!watcher)
        return;
    const QString watched = pendingFile.isEmpty() ? filePath : pendingFile;
    if (QFile::exists(watched)) {
        if (!watcher->directories().isEmpty())
            watcher->removePaths(watcher->directories());
        if (!watcher->files().contains(watched))
            watcher->addPath(watched);
        return;
    }
    const QString directory = nearestExistingDirectory(watched);
    if (directory.isEmpty() || watcher->directories().contains(directory))
        return;
    if (!watcher->directories().isEmpty())
        watcher->removePaths(watcher->directories());
    watcher->addPath(directory);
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

// ---------------------------------------------------------------------------------------------
// Objects that still run code of a library
// ---------------------------------------------------------------------------------------------

// The live Qt objects whose virtual table lies in the library, by class and object name: a scene
// deletes everything it made, so this names what one left behind.
QStringList DynamicLibrary::objectsMadeBy(QLibrary& library)
{
    const void* module = moduleBase(library);
    if (!module)
        return {};

    QList<QObject*> candidates;
    if (core)
        candidates += core->getObject()->findChildren<QObject*>();
    if (isGuiApplication()) {
        for (QWidget* widget : QApplication::allWidgets())
            candidates.append(widget);
    }

    QStringList alive;
    for (QObject* object : candidates) {
        if (isMadeBy(object, module))
            alive.append(describe(object));
    }
    return alive;
}

// The scene's own top-level windows that are shown: a rule editor is not modal, yet the scene's
// code runs for it and deleting the scene under it would leave the window on unloaded code.
QStringList DynamicLibrary::openWindowsMadeBy(QLibrary& library)
{
    const void* module = moduleBase(library);
    if (!module || !isGuiApplication())
        return {};
    QStringList open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && isMadeBy(widget, module))
            open.append(describe(widget));
    }
    return open;
}
