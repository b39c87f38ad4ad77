/*
 * Keeps a shader program built from GLSL stages, each given either as inline source or as a file
 * name, and rebuilds or reports when watched stage files change. Constructors record each stage
 * with setStage and call loadShader, which works out the present stages, resolves each to an input
 * and an isFile flag, and can build at once. buildShader picks a Util::loadAndCompileShader
 * overload from the present stages and swaps in the result only if it linked, so a failed edit
 * leaves the last working program bound. processFileChanges or notifyFileChanges start a watcher
 * whose changes go to processChangedFile, which rebuilds in the context given by setContext, or to
 * notifyChangedFile, which only emits. rearmWatch and recheckMissingFiles keep files watched
 * across saves that replace the file.
 */
#include "core/DynamicShader.h"

#include "core/ScopedContextCurrent.h"
#include "core/Util.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QOpenGLShaderProgram>

DynamicShader::DynamicShader(QObject* parent)
    : QObject(parent)
{
}

DynamicShader::DynamicShader(QString vertex, QString fragment, bool vertexIsFile, bool fragmentIsFile,
                             QObject* parent, bool build)
    : QObject(parent)
{
    setStage(vertexFileName, vertexSource, vertex, vertexIsFile);
    setStage(fragmentFileName, fragmentSource, fragment, fragmentIsFile);
    loadShader(build);
}

DynamicShader::DynamicShader(QString vertex, QString geometry, QString fragment, bool vertexIsFile,
                             bool geometryIsFile, bool fragmentIsFile, QObject* parent, bool build)
    : QObject(parent)
{
    setStage(vertexFileName, vertexSource, vertex, vertexIsFile);
    setStage(geometryFileName, geometrySource, geometry, geometryIsFile);
    setStage(fragmentFileName, fragmentSource, fragment, fragmentIsFile);
    loadShader(build);
}

DynamicShader::DynamicShader(QString vertex, QString tesControl, QString tesEvaluation, QString geometry,
                             QString fragment, bool vertexIsFile, bool tesControlIsFile, bool tesEvaluationIsFile,
                             bool geometryIsFile, bool fragmentIsFile, QObject* parent, bool build)
    : QObject(parent)
{
    setStage(vertexFileName, vertexSource, vertex, vertexIsFile);
    setStage(tesControlFileName, tesControlSource, tesControl, tesControlIsFile);
    setStage(tesEvaluationFileName, tesEvaluationSource, tesEvaluation, tesEvaluationIsFile);
    setStage(geometryFileName, geometrySource, geometry, geometryIsFile);
    setStage(fragmentFileName, fragmentSource, fragment, fragmentIsFile);
    loadShader(build);
}

// A compute stage given here is always taken as a file name, never as inline source.
DynamicShader::DynamicShader(QString compute, QObject* parent, bool build)
    : QObject(parent)
{
    computeFileName = compute;
    loadShader(build);
}

// program is replaced only in buildShader, so this frees the last program that linked.
DynamicShader::~DynamicShader()
{
    delete watcher;
    delete program;
}

// Exactly one of the pair keeps the text. For example, ("a.vert", isFile true) gives fileName
// "a.vert" and an empty source.
void DynamicShader::setStage(QString& fileName, QString& source, const QString& text, bool isFile)
{
    fileName = isFile ? text : QString();
    source = isFile ? QString() : text;
}

// Inline source wins over a file name. An empty source selects the file name, with isFile true
// even when that name is empty too.
void DynamicShader::resolveInput(const QString& source, const QString& fileName, QString& input, bool& isFile)
{
    isFile = source.isEmpty();
    input = isFile ? fileName : source;
}

