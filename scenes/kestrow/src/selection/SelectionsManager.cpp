#include "selection/SelectionsManager.h"

#include "gizmo/GizmoKit.h"
#include "gizmo/TransformGizmo.h"
#include "modeling/measurements/Measurement.h"
#include "selection/SelectionBackend.h"

#include <QDateTime>

SelectionsManager::SelectionsManager(Tavrin* core, ProteinRenderer* proteinRenderer, RulesManager*, ElementsLibrary*,
                                     SmoothCamera* camera, TextRenderer* textRenderer, GizmoKit* gizmoKit)
    : SelectionsManager(core, proteinRenderer, std::unique_ptr<SelectionBackend>(), camera, textRenderer, gizmoKit)
{
}

SelectionsManager::SelectionsManager(Tavrin* core, ProteinRenderer* proteinRenderer,
                                     std::unique_ptr<SelectionBackend> backend, SmoothCamera* camera,
                                     TextRenderer* textRenderer, GizmoKit* gizmoKit)
    : MViewLayer(core, QStringLiteral("selections"), textRenderer)
    , proteinRenderer(proteinRenderer)
    , backend(std::move(backend))
    , camera(camera)
    , gizmoKit(gizmoKit)
    , clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    lineWidth = 4.0f;
    drawTriangles = true;
    if (!this->gizmoKit) {
        ownGizmoKit = std::make_unique<TransformGizmo>();
        this->gizmoKit = ownGizmoKit.get();
    }
}

SelectionsManager::~SelectionsManager()
{
    qDeleteAll(measurements);
}

QVariant SelectionsManager::processCommand(const Command&) { return QVariant(); }
QString SelectionsManager::getName() { return QStringLiteral("selections"); }
QString SelectionsManager::getSelectionString(const QList<SceneRuleElement*>&) const { return QString(); }
QString SelectionsManager::getSelectionString(SceneRuleElement*) const { return QString(); }
QList<SceneRuleElement*> SelectionsManager::parseSelectionString(const QString&) const { return {}; }
QVector3D SelectionsManager::parseCoordinates(const QString&) { return QVector3D(); }
void SelectionsManager::selectElements(QList<SceneRuleElement*> elements) { selectedElements = elements; }
void SelectionsManager::setEnabled(bool on) { enabled = on; }
RulesManager* SelectionsManager::getRulesManager() const { return nullptr; }
void SelectionsManager::setPosition(QVector3D) {}
void SelectionsManager::setRotation(QVector3D) {}
void SelectionsManager::setTransparency(float) {}
void SelectionsManager::resetPosition() {}
void SelectionsManager::resetRotation() {}
void SelectionsManager::alignSelected(int) {}
void SelectionsManager::rotateNormalTo(int, int) {}
void SelectionsManager::selectTypeId(int) {}
void SelectionsManager::copySelected() {}
void SelectionsManager::deleteSelected() {}
void SelectionsManager::keyPressEvent(QKeyEvent*) {}
void SelectionsManager::keyReleaseEvent(QKeyEvent*) {}
void SelectionsManager::mousePressEvent(QMouseEvent*) {}
void SelectionsManager::mouseMoveEvent(QMouseEvent*) {}
void SelectionsManager::mouseReleaseEvent(QMouseEvent*) {}
void SelectionsManager::setMousePosition(QPoint position) { mousePosition = position; }
int SelectionsManager::getHoveredSkeletonId() { return -1; }
void SelectionsManager::setHoveredElement(int, int) {}
void SelectionsManager::setClock(Clock value) { clock = std::move(value); }
void SelectionsManager::render() { MViewLayer::render(); }
void SelectionsManager::manipulateMatrix(const float*, const float*, float*) {}
void SelectionsManager::manipulateElements(QSet<SceneRuleElement*>, const float*, const float*) {}
void SelectionsManager::manipulateBoundingSphere(SceneRuleElement*, const float*, const float*) {}
void SelectionsManager::updateBoundingSphereRadius(float) {}
void SelectionsManager::measureDistance() {}
void SelectionsManager::measureAngle() {}
void SelectionsManager::clearMeasurements() {}
void SelectionsManager::testLeastSquares() {}
void SelectionsManager::renderLayerLinesBuffer(QVector<float>&) {}
void SelectionsManager::renderLayerTrianglesBuffer(QVector<float>&) {}
void SelectionsManager::renderText(QVector<QVector3D>&, QVector<QString>&) {}
void SelectionsManager::saveColors(const QString&) {}
void SelectionsManager::loadColors(const QString&) {}
void SelectionsManager::setCustomColor(int, QVector4D) {}
void SelectionsManager::setTypeVisibility(int typeId, int mask, bool) { typeVisibility.insert(typeId, mask); }
void SelectionsManager::updateTypeVisibility(int, bool) {}
void SelectionsManager::setTypesVisibility(const QMap<int, int>&, const QMap<int, bool>&) {}
void SelectionsManager::createWidget() {}
void SelectionsManager::createVisibilityWidget() {}
void SelectionsManager::forgetElements(const QSet<SceneRuleElement*>&) {}
void SelectionsManager::forgetAllElements() {}
