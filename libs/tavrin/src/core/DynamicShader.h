#pragma once

// A shader program built from up to five pipeline stages or one compute stage, given as files or
// as source text. It watches its files and rebuilds when one changes; a failed rebuild keeps the
// last program that linked.
//   - construction forms and setters
//   - loadShader / buildShader: choosing the stages and building
//   - file watches: rebuilding (processFileChanges) and notify-only (notifyFileChanges)

#include <QObject>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QString>

class QOpenGLContext;
class QOpenGLShaderProgram;
class QSurface;

class DynamicShader : public QObject
{
    Q_OBJECT
public:
    explicit DynamicShader(QObject* parent = nullptr);
    DynamicShader(QString vertex, QString fragment, bool vertexIsFile, bool fragmentIsFile,
                  QObject* parent = nullptr, bool build = true);
    DynamicShader(QString vertex, QString geometry, QString fragment, bool vertexIsFile, bool geometryIsFile,
                  bool fragmentIsFile, QObject* parent = nullptr, bool build = true);
    DynamicShader(QString vertex, QString tesControl, QString tesEvaluation, QString geometry, QString fragment,
                  bool vertexIsFile, bool tesControlIsFile, bool tesEvaluationIsFile, bool geometryIsFile,
                  bool fragmentIsFile, QObject* parent = nullptr, bool build = true);
    DynamicShader(QString compute, QObject* parent = nullptr, bool build = true);
    ~DynamicShader() override;

    bool loadShader(bool build);
    void buildShader();
    void bind();
    void release();
    QOpenGLShaderProgram* getShader() const;
    void processFileChanges();
    void notifyFileChanges();

    void setVertexFileName(QString name);
    void setGeometryFileName(QString name);
    void setFragmentFileName(QString name);
    void setVertexSource(QString source);
    void setGeometrySource(QString source);
    void setFragmentSource(QString source);
    void setVertexFragmentFileNames(QString vertex, QString fragment);
    void setVertexFragmentSources(QString vertex, QString fragment);
    void setFileNames(QString vertex, QString geometry, QString fragment);
    void setSources(QString vertex, QString geometry, QString fragment);

    // Rebuilds triggered by a file watch run outside any frame: they make this context current
    // on the surface for the duration of the build.
    void setContext(QOpenGLContext* context, QSurface* surface);

signals:
    void vertexShaderChanged();
    void geometryShaderChanged();
    void fragmentShaderChanged();
    void computeShaderChanged();
    void tesControlShaderChanged();
    void tesEvaluationShaderChanged();
    void shaderReloaded();

public slots:
    void processChangedFile(QString path);
    void notifyChangedFile(QString path);

private slots:
    void recheckMissingFiles();

private:
    void setStage(QString& fileName, QString& source, const QString& text, bool isFile);
    void resolveInput(const QString& source, const QString& fileName, QString& input, bool& isFile);
    void startWatch(const char* changedSlot);
    void addWatchedPath(const QString& path);
    void rearmWatch();

    QString vertexFileName, tesControlFileName, tesEvaluationFileName, geometryFileName, fragmentFileName,
        computeFileName;
    QString vertexSource, tesControlSource, tesEvaluationSource, geometrySource, fragmentSource, computeSource;
    QOpenGLShaderProgram* program = nullptr;
    bool hasVertex = false, hasTesControl = false, hasTesEvaluation = false, hasGeometry = false,
         hasFragment = false, hasCompute = false;
    bool vertexIsFile = false, tesControlIsFile = false, tesEvaluationIsFile = false, geometryIsFile = false,
         fragmentIsFile = false, computeIsFile = false;
    QString vertexInput, tesControlInput, tesEvaluationInput, geometryInput, fragmentInput, computeInput;
    // Parented like this object (to the core's signal object), so it may go before us.
    QPointer<QFileSystemWatcher> watcher;

    QStringList watchedFiles;
    QOpenGLContext* buildContext = nullptr;
    QSurface* buildSurface = nullptr;
};
