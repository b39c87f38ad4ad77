#pragma once

// Static helpers:
//   - shader sources: loading from files or literals, compiling and linking programs
//   - interpolation: linear, cubic and cosine mixes of numbers, points and vectors
//   - small parsing and comparison helpers

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVector2D>
#include <QVector3D>

class QOpenGLShaderProgram;

class Util
{
public:
    static QByteArray loadSource(QString text, bool isFile);
    // The root of the shader sources: the embedded ":/shaders", or the folder that the environment
    // variable CORVANEL_SHADER_PATH names, whose files are rebuilt when edited while the program runs.
    static QString shaderRoot();

    static QOpenGLShaderProgram* compileShader(QByteArray computeSource);
    static QOpenGLShaderProgram* compileShader(QByteArray vertexSource, QByteArray fragmentSource);
    static QOpenGLShaderProgram* compileShader(QByteArray vertexSource, QByteArray geometrySource,
                                               QByteArray fragmentSource);
    static QOpenGLShaderProgram* compileShader(QByteArray vertexSource, QByteArray tesControlSource,
                                               QByteArray tesEvaluationSource, QByteArray geometrySource,
                                               QByteArray fragmentSource);

    static QOpenGLShaderProgram* loadAndCompileShader(QString computeFile);
    static QOpenGLShaderProgram* loadAndCompileShader(QString vertex, QString fragment, bool vertexIsFile,
                                                      bool fragmentIsFile);
    static QOpenGLShaderProgram* loadAndCompileShader(QString vertex, QString geometry, QString fragment,
                                                      bool vertexIsFile, bool geometryIsFile, bool fragmentIsFile);
    static QOpenGLShaderProgram* loadAndCompileShader(QString vertex, QString tesControl, QString tesEvaluation,
                                                      QString geometry, QString fragment, bool vertexIsFile,
                                                      bool tesControlIsFile, bool tesEvaluationIsFile,
                                                      bool geometryIsFile, bool fragmentIsFile);

    static double mix(double a, double b, double t);
    static double mix(double y0, double y1, double y2, double y3, double t);
    static double mixCos(double a, double b, double t);
    static QPointF mixPointF(QPointF p0, QPointF p1, double t);
    static QPointF mixPointF(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t);
    static QPointF mixPointFCos(QPointF p0, QPointF p1, double t);
    static QVector2D mixVector2D(QVector2D a, QVector2D b, double t);
    static QVector2D mixVector2D(QVector2D v0, QVector2D v1, QVector2D v2, QVector2D v3, double t);
    static QVector3D mixVector3D(QVector3D a, QVector3D b, double t);
    static QVector3D mixVector3D(QVector3D v0, QVector3D v1, QVector3D v2, QVector3D v3, double t);

    static double rrandom();
    static QList<int> readInts(QString text, QString separator);
    static QString concat(QList<int> numbers, QString separator);
    static bool compareWorldPos(QVector3D a, QVector3D b, float epsilon);

    // A copy with characters of its own. A text kept from a plug-in may share the plug-in's constant
    // data (a literal), which goes when the plug-in is unloaded.
    static QString ownedCopy(const QString& text);
};