bool DynamicShader::loadShader(bool build)
{
    hasVertex = !vertexSource.isEmpty() || !vertexFileName.isEmpty();
    hasTesControl = !tesControlSource.isEmpty() || !tesControlFileName.isEmpty();
    hasTesEvaluation = !tesEvaluationSource.isEmpty() || !tesEvaluationFileName.isEmpty();
    hasGeometry = !geometrySource.isEmpty() || !geometryFileName.isEmpty();
    hasFragment = !fragmentSource.isEmpty() || !fragmentFileName.isEmpty();
    hasCompute = !computeSource.isEmpty() || !computeFileName.isEmpty();

    // A vertex and fragment pair is required unless a compute stage exists. The compute input is
    // resolved only when that pair is incomplete.
    if (!hasVertex || !hasFragment) {
        if (!hasCompute)
            return false;
        resolveInput(computeSource, computeFileName, computeInput, computeIsFile);
    }
    resolveInput(vertexSource, vertexFileName, vertexInput, vertexIsFile);
    resolveInput(tesControlSource, tesControlFileName, tesControlInput, tesControlIsFile);
    resolveInput(tesEvaluationSource, tesEvaluationFileName, tesEvaluationInput, tesEvaluationIsFile);
    resolveInput(geometrySource, geometryFileName, geometryInput, geometryIsFile);
    resolveInput(fragmentSource, fragmentFileName, fragmentInput, fragmentIsFile);

    if (build)
        buildShader();
    // Reports whether any program exists, not whether this call built one. With build false and
    // nothing built before, this is false even for valid stages.
    return program != nullptr;
}

void DynamicShader::buildShader()
{
    QOpenGLShaderProgram* built = nullptr;
    // Branches are tried in order: both tessellation stages with geometry give the five-stage
    // build, geometry alone gives three stages, then compute, then vertex and fragment. For
    // example, tessellation without geometry reaches the compute or two-stage overload, and the
    // tessellation inputs go unused.
    if (hasTesControl && hasTesEvaluation && hasGeometry) {
        built = Util::loadAndCompileShader(vertexInput, tesControlInput, tesEvaluationInput, geometryInput,
                                           fragmentInput, vertexIsFile, tesControlIsFile, tesEvaluationIsFile,
                                           geometryIsFile, fragmentIsFile);
    } else if (hasGeometry && !hasTesControl && !hasTesEvaluation) {
        built = Util::loadAndCompileShader(vertexInput, geometryInput, fragmentInput, vertexIsFile, geometryIsFile,
                                           fragmentIsFile);
    } else if (hasCompute) {
        built = Util::loadAndCompileShader(computeInput);
    } else {
        built = Util::loadAndCompileShader(vertexInput, fragmentInput, vertexIsFile, fragmentIsFile);
    }

    // A null or unlinked result is dropped, and the previous program stays in use.
    if (built && built->isLinked()) {
        delete program;
        program = built;
    } else {
        delete built;
    }
}

void DynamicShader::bind()
{
    if (program)
        program->bind();
}

void DynamicShader::release()
{
    if (program)
        program->release();
}

QOpenGLShaderProgram* DynamicShader::getShader() const
{
    return program;
}

void DynamicShader::setContext(QOpenGLContext* context, QSurface* surface)
{
    buildContext = context;
    buildSurface = surface;
}

void DynamicShader::startWatch(const char* changedSlot)
{
    // Each call replaces the watcher and forgets earlier paths. changedSlot is a SLOT() string
    // naming either processChangedFile or notifyChangedFile.
    delete watcher;
    watcher = new QFileSystemWatcher(parent());
    watchedFiles.clear();
    connect(watcher, SIGNAL(fileChanged(QString)), this, changedSlot);
    // Folder notifications matter only after rearmWatch has fallen back to watching a missing
    // file's folder.
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &DynamicShader::recheckMissingFiles);
}

// Resource paths (":/...") never change and cannot be watched.
void DynamicShader::addWatchedPath(const QString& path)
{
    if (path.startsWith(QLatin1String(":/")))
        return;
    // Remembered so that rearmWatch and recheckMissingFiles can add the path again after the
    // watcher drops it.
    watchedFiles.append(path);
    watcher->addPath(path);
}

void DynamicShader::processFileChanges()
{
    // Every stage with a file name is watched, and its input is switched to that file. For
    // example, a vertex stage with inline source and file "a.vert" is rebuilt from "a.vert" from
    // now on.
    startWatch(SLOT(processChangedFile(QString)));
    struct WatchedStage
    {
        QString& fileName;
        QString& input;
        bool& isFile;
    };
    const WatchedStage stages[] = {{computeFileName, computeInput, computeIsFile},
                                   {tesControlFileName, tesControlInput, tesControlIsFile},
                                   {tesEvaluationFileName, tesEvaluationInput, tesEvaluationIsFile},
                                   {vertexFileName, vertexInput, vertexIsFile},
                                   {geometryFileName, geometryInput, geometryIsFile},
                                   {fragmentFileName, fragmentInput, fragmentIsFile}};
    for (const WatchedStage& stage : stages) {
        if (stage.fileName.isEmpty())
            continue;
        addWatchedPath(stage.fileName);
        stage.input = stage.fileName;
        stage.isFile = true;
    }
}

