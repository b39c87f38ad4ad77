/*
 * Loads shader sources from files or literal text, compiles each stage and links them into a
 * QOpenGLShaderProgram. All compileShader and loadAndCompileShader overloads except the compute
 * ones fall through to the five-stage forms, which build a StageSource list in pipeline order and
 * hand it to linkStages. The rest are stateless helpers: linear, cubic and cosine interpolation of
 * numbers, points and vectors, a unit random draw, int lists to and from text, a per-axis position
 * comparison and a string copy with its own characters.
 */
#include "core/Util.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLShaderProgram>
#include <cmath>
#include <cstdlib>

namespace {

// One stage to compile: its Qt stage type, a name for log messages, the source bytes, and its
// origin (a file path or a placeholder for literal text) so a compile error says where it came
// from.
struct StageSource
{
    QOpenGLShader::ShaderType type;
    const char* stageName;
    QByteArray source;
    QString origin;
};

// Compile failures of single stages do not stop the build (the link decides), but their driver
// log is the only place that says what is wrong in the source, so it is written out. The shader
// objects belong to the program: removing them after the link would mark it unlinked again.
QOpenGLShaderProgram* linkStages(const QList<StageSource>& stages, const QByteArray& fragmentSource)
{
    // The caller owns the returned program; each shader is created as its child, so deleting the
    // program deletes its shaders too.
    auto* program = new QOpenGLShaderProgram();
    for (const StageSource& stage : stages) {
        auto* shader = new QOpenGLShader(stage.type, program);
        if (!shader->compileSourceCode(stage.source))
            qWarning() << "compile error in" << stage.stageName << "stage of" << stage.origin << ":"
                       << shader->log();
        program->addShader(shader);
    }
    // A failed link is only logged, with the whole fragment source, and the program is still
    // returned, so callers receive an unlinked program rather than null.
    if (!program->link()) {
        qDebug() << "Shader not linked:";
        qDebug() << QString::fromUtf8(fragmentSource);
        qWarning() << "link log:" << program->log();
    }
    program->bind();
    // Null is returned only when the context has no shader program support at all.
    if (!QOpenGLShaderProgram::hasOpenGLShaderPrograms()) {
        delete program;
        return nullptr;
    }
    return program;
}

QOpenGLShaderProgram* compilePipeline(const QByteArray& vs, const QByteArray& tcs, const QByteArray& tes,
                                      const QByteArray& gs, const QByteArray& fs, const QStringList& origins)
{
    QList<StageSource> stages;
    // Origins are read by fixed stage position (0 vertex, 1 tessellation control, 2 tessellation
    // evaluation, 3 geometry, 4 fragment). QStringList::value gives an empty string past the end,
    // so the empty list from compileShader leaves messages without an origin. Vertex and fragment
    // are always added; optional stages only when their source is non-empty.
    stages.append({QOpenGLShader::Vertex, "vertex", vs, origins.value(0)});
    if (!tcs.isEmpty())
        stages.append({QOpenGLShader::TessellationControl, "tessellation control", tcs, origins.value(1)});
    if (!tes.isEmpty())
        stages.append({QOpenGLShader::TessellationEvaluation, "tessellation evaluation", tes, origins.value(2)});
    if (!gs.isEmpty())
        stages.append({QOpenGLShader::Geometry, "geometry", gs, origins.value(3)});
    stages.append({QOpenGLShader::Fragment, "fragment", fs, origins.value(4)});
    return linkStages(stages, fs);
}

QString originOf(const QString& text, bool isFile)
{
    // Literal source text is named by a placeholder rather than by its content, which would fill
    // the log.
    return isFile ? text : QStringLiteral("<source text>");
}

} // namespace

QString Util::shaderRoot()
{
    // An unset and an empty variable both yield empty here, so both select the embedded resources.
    const QString onDisk = qEnvironmentVariable("CORVANEL_SHADER_PATH");
    return onDisk.isEmpty() ? QStringLiteral(":/shaders") : onDisk;
}

