#include "scene/Kestrow.h"

#include "core/DeferredPixelRead.h"
#include "core/Tavrin.h"
#include "editor/Editor.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

Kestrow::Kestrow()
{
}

// Frees the GL objects the scene made with the host's context current. The components keep
// living: their widgets, labels and menu actions belong to the host.
Kestrow::~Kestrow()
{
    qDebug() << "UNLOADING MODELLING SCENE";
    if (core && QOpenGLContext::currentContext()) {
        core->glDeleteTextures(4, depthTextures);
        core->glDeleteTextures(1, &combinedDepthTexture);
        for (QOpenGLBuffer* buffer : {axesVertexBuffer, axesIndexBuffer, scaleBarVertexBuffer, scaleBarIndexBuffer})
            delete buffer;
        delete maxDepthFbo;
        for (DeferredPixelRead* readback : {pixelUnderMouse, hoveredSkeletonRead, hoveredInstanceRead})
            delete readback;
        gridBuffer.destroy();
    }
    delete editor;
}

void Kestrow::setParameters(QVariantList list)
{
    parameters = list;
}

QString Kestrow::getName()
{
    return QStringLiteral("modeling");
}

QIcon* Kestrow::getIcon()
{
    return nullptr;
}

QString Kestrow::getVersion()
{
    return QStringLiteral("v1.0.3");
}

bool Kestrow::showHandCursor()
{
    return false;
}

// Registered last under "modeling": the panel and the rules manager answer the commands.
QVariant Kestrow::processCommand(const Command&)
{
    return QVariant();
}

void Kestrow::changePreset()
{
    presetBlendStart = frameTime;
}

void Kestrow::showFbo(QString fbo, int attachment)
{
    displayedFboName = fbo;
    displayedFbo = core ? core->fbo(fbo) : nullptr;
    displayedAttachment = attachment;
}

void Kestrow::setBackgroundColor(QVector4D color)
{
    backgroundColor = color;
}

QMap<QString, QString> Kestrow::fboViewerMap()
{
    return {{QStringLiteral("Final"), QStringLiteral("final-frame-combined")},
            {QStringLiteral("Labels"), QStringLiteral("labeling-result")},
            {QStringLiteral("Modeling"), QStringLiteral("modeling")},
            {QStringLiteral("Molecules"), QStringLiteral("molecules")},
            {QStringLiteral("Molecules [Transparent]"), QStringLiteral("molecules-alpha")},
            {QStringLiteral("Selections"), QStringLiteral("selections")}};
}