void DynamicShader::notifyFileChanges()
{
    startWatch(SLOT(notifyChangedFile(QString)));
    // Only the vertex, geometry and fragment files are watched in this mode, and changes emit
    // signals without a rebuild.
    for (const QString* fileName : {&vertexFileName, &geometryFileName, &fragmentFileName}) {
        if (!fileName->isEmpty())
            addWatchedPath(*fileName);
    }
}

void DynamicShader::processChangedFile(QString path)
{
    {
        // The block limits the scoped context to the rebuild, so it ends before any signal is
        // emitted.
        ScopedContextCurrent current(buildContext, buildSurface);
        buildShader();
    }
    notifyChangedFile(path);
}

void DynamicShader::notifyChangedFile(QString path)
{
    // Rearming comes first because a file replaced on save may already be gone from the watcher.
    // The matching then emits one signal per stage whose file name equals path, so a file shared
    // by two stages emits both, and shaderReloaded follows every time.
    rearmWatch();
    const std::pair<const QString*, void (DynamicShader::*)()> stages[] = {
        {&computeFileName, &DynamicShader::computeShaderChanged},
        {&vertexFileName, &DynamicShader::vertexShaderChanged},
        {&tesControlFileName, &DynamicShader::tesControlShaderChanged},
        {&tesEvaluationFileName, &DynamicShader::tesEvaluationShaderChanged},
        {&geometryFileName, &DynamicShader::geometryShaderChanged},
        {&fragmentFileName, &DynamicShader::fragmentShaderChanged}};
    for (const auto& stage : stages) {
        if (*stage.first == path)
            emit(this->*stage.second)();
    }
    emit shaderReloaded();
}

// Editors that save by writing a new file and renaming it over the old one make the watcher drop
// the path. Watch it again; while it is missing, watch its folder until it reappears.
void DynamicShader::rearmWatch()
{
    if (!watcher)
        return;
    const QStringList current = watcher->files();
    // A path the watcher no longer holds is watched again if it exists; otherwise its folder is
    // watched until the file returns.
    for (const QString& path : qAsConst(watchedFiles)) {
        if (current.contains(path))
            continue;
        if (QFileInfo::exists(path))
            watcher->addPath(path);
        else
            watcher->addPath(QFileInfo(path).absolutePath());
    }
}

void DynamicShader::recheckMissingFiles()
{
    const QStringList current = watcher->files();
    for (const QString& path : qAsConst(watchedFiles)) {
        // Only files that exist again but are no longer watched are handled here. Each one is
        // re-added and gets a queued processChangedFile, which runs after this notification
        // returns and rebuilds whichever slot the watch was started with.
        if (current.contains(path) || !QFileInfo::exists(path))
            continue;
        watcher->addPath(path);
        QMetaObject::invokeMethod(this, "processChangedFile", Qt::QueuedConnection, Q_ARG(QString, path));
    }
}

// The setters only store names or sources. The inputs used by buildShader change only at the next
// loadShader, or at processFileChanges for file names.
void DynamicShader::setVertexFileName(QString name)
{
    vertexFileName = name;
}

void DynamicShader::setGeometryFileName(QString name)
{
    geometryFileName = name;
}

void DynamicShader::setFragmentFileName(QString name)
{
    fragmentFileName = name;
}

void DynamicShader::setVertexSource(QString source)
{
    vertexSource = source;
}

void DynamicShader::setGeometrySource(QString source)
{
    geometrySource = source;
}

void DynamicShader::setFragmentSource(QString source)
{
    fragmentSource = source;
}

void DynamicShader::setVertexFragmentFileNames(QString vertex, QString fragment)
{
    vertexFileName = vertex;
    fragmentFileName = fragment;
}

void DynamicShader::setVertexFragmentSources(QString vertex, QString fragment)
{
    vertexSource = vertex;
    fragmentSource = fragment;
}

void DynamicShader::setFileNames(QString vertex, QString geometry, QString fragment)
{
    vertexFileName = vertex;
    geometryFileName = geometry;
    fragmentFileName = fragment;
}

void DynamicShader::setSources(QString vertex, QString geometry, QString fragment)
{
    vertexSource = vertex;
    geometrySource = geometry;
    fragmentSource = fragment;
}
