#include "scene/Kestrow.h"

#include "core/SmoothCamera.h"
#include "core/Tavrin.h"
#include "editor/Editor.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"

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

// The model's skeleton sphere and the spheres of everything placed on it; parked elements (the
// ingredients' reference elements) are far outside the scene and stay out of the frame.
void Kestrow::frameModels(QList<SkeletalModel*> models)
{
    QList<QVector4D> spheres;
    for (SkeletalModel* model : models) {
        for (SceneRuleElement* element :
             model->getChildren(SceneRuleElement::proteinInstanceType | SceneRuleElement::skeletalModelType)) {
            const QVector4D sphere = element->getBoundingSphere();
            if (sphere.w() > 0.0f && !RulesManager::isParked(sphere.toVector3D()))
                spheres.append(sphere);
        }
    }
    if (camera && camera->frameSpheres(spheres))
        qDebug().noquote() << QStringLiteral("camera: framing %1 bounding spheres").arg(spheres.size());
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