QByteArray Util::loadSource(QString text, bool isFile)
{
    if (!isFile)
        return text.toUtf8();
    QFile file(text);
    // An unreadable file yields empty bytes; the stage then fails to compile, and that failure is
    // what gets logged.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Unlike linkStages, the link result is not checked and the program is always returned.
QOpenGLShaderProgram* Util::compileShader(QByteArray computeSource)
{
    auto* program = new QOpenGLShaderProgram();
    auto* shader = new QOpenGLShader(QOpenGLShader::Compute, program);
    if (!shader->compileSourceCode(computeSource))
        qWarning() << "compile error in compute stage:" << shader->log();
    program->addShader(shader);
    program->link();
    program->bind();
    return program;
}

QOpenGLShaderProgram* Util::compileShader(QByteArray vertexSource, QByteArray fragmentSource)
{
    return compileShader(vertexSource, QByteArray(), fragmentSource);
}

QOpenGLShaderProgram* Util::compileShader(QByteArray vertexSource, QByteArray geometrySource,
                                          QByteArray fragmentSource)
{
    // Empty tessellation sources make compilePipeline leave those stages out.
    return compileShader(vertexSource, QByteArray(), QByteArray(), geometrySource, fragmentSource);
}

QOpenGLShaderProgram* Util::compileShader(QByteArray vertexSource, QByteArray tesControlSource,
                                          QByteArray tesEvaluationSource, QByteArray geometrySource,
                                          QByteArray fragmentSource)
{
    return compilePipeline(vertexSource, tesControlSource, tesEvaluationSource, geometrySource, fragmentSource,
                           QStringList());
}

QOpenGLShaderProgram* Util::loadAndCompileShader(QString computeFile)
{
    const QByteArray source = loadSource(computeFile, true);
    qDebug() << "compiling" << computeFile << "...";
    return compileShader(source);
}

QOpenGLShaderProgram* Util::loadAndCompileShader(QString vertex, QString fragment, bool vertexIsFile,
                                                 bool fragmentIsFile)
{
    return loadAndCompileShader(vertex, QString(), fragment, vertexIsFile, false, fragmentIsFile);
}

QOpenGLShaderProgram* Util::loadAndCompileShader(QString vertex, QString geometry, QString fragment,
                                                 bool vertexIsFile, bool geometryIsFile, bool fragmentIsFile)
{
    return loadAndCompileShader(vertex, QString(), QString(), geometry, fragment, vertexIsFile, false, false,
                                geometryIsFile, fragmentIsFile);
}

QOpenGLShaderProgram* Util::loadAndCompileShader(QString vertex, QString tesControl, QString tesEvaluation,
                                                 QString geometry, QString fragment, bool vertexIsFile,
                                                 bool tesControlIsFile, bool tesEvaluationIsFile,
                                                 bool geometryIsFile, bool fragmentIsFile)
{
    // An empty name gives empty bytes without touching the file system, which compilePipeline
    // treats as an absent stage.
    auto load = [](const QString& text, bool isFile) {
        return text.isEmpty() ? QByteArray() : loadSource(text, isFile);
    };
    const QByteArray vs = load(vertex, vertexIsFile);
    const QByteArray tcs = load(tesControl, tesControlIsFile);
    const QByteArray tes = load(tesEvaluation, tesEvaluationIsFile);
    const QByteArray gs = load(geometry, geometryIsFile);
    const QByteArray fs = load(fragment, fragmentIsFile);
    qDebug() << "compiling" << vertex << fragment << "...";

    const QStringList origins{originOf(vertex, vertexIsFile), originOf(tesControl, tesControlIsFile),
                              originOf(tesEvaluation, tesEvaluationIsFile), originOf(geometry, geometryIsFile),
                              originOf(fragment, fragmentIsFile)};
    // Tessellation is used only when all three optional stages are named. For example, with
    // control and evaluation given but no geometry, neither branch matches, and the program is
    // built from vertex and fragment alone; the loaded tessellation sources are dropped.
    const bool allOptionalStages = !tesControl.isEmpty() && !tesEvaluation.isEmpty() && !geometry.isEmpty();
    if (allOptionalStages)
        return compilePipeline(vs, tcs, tes, gs, fs, origins);
    const bool geometryOnly = !geometry.isEmpty() && tesControl.isEmpty() && tesEvaluation.isEmpty();
    if (geometryOnly)
        return compilePipeline(vs, QByteArray(), QByteArray(), gs, fs, origins);
    return compilePipeline(vs, QByteArray(), QByteArray(), QByteArray(), fs, origins);
}

double Util::mix(double a, double b, double t)
{
    // t = 0 gives a and t = 1 gives b; t outside 0..1 extrapolates. For example, mix(2, 6, 0.25) =
    // 3.
    return a * (1.0 - t) + b * t;
}

double Util::mix(double y0, double y1, double y2, double y3, double t)
{
    // The cubic passes through y1 at t = 0 and y2 at t = 1, while y0 and y3 only bend it. For
    // example, y = 0, 1, 2, 3 gives a0 = 2, a1 = -3, a2 = 2, a3 = 1, and t = 0.5 gives 1.5.
    const double a0 = y3 - y2 - y0 + y1;
    const double a1 = y0 - y1 - a0;
    const double a2 = y2 - y0;
    const double a3 = y1;
    return a0 * t * t * t + a1 * t * t + a2 * t + a3;
}

double Util::mixCos(double a, double b, double t)
{
    // The weight is remapped to (1 - cos(πt)) / 2, which is flat at both ends. For example, t =
    // 0.25 gives about 0.146, and t = 0.5 gives exactly 0.5.
    return mix(a, b, (1.0 - std::cos(t * M_PI)) / 2.0);
}

QPointF Util::mixPointF(QPointF p0, QPointF p1, double t)
{
    return QPointF(mix(p0.x(), p1.x(), t), mix(p0.y(), p1.y(), t));
}

QPointF Util::mixPointF(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t)
{
    return QPointF(mix(p0.x(), p1.x(), p2.x(), p3.x(), t), mix(p0.y(), p1.y(), p2.y(), p3.y(), t));
}

QPointF Util::mixPointFCos(QPointF p0, QPointF p1, double t)
{
    // Only y is eased; x stays linear.
    return QPointF(mix(p0.x(), p1.x(), t), mixCos(p0.y(), p1.y(), t));
}

QVector2D Util::mixVector2D(QVector2D a, QVector2D b, double t)
{
    // Mixed in double, then narrowed to float.
    return QVector2D(float(mix(a.x(), b.x(), t)), float(mix(a.y(), b.y(), t)));
}

QVector2D Util::mixVector2D(QVector2D v0, QVector2D v1, QVector2D v2, QVector2D v3, double t)
{
    return QVector2D(float(mix(v0.x(), v1.x(), v2.x(), v3.x(), t)), float(mix(v0.y(), v1.y(), v2.y(), v3.y(), t)));
}

QVector3D Util::mixVector3D(QVector3D a, QVector3D b, double t)
{
    return QVector3D(float(mix(a.x(), b.x(), t)), float(mix(a.y(), b.y(), t)), float(mix(a.z(), b.z(), t)));
}

QVector3D Util::mixVector3D(QVector3D v0, QVector3D v1, QVector3D v2, QVector3D v3, double t)
{
    return QVector3D(float(mix(v0.x(), v1.x(), v2.x(), v3.x(), t)), float(mix(v0.y(), v1.y(), v2.y(), v3.y(), t)),
                     float(mix(v0.z(), v1.z(), v2.z(), v3.z(), t)));
}

double Util::rrandom()
{
    // The modulo leaves 0..32766, so results lie in [0, 32766/32767] and 1.0 is never reached.
    return double(std::rand() % 32767) / 32767.0;
}

QList<int> Util::readInts(QString text, QString separator)
{
    QList<int> numbers;
    // Blank or whitespace-only text gives an empty list rather than [0]. Otherwise empty and
    // non-numeric parts become 0 through toInt, so "1,,3" with "," gives [1, 0, 3].
    if (text.trimmed().isEmpty())
        return numbers;
    const QStringList parts = text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString& part : parts)
        numbers.append(part.toInt());
    return numbers;
}

QString Util::concat(QList<int> numbers, QString separator)
{
    QStringList parts;
    for (int number : numbers)
        parts.append(QString::number(number));
    // With the same separator this is the inverse of readInts; an empty list gives an empty
    // string.
    return parts.join(separator);
}

bool Util::compareWorldPos(QVector3D a, QVector3D b, float epsilon)
{
    // Each axis is compared separately, which tests a box rather than a distance. The comparisons
    // are strict, so an epsilon of 0 never matches.
    return std::fabs(a.x() - b.x()) < epsilon && std::fabs(a.y() - b.y()) < epsilon &&
           std::fabs(a.z() - b.z()) < epsilon;
}

QString Util::ownedCopy(const QString& text)
{
    // Building from a pointer and a length copies the characters into a new buffer instead of
    // sharing the source's data.
    return QString(text.constData(), text.size());
}
