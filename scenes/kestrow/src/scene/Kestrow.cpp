#include "scene/Kestrow.h"

#include "commands/GuiHelper.h"
#include "core/DeferredPixelRead.h"
#include "core/SmoothCamera.h"
#include "core/Tavrin.h"
#include "core/TextRenderer.h"
#include "curvegenerator/CurveGenerator.h"
#include "editor/Editor.h"
#include "gui/ImGuiWrapper.h"
#include "library/ElementsLibrary.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/MoleculeRenderer.h"
#include "rules/RulesManager.h"
#include "scene/SceneGraph.h"
#include "scene/SceneManager.h"
#include "selection/SelectionsManager.h"

#include <QDebug>
#include <QOpenGLFramebufferObject>
#include <QSet>

Kestrow::Kestrow()
{
}

// Everything the scene made goes with it, with the host's context current: the host deletes the
// scene through its interface while the plug-in library is still loaded, and unloads the library
// right after, so nothing made here may be left for anyone else to delete.
Kestrow::~Kestrow()
{
    qDebug() << "UNLOADING MODELLING SCENE";
    deleteGLObjects();
    deleteHandedOutObjects();
    deleteComponents();
}

// Qt's wrappers and the pixel reads free their GL objects in their own context, or let them go
// with it, whatever is current here.
void Kestrow::deleteGLObjects()
{
    if (!core)
        return;
    for (QOpenGLBuffer* buffer : {axesVertexBuffer, axesIndexBuffer, scaleBarVertexBuffer, scaleBarIndexBuffer})
        delete buffer;
    axesVertexBuffer = axesIndexBuffer = scaleBarVertexBuffer = scaleBarIndexBuffer = nullptr;
    delete maxDepthFbo;
    maxDepthFbo = nullptr;
    for (DeferredPixelRead** readback : {&pixelUnderMouse, &hoveredSkeletonRead, &hoveredInstanceRead}) {
        delete *readback;
        *readback = nullptr;
    }
    gridBuffer.destroy();
}

// Forms still held by the host's docks and menu actions still in its menus were removed by the
// host before it deleted the scene; these are the ones no host took (or it already let go of).
void Kestrow::deleteHandedOutObjects()
{
    for (const QPointer<QObject>& object : qAsConst(handedOut))
        delete object.data();
    handedOut.clear();
    delete editor.data();
}

// Users before what they use: the overlay and the file dialogs first; the selection layer (which
// uses the rules manager, the library, the camera and the text renderer); the library (which uses
// the rules manager and the scene manager); the rules manager (which uses the curve generator,
// the camera and the text renderer); then the renderers, the graph, the effects and the camera.
void Kestrow::deleteComponents()
{
    delete guiHelper;
    guiHelper = nullptr;
    delete imgui;
    imgui = nullptr;
    delete selectionsManager;
    selectionsManager = nullptr;
    delete elementsLibrary;
    elementsLibrary = nullptr;
    delete rulesManager;
    rulesManager = nullptr;
    delete textRenderer;
    textRenderer = nullptr;
    delete curveGenerator;
    curveGenerator = nullptr;
    delete sceneManager;
    sceneManager = nullptr;
    delete sceneGraph;
    sceneGraph = nullptr;
    delete moleculeRenderer;
    moleculeRenderer = nullptr;
    delete effects;
    effects = nullptr;
    delete camera;
    camera = nullptr;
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

bool Kestrow::acceptsKey(const QString&, const QString&)
{
    return false;
}

QStringList Kestrow::settingKeys()
{
    return {};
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

// The role labels ("(A)") and the measurement labels are white on a dark background and black on a
// light one: in white they vanished on a white background, and the complementary colour the scale
// bar takes is as grey as a grey background.
void Kestrow::setBackgroundColor(QVector4D color)
{
    backgroundColor = color;
    const float luminance = 0.2126f * color.x() + 0.7152f * color.y() + 0.0722f * color.z();
    const QVector4D labelColor = luminance > 0.5f ? QVector4D(0, 0, 0, 1) : QVector4D(1, 1, 1, 1);
    for (MViewLayer* layer : {static_cast<MViewLayer*>(rulesManager), static_cast<MViewLayer*>(selectionsManager)}) {
        if (layer)
            layer->setLabelColor(labelColor);
    }
}

// The model's skeleton sphere and the spheres of everything placed on it; parked elements (the
// ingredients' reference elements) are far outside the scene and stay out of the frame. Once the
// scene shows something, the camera is the user's: later models leave it where it is.
void Kestrow::frameModels(QList<SkeletalModel*> models)
{
    if (!rulesManager || !sceneHoldsOnly(models))
        return;
    QList<QVector4D> spheres;
    for (SkeletalModel* model : models) {
        for (SceneRuleElement* element :
             model->getChildren(SceneRuleElement::proteinInstanceType | SceneRuleElement::skeletalModelType)) {
            const QVector4D sphere = element->getBoundingSphere();
            if (sphere.w() > 0.0f && !element->isParked())
                spheres.append(sphere);
        }
    }
    if (camera && camera->frameSpheres(spheres))
        qDebug().noquote() << QStringLiteral("camera: framing %1 bounding spheres").arg(spheres.size());
}

// True when every placed element and every model of the scene belongs to one of the models: the
// models themselves, their sub-models and everything registered below any of them.
bool Kestrow::sceneHoldsOnly(const QList<SkeletalModel*>& models) const
{
    const int anyElement = SceneRuleElement::proteinInstanceType | SceneRuleElement::skeletalModelType;
    QSet<const SceneRuleElement*> newcomers;
    QList<SceneRuleElement*> pending(models.cbegin(), models.cend());
    while (!pending.isEmpty()) {
        SceneRuleElement* element = pending.takeLast();
        if (newcomers.contains(element))
            continue;
        newcomers.insert(element);
        for (SceneRuleElement* child : element->getChildren(anyElement))
            pending.append(child);
    }
    for (const SkeletalModel* model : rulesManager->getModels()) {
        if (!newcomers.contains(model))
            return false;
    }
    for (const ProteinInstanceSceneElement* protein : rulesManager->getProteins()) {
        if (!protein->isParked() && !newcomers.contains(protein))
            return false;
    }
    return true;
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
