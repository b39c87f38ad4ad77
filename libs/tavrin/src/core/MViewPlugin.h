#pragma once

#include "core/MPlugin.h"

#include <QMatrix4x4>
#include <QStringList>
#include <QVector3D>
#include <fstream>

// Base of every component that renders a view into a named frame buffer of the core object.
class MViewPlugin : public MPlugin
{
public:
    explicit MViewPlugin(Tavrin* core);

    virtual void render() = 0;
    virtual void setModelViewMatrix(QMatrix4x4 matrix);
    virtual void setProjectionMatrix(QMatrix4x4 matrix);
    virtual void setCameraPosition(QVector3D position);
    virtual void setFboKey(QString key);
    virtual void dumpData(std::ofstream* stream);

    QString getFboKey() const;
    void setZClipping(float value);
    void addShader(QString name);
    // True when every required program is registered and linked; logs the first one that is not.
    bool checkShaders();

protected:
    QMatrix4x4 modelViewMatrix;
    QMatrix4x4 projectionMatrix;
    QVector3D cameraPosition;
    QString fboKey;
    // Volume views pass this to their shaders every frame; 0 clips nothing.
    float zClipping = 0.0f;
    QStringList requiredShaders;
};
