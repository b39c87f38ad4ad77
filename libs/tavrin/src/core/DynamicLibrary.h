#pragma once

// A scene plug-in loaded from a copy of its file, reloaded whenever the file changes.
//   - construction, plug-in directory and copy names
//   - loading: the new copy is checked, loaded and its scene made before the running one goes,
//     and the running one goes only when the release guard lets it
//   - reloading on file change, and waiting for a plug-in file that is missing
//   - guards: bounded copy attempts, one reload at a time, no unload under live objects, no
//     reload while a dialog, a nested event loop, a popup or a window of the scene is open, and
//     none once the program is ending

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QLibrary;
class QTimer;
class SceneInterface;
class Tavrin;

class DynamicLibrary : public QObject
{
    Q_OBJECT
public:
    // Loads the plug-in at `path` + file; the core object may be null only in tests without a context.
    DynamicLibrary(QString file, int start, int end, Tavrin* core);
    ~DynamicLibrary() override;

    static void setPath(QString directory);
    static QString getPath();
    // Shadow-copy names: B_copy.S first, then B_copy_0.S, B_copy_1.S, ... beside the plug-in file.
    static QString copyFileName(const QString& pluginFile);
    static QString numberedCopyFileName(const QString& pluginFile, int number);

    // Asked, with the running scene, before a loaded replacement releases it (the host asks about
    // unsaved work there); false keeps the running scene, and the file is loaded at its next change.
    using ReleaseGuard = std::function<bool(SceneInterface* running)>;
    void setReleaseGuard(ReleaseGuard guard);

    // Loads the plug-in file again; its scene replaces the running one only when it loaded.
    void loadInterface();
    void initInterface();
    SceneInterface* getInterface() const;
    int getStart() const;
    int getEnd() const;
    QString getFilePath() const;
    QString getLoadedFileName() const;

    // The program is ending: no reload runs from now on, not even one that waits for a dialog.
    void endReloads();

    // Real copy attempts before a load gives up (names in use by this process do not count).
    static constexpr int maxCopyAttempts = 3;
    // Quiet time after the last change notification before a reload starts.
    static constexpr int reloadDelayMs = 300;
    // How long a reload waits for a plug-in file that was removed to come back.
    static constexpr int maxWaitForFileMs = 5000;

public slots:
    void reloadLibrary(QString fileName);

signals:
    // Around a scene swap: the host drops what the old scene gave it, then takes what the new one
    // offers. A replacement that does not load swaps nothing and emits neither.
    void aboutToReload();
    void reloaded();

private slots:
    void scheduleReload(const QString& fileName);
    void reloadWhenFileIsBack();
    void pluginDirectoryChanged();

private:
    // A loaded copy of the plug-in file and the scene its createScene made.
    struct LoadedCopy
    {
        std::unique_ptr<QLibrary> library;
        QString copyName;
        SceneInterface* (*createScene)() = nullptr;
        SceneInterface* scene = nullptr;
    };

    bool replaceScene();
    bool loadCopy(LoadedCopy& loaded);
    bool makeScene(LoadedCopy& loaded);
    void discardCopy(LoadedCopy& loaded);
    void keepRunningScene(LoadedCopy& replacement);
    void releaseScene();
    void unloadCopy(LoadedCopy& loaded);
    void removeCopiesKeptMapped();
    void postponeReload(const QString& fileName, const QString& whatIsOpen);
    // What the user has open that code of the running scene may still run under or for: a modal
    // dialog or a nested event loop (the code that opened it is on the stack below), a popup (a
    // context menu or a drop-down list), or a window the scene made (a rule editor). Empty when
    // nothing is.
    QString whatIsOpen();
    QStringList openWindowsMadeBy(QLibrary& library);
    bool copyToShadowFile(QString& copyName);
    bool isNameInUse(const QString& copyName) const;
    void removeLeftoverCopies();
    QStringList objectsMadeBy(QLibrary& library);
    void makeContextCurrent();
    void watchPluginFile();

    static QString path;
    // Event loops the GUI thread runs when it waits for nothing but the user: the program's own.
    static constexpr int programLoopLevel = 1;

    Tavrin* core;
    QString filePath;
    LoadedCopy current;
    QFileSystemWatcher* watcher = nullptr;
    // Copies left loaded under objects still alive; their files go when this object does.
    QStringList copiesKeptMapped;
    // Frame buffers the scene's set-up registered with the core; they go with the scene.
    QStringList sceneFrameBuffers;
    int start;
    int end;

    QTimer* reloadTimer = nullptr;
    QString pendingFile;
    int waitedForFileMs = 0;
    bool reloading = false;
    bool reloadRequestedWhileReloading = false;
    bool reloadPostponed = false;
    bool reloadsEnded = false;
    ReleaseGuard releaseGuard;
};
