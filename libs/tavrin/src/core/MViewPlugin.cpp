/*
 * Keeps the camera matrices, camera position, frame-buffer key and z clip value in protected
 * fields, where a derived view's render reads them. checkShaders looks up every name passed to
 * addShader in the core, in the order added and with duplicates kept, and stops at the first
 * program that is missing or not linked. dumpData writes nothing by default and ignores its
 * stream.
 */
#include "core/MViewPlugin.h"

#include "core/Tavrin.h"

#include <QDebug>
#include <QOpenGLShaderProgram>

MViewPlugin::MViewPlugin(Tavrin* core)
    : MPlugin(core)
{
}

void MViewPlugin::setModelViewMatrix(QMatrix4x4 matrix)
{
    modelViewMatrix = matrix;
}

void MViewPlugin::setProjectionMatrix(QMatrix4x4 matrix)
{
    projectionMatrix = matrix;
}

void MViewPlugin::setCameraPosition(QVector3D position)
{
    cameraPosition = position;
}

void MViewPlugin::setFboKey(QString key)
{
    fboKey = key;
}

void MViewPlugin::dumpData(std::ofstream*)
{
}

QString MViewPlugin::getFboKey() const
{
    return fboKey;
}

void MViewPlugin::setZClipping(float value)
{
    zClipping = value;
}

void MViewPlugin::addShader(QString name)
{
    requiredShaders.append(name);
}

bool MViewPlugin::checkShaders()
{
    for (const QString& name : qAsConst(requiredShaders)) {
        QOpenGLShaderProgram* program = core->shader(name);
        if (!program || !program->isLinked()) {
            qDebug() << "SHADER ERROR:" << name << "is not linked.";
            return false;
        }
    }
    return true;
}
