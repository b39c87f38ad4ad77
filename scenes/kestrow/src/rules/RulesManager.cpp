/*
 * Keeps the modeling layer's registries of scene elements, models and rules, and keeps them in
 * step with the protein renderer's instance arrays and the octree collision structure.
 * Registration makes elements Qt children of the manager, parks the first element of each name as
 * its reference, and applies a model's rule batches. Removal unlinks and forgets elements, then
 * renumbers the surviving protein ids, because the renderer closes the gaps. Settings and edits
 * call updateBuffersRequest, and render rebuilds or patches the bounding-sphere instances before
 * the base layer draws. Rule edits run between disableGPUUpdates and enableGPUUpdates, followed by
 * one copyDataToGPU.
 */
#include "rules/RulesManager.h"

// Sections:
//   - construction and layer hooks
//   - registration and GPU uploads
//   - settings of the scene settings form
//   - rule editing and selection
//   - element and model queries
//   - closest queries
//   - rule queries and display names
//   - rules documents
//   - mouse hooks and labels
//   - clearing the scene, ray pick, spin
//   - revert and removal
//   - layer drawing

#include "collisions/OctTreeCollisionDetection.h"
#include "core/MathHelper.h"
#include "core/SmoothCamera.h"
#include "core/Tavrin.h"
#include "core/TextRenderer.h"
#include "curvegenerator/CurveGenerator.h"
#include "gizmo/GizmoKit.h"
#include "modeling/LayerGeometry.h"
#include "modeling/CreationOrder.h"
#include "modeling/ModelingRule.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/rules/RuleJsonReader.h"
#include "modeling/rules/RuleJsonWriter.h"
#include "modeling/skeletons/Skeleton.h"
#include "modeling/skeletons/TriangleSkeleton.h"
#include "modeling/skeletons/spatial/CustomTriangleSkeleton.h"
#include "modeling/skeletons/spatial/MeshOctTree.h"
#include "modeling/skeletons/spatial/TriangleBasedSkeleton.h"
#include "modeling/surface/MeshFace.h"
#include "modeling/surface/SurfaceMesh.h"
#include "modeling/surface/SurfaceVertex.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/IngredientLibrary.h"

#include <QDebug>
#include <QMouseEvent>
#include <QOpenGLShaderProgram>
#include <QtMath>
#include <algorithm>
#include <limits>

namespace {

// Type masks for the collision structure's queries; allMask combines the protein bit and the model
// bit.
constexpr int proteinMask = 1;
constexpr int modelMask = 2;
constexpr int allMask = 3;
// Distance below which setMousePosition counts the pointer as lying on the closest skeleton.
constexpr float mouseNearSkeletonDistance = 0.005f;
// Draws the bounding spheres as instances of one wire mesh.
const QString boundingSphereProgram = QStringLiteral("modeling-spheres");

// Distance through the 4D helper with w set to 0 on both sides, so only x, y and z count.
float distanceBetween(QVector3D a, QVector3D b)
{
    return MathHelper::distance(QVector4D(a, 0.0f), QVector4D(b, 0.0f));
}

bool isProtein(const SceneRuleElement* element)
{
    return element->getType() == SceneRuleElement::proteinInstanceType;
}

bool isModel(const SceneRuleElement* element)
{
    return element->getType() == SceneRuleElement::skeletalModelType;
}

// Sets have no stable order; sorting by id gives drawing and queries the same order on every call.
QList<SceneRuleElement*> sortedById(const QSet<SceneRuleElement*>& elements)
{
    QList<SceneRuleElement*> list = elements.values();
    std::sort(list.begin(), list.end(),
              [](SceneRuleElement* a, SceneRuleElement* b) { return a->getId() < b->getId(); });
    return list;
}

} // namespace

// The place park moves every parked element to.
const QVector3D RulesManager::parkingPosition(100.0f, 100.0f, 100.0f);

// ---------------------------------------------------------------------------------------------
// Construction and layer hooks
// ---------------------------------------------------------------------------------------------

RulesManager::RulesManager(Tavrin* core, ProteinRenderer* proteinRenderer, CurveGenerator* curveGenerator,
                           SmoothCamera* camera, TextRenderer* sceneTextRenderer)
    : MViewLayer(core, QStringLiteral("modeling"), sceneTextRenderer)
    , camera(camera)
    , proteinRenderer(proteinRenderer)
    , curveGenerator(curveGenerator)
    , boundingSpheres(core)
{
    // Both programs share the fragment shader; the sphere program draws the bounding spheres as
    // instances of one mesh in drawLayerInstances.
    core->addShader(QStringLiteral("modeling"), QStringLiteral("modeling/modeling.vs"),
                    QStringLiteral("modeling/modeling.fs"));
    core->addShader(boundingSphereProgram, QStringLiteral("modeling/modeling-spheres.vs"),
                    QStringLiteral("modeling/modeling.fs"));
    // A label renderer of the layer's own, drawn together with the scene's text.
    ownTextRenderer = new TextRenderer(core);
    ownTextRenderer->setCombineWithScene(true);
    const QVector3D halfSize(octreeHalfSize, octreeHalfSize, octreeHalfSize);
    // The octree spans a cube reaching octreeHalfSize from the origin on each axis, octreeDepth
    // levels deep.
    collisionDetection = new OctTreeCollisionDetection(proteinRenderer, -halfSize, halfSize, octreeDepth);
    if (curveGenerator) {
        // Each generated curve replaces rnaPoints, which renderLayerLinesBuffer draws as a line
        // strip.
        curvePointsConnection = connect(curveGenerator, &CurveGenerator::curvePointsGenerated,
                                        [this](QVector<QVector3D> points) { rnaPoints = points; });
    }
}

RulesManager::~RulesManager()
{
    // The curve generator may outlive the manager: the connection without context must go.
    disconnect(curvePointsConnection);
    releasePanels();
    delete surfaceMesh;
    delete collisionDetection;
    // The label renderer is a child of the core's signal carrier and may have gone with the core.
    delete ownTextRenderer.data();
    // The registered elements and the rules the manager made or read are Qt children and go with
    // it; the models go first, with the skeletons they do not own.
    const QList<SkeletalModel*> children = findChildren<SkeletalModel*>(QString(), Qt::FindDirectChildrenOnly);
    // The destructor body runs before the QObject base deletes the remaining children, so the
    // models go first here and each shared skeleton is freed once.
    deleteModelsWithSkeletons(QSet<SkeletalModel*>(children.cbegin(), children.cend()));
}

// A model does not own its skeleton; a skeleton that several of the models share goes once.
void RulesManager::deleteModelsWithSkeletons(const QSet<SkeletalModel*>& doomedModels)
{
    // Skeletons are collected in a set, so one shared by several models is deleted once, after
    // every model that used it is gone.
    QSet<Skeleton*> skeletons;
    for (SkeletalModel* model : doomedModels) {
        if (model->getSkeleton())
            skeletons.insert(model->getSkeleton());
        model->setSkeleton(nullptr);
        delete model;
    }
    qDeleteAll(skeletons);
}

void RulesManager::dumpData(std::ofstream*)
{
}

// A hovered or dragged handle changes nothing in the layer by itself; the elements it moves
// report themselves through elementMoved, and only what they show is redrawn.
void RulesManager::render()
{
    // A pending full request rebuilds every sphere; otherwise only the spheres of elements moved
    // since the last frame are patched.
    if (updateRequested)
        rebuildBoundingSpheres();
    else
        updateMovedBoundingSpheres();
    MViewLayer::render();
}

void RulesManager::createImGui()
{
}

bool RulesManager::isGizmoActive() const
{
    // False until a gizmo kit exists; then true while a handle is hovered or dragged.
    return gizmoKit && (gizmoKit->isOver() || gizmoKit->isUsing());
}

// ---------------------------------------------------------------------------------------------
// Registration and GPU uploads
// ---------------------------------------------------------------------------------------------

void RulesManager::registerElement(SceneRuleElement* element, bool applyRules, SceneRuleElement* parent)
{
    if (!element)
        return;
    // Every registered element becomes a Qt child of the manager, which is how the destructor
    // frees it.
    static_cast<QObject*>(element)->setParent(this);
    if (isModel(element)) {
        auto* model = static_cast<SkeletalModel*>(element);
        // A model registered before is left as it is: its rules are neither added nor applied
        // again, and only its collision cells are refreshed below.
        if (!models.contains(model)) {
            models.insert(model);
            addToHierarchyModel(model, parent);
            // A batch's rules are registered before that batch is applied, and the batches go in
            // the model's order.
            for (const QList<ModelingRule*>& batch : model->getRuleBatches()) {
                for (ModelingRule* rule : batch)
                    addRule(rule);
                if (applyRules)
                    this->applyRules(batch, model);
            }
        }
    } else {
        const QString name = element->getName();
        // The first element of a name becomes the reference: it is parked and stays out of the
        // hierarchy and the unsaved changes.
        if (!referenceElements.contains(name)) {
            park(element);
            referenceElements.insert(name, element);
        } else if (referenceElements.value(name) != element) {
            addToHierarchyModel(element, parent);
            changedSinceSave = true;
            if (isProtein(element))
                unsavedPlacements.insert(element);
        }
    }
    // Adding again refreshes the cells of an element that is already registered.
    collisionDetection->addElement(element);
}

void RulesManager::addToHierarchyModel(SceneRuleElement* element, SceneRuleElement* parent)
{
    emit hierarchyElementInserted(element, parent);
}

void RulesManager::addRule(ModelingRule* rule)
{
    if (!rule)
        return;
    rules.insert(rule);
    emit ruleAdded(rule);
}

void RulesManager::unregisterRule(ModelingRule* rule)
{
    if (!rule)
        return;
    rules.remove(rule);
    emit ruleUnregistered(rule);
}

void RulesManager::addSkeleton(Skeleton* skeleton)
{
    if (!skeleton)
        return;
    // The skeleton takes the renderer's molecular scaling before any model uses it.
    skeleton->setScaling(proteinRenderer->getMolecularScaling());
    // A skeleton already held by a model, matched by id, gets no second model; a new one gets an
    // unnamed model whose rules are applied.
    if (!getModelForSkeleton(skeleton))
        registerElement(new SkeletalModel(skeleton, QString()), true, nullptr);
    updateBuffersRequest();
}

void RulesManager::applyRuleToModel(ModelingRule* rule, SkeletalModel* model)
{
    if (rule && model)
        applyRules({rule}, model);
}

void RulesManager::elementMoved(SceneRuleElement* element)
{
    // Moving a parked element does not count as a change to the scene.
    markChangedIfPlaced(element);
    if (element && collisionDetection->containsElement(element))
        collisionDetection->updateElementPosition(element);
    // An element registered since the last rebuild has no sphere yet: it needs the rebuild.
    const bool sphereInPlace = !showInstanceBs || boundingSphereSlots.contains(element);
    // When no lines or labels are drawn at the element, only its sphere slot is queued for
    // updateMovedBoundingSpheres, or nothing at all when spheres are hidden. Otherwise the whole
    // layer is rebuilt.
    if (element && sphereInPlace && !layerLinesShow(element)) {
        if (showInstanceBs)
            movedElements.insert(element);
    } else {
        updateBuffersRequest();
    }
}

// Whether the line list or the labels draw something at the element's place besides its bounding
// sphere: a model's skeleton, bounding box and closest point, every element's normal axes, the
// collision cells, the closest-point cross of the selected protein, a label.
bool RulesManager::layerLinesShow(SceneRuleElement* element) const
{
    return isModel(element) || showNormals || showCollisionStructure || showClosestPointOnSkeleton ||
           labels.contains(element);
}

void RulesManager::elementRenamed(SceneRuleElement* element)
{
    markChangedIfPlaced(element);
    // The collision structure is told of the new name only for elements it holds.
    if (element && collisionDetection->containsElement(element))
        collisionDetection->updateElementName(element);
}

void RulesManager::copyDataToGPU(bool force)
{
    // While updates are disabled only a forced call uploads. Batches of rule edits re-enable the
    // updates first and then call this with false.
    if (!gpuUpdates && !force)
        return;
    proteinRenderer->copyDataToGPU();
    updateBuffersRequest();
}

// ---------------------------------------------------------------------------------------------
// Settings of the scene settings form
// ---------------------------------------------------------------------------------------------

void RulesManager::setPointsSize(float size)
{
    // This setter and those below only store the value and ask for a rebuild; nothing changes on
    // screen until the next render.
    pointSize = size;
    updateBuffersRequest();
}

void RulesManager::setLinesWidth(float width)
{
    lineWidth = width;
    updateBuffersRequest();
}

void RulesManager::setReapplyOnMouse(bool on)
{
    reapplyOnMouseMove = on;
    updateBuffersRequest();
}

void RulesManager::setShowAllGizmos(bool on)
{
    showAllGizmos = on;
    updateBuffersRequest();
}

void RulesManager::setCollisionDetection(bool on)
{
    collisionTestsEnabled = on;
    updateBuffersRequest();
}

void RulesManager::setShowInstanceBoundingSpheres(bool on)
{
    showInstanceBs = on;
    updateBuffersRequest();
}

void RulesManager::setShowTriangleBoundingBoxes(bool on)
{
    showTriangleBb = on;
    updateBuffersRequest();
}

void RulesManager::setShowNormals(bool on)
{
    showNormals = on;
    updateBuffersRequest();
}

void RulesManager::setShowSkeletons(bool on)
{
    showSkeletons = on;
    updateBuffersRequest();
}

void RulesManager::setShowCollisionStructure(bool on)
{
    showCollisionStructure = on;
    updateBuffersRequest();
}

void RulesManager::setShowClosestPointOnSkeleton(bool on)
{
    showClosestPointOnSkeleton = on;
    updateBuffersRequest();
}

void RulesManager::setRenderPoints(bool on)
{
    drawPoints = on;
    updateBuffersRequest();
}

void RulesManager::setRenderLines(bool on)
{
    drawLines = on;
    updateBuffersRequest();
}

void RulesManager::setRenderTriangles(bool on)
{
    drawTriangles = on;
    updateBuffersRequest();
}

void RulesManager::setShowGrid(bool on)
{
    showGrid = on;
    updateBuffersRequest();
}

// ---------------------------------------------------------------------------------------------
// Rule editing and selection
// ---------------------------------------------------------------------------------------------

void RulesManager::editSelectedRule()
{
    // Uploads are held back during the edit and made once afterwards.
    disableGPUUpdates();
    editRule(selectedRule);
    enableGPUUpdates();
    copyDataToGPU(false);
}

void RulesManager::reloadRule()
{
}

QString RulesManager::exportRule(ModelingRule* rule)
{
    // A null rule exports as empty text.
    return rule ? ruleToJsonText(rule) : QString();
}

void RulesManager::updateModelNameHandler(ModelingRule* rule, QString name)
{
    // Every model holding the rule takes the new name, and elementRenamed passes it on to the
    // collision structure.
    for (SkeletalModel* model : getModelsWithRule(rule)) {
        model->setName(name);
        elementRenamed(model);
    }
}

void RulesManager::updateSelection()
{
    emit ruleElementsChanged();
    // No list pointer counts as an empty selection.
    const QList<SceneRuleElement*> selection = selectedElements ? *selectedElements : QList<SceneRuleElement*>();
    // The tree exists from the first selection on, so it also lists every element registered later.
    getHierarchyModel();
    emit hierarchySelectionChanged(selection);
    // The skeleton settings show a skeleton only when exactly one element, a model, is selected;
    // otherwise they get null.
    const bool oneModel = selection.size() == 1 && isModel(selection.first());
    emit shownSkeletonChanged(oneModel ? static_cast<SkeletalModel*>(selection.first())->getSkeleton() : nullptr);
    updateBuffersRequest();
}

void RulesManager::setSelectedElements(QList<SceneRuleElement*>* list)
{
    selectedElements = list;
    // A non-empty element selection clears every skeleton's selected flag.
    if (list && !list->isEmpty())
        selectSkeleton(nullptr);
}

SkeletalModel* RulesManager::getSelectedModel() const
{
    if (!selectedElements)
        return nullptr;
    // The first model in list order is returned, skipping proteins; null when there is none.
    for (SceneRuleElement* element : *selectedElements) {
        if (isModel(element))
            return static_cast<SkeletalModel*>(element);
    }
    return nullptr;
}

ProteinInstanceSceneElement* RulesManager::getSelectedProtein() const
{
    if (!selectedElements)
        return nullptr;
    for (SceneRuleElement* element : *selectedElements) {
        if (isProtein(element))
            return static_cast<ProteinInstanceSceneElement*>(element);
    }
    return nullptr;
}

Skeleton* RulesManager::getSelectedSkeleton() const
{
    SkeletalModel* model = getSelectedModel();
    return model ? model->getSkeleton() : nullptr;
}

void RulesManager::selectSkeleton(Skeleton* skeleton)
{
    // Every model's skeleton is deselected first, then the given one is selected; null leaves none
    // selected.
    for (SkeletalModel* model : qAsConst(models)) {
        if (model->getSkeleton())
            model->getSkeleton()->setSelected(false);
    }
    if (skeleton)
        skeleton->setSelected(true);
    updateBuffersRequest();
}

void RulesManager::setMousePosition(QVector3D position)
{
    // Without any skeleton, the previous near-skeleton state stays.
    Skeleton* skeleton = getClosestSkeleton(position);
    if (!skeleton)
        return;
    mouseNearSkeleton = distanceBetween(position, skeleton->getClosestPoint(position)) < mouseNearSkeletonDistance;
}

// Whichever way a rule is chosen (its button, a typed command, an id), the rules form shows the
// rule that Apply, Revert, Edit and Remove act on.
void RulesManager::setSelectedRule(ModelingRule* rule)
{
    // Choosing the rule that is already selected emits nothing.
    if (rule == selectedRule)
        return;
    selectedRule = rule;
    emit selectedRuleChanged(rule);
}

void RulesManager::setSelectedRule(QString displayName)
{
    // An unknown name keeps the current rule; when several rules share the name, the last one
    // found in set order wins.
    ModelingRule* chosen = selectedRule;
    for (ModelingRule* rule : qAsConst(rules)) {
        if (rule->getName() == displayName)
            chosen = rule;
    }
    setSelectedRule(chosen);
}

void RulesManager::setSelectedRuleById(int id)
{
    // An unknown id keeps the current rule.
    ModelingRule* chosen = selectedRule;
    for (ModelingRule* rule : qAsConst(rules)) {
        if (rule->getId() == id)
            chosen = rule;
    }
    setSelectedRule(chosen);
}

void RulesManager::tellUser(const QString& message)
{
    // The message goes to the log without quotes and to the listeners of userMessage.
    qWarning().noquote() << message;
    emit userMessage(message);
}

// ---------------------------------------------------------------------------------------------
// Element and model queries
// ---------------------------------------------------------------------------------------------

SceneRuleElement* RulesManager::getElement(int id, int typeMask) const
{
    // Ids are looked up only among the kinds the mask allows.
    return collisionDetection->getElementById(id, typeMask);
}

QSet<SceneRuleElement*> RulesManager::getElements(QString name) const
{
    QSet<SceneRuleElement*> result;
    // The name's reference element is left out, so only its copies in the scene are returned.
    SceneRuleElement* reference = referenceElements.value(name, nullptr);
    for (SceneRuleElement* element : collisionDetection->getElements(allMask, nullptr)) {
        if (element != reference && element->getName() == name)
            result.insert(element);
    }
    return result;
}

QList<SkeletalModel*> RulesManager::getModels() const
{
    QList<SkeletalModel*> result;
    // Sorted by id, so callers that take "the first model" get the oldest one every time.
    for (SceneRuleElement* element : sortedById(collisionDetection->getElements(modelMask, nullptr)))
        result.append(static_cast<SkeletalModel*>(element));
    return result;
}

QSet<ProteinInstanceSceneElement*> RulesManager::getProteins() const
{
    QSet<ProteinInstanceSceneElement*> result;
    for (SceneRuleElement* element : collisionDetection->getElements(proteinMask, nullptr))
        result.insert(static_cast<ProteinInstanceSceneElement*>(element));
    return result;
}

QSet<ProteinInstanceSceneElement*> RulesManager::getProteinsOfType(int typeId) const
{
    QSet<ProteinInstanceSceneElement*> result;
    for (ProteinInstanceSceneElement* protein : getProteins()) {
        if (protein->getProteinTypeId() == typeId)
            result.insert(protein);
    }
    return result;
}

QSet<SceneRuleElement*> RulesManager::getProteinsByIds(QSet<int> ids) const
{
    QSet<SceneRuleElement*> result;
    // An empty id set returns at once, without scanning every protein.
    if (ids.isEmpty())
        return result;
    for (SceneRuleElement* element : collisionDetection->getElements(proteinMask, nullptr)) {
        if (ids.contains(element->getId()))
            result.insert(element);
    }
    return result;
}

SceneRuleElement* RulesManager::getReferenceElement(QString name) const
{
    return referenceElements.value(name, nullptr);
}

SceneRuleElement* RulesManager::getReferenceByType(int typeId) const
{
    // A type id without a known name has no reference element.
    if (!typeNames.contains(typeId))
        return nullptr;
    return getReferenceElement(typeNames.value(typeId));
}

QList<QVector3D> RulesManager::getInstancePositions(QString name, int& typeId) const
{
    // typeId stays -1 until a type of that name is found; the first matching id in ascending order
    // wins.
    typeId = -1;
    for (auto it = typeNames.cbegin(); it != typeNames.cend(); ++it) {
        if (it.value() == name) {
            typeId = it.key();
            break;
        }
    }
    QList<QVector3D> positions;
    if (typeId < 0)
        return positions;
    // Parked references and prototypes are renderer instances too; their indices are skipped, so
    // only placed instances are listed.
    const QSet<int> parked = parkedInstanceIds();
    const std::vector<QVector4D> infos = proteinRenderer->getProteinInstanceInfos();
    const std::vector<QVector4D> instancePositions = proteinRenderer->getProteinInstancePositions();
    // Infos and positions are read in step, and the shorter array bounds the loop; each instance's
    // type id is held in the x of its info.
    const size_t count = std::min(infos.size(), instancePositions.size());
    for (size_t i = 0; i < count; ++i) {
        if (int(infos[i].x()) == typeId && !parked.contains(int(i)))
            positions.append(instancePositions[i].toVector3D());
    }
    return positions;
}

QSet<int> RulesManager::parkedInstanceIds() const
{
    QSet<int> ids;
    for (const auto* registry : {&referenceElements, &modelPrototypes}) {
        for (const SceneRuleElement* element : *registry) {
            if (isProtein(element) && element->isParked())
                ids.insert(element->getId());
        }
    }
    return ids;
}

int RulesManager::findClosestInstance(int index, float maxDistance) const
{
    const std::vector<QVector4D> positions = proteinRenderer->getProteinInstancePositions();
    // An index outside the renderer's instances is warned about and gives -1, as does the case
    // where no other instance is closer than maxDistance.
    if (index < 0 || size_t(index) >= positions.size()) {
        qWarning() << "RulesManager: no protein instance" << index << "to search around; the renderer holds"
                   << positions.size();
        return -1;
    }
    int closest = -1;
    float closestDistance = std::numeric_limits<float>::max();
    for (size_t other = 0; other < positions.size(); ++other) {
        if (int(other) == index)
            continue;
        const float distance = MathHelper::distance(positions[other], positions[size_t(index)]);
        // Strictly smaller: of equally close instances the lower index stays.
        if (distance < maxDistance && distance < closestDistance) {
            closestDistance = distance;
            closest = int(other);
        }
    }
    return closest;
}

QList<QVector3D> RulesManager::getInstancePositions(QString name) const
{
    int typeId = -1;
    return getInstancePositions(name, typeId);
}

SkeletalModel* RulesManager::getModelBySkeletonId(int id) const
{
    for (SkeletalModel* model : models) {
        if (model->getSkeleton() && model->getSkeleton()->getId() == id)
            return model;
    }
    return nullptr;
}

SkeletalModel* RulesManager::getModelForSkeleton(Skeleton* skeleton) const
{
    return skeleton ? getModelBySkeletonId(skeleton->getId()) : nullptr;
}

SkeletalModel* RulesManager::getModelByName(QString name) const
{
    for (SkeletalModel* model : models) {
        if (model->getName() == name)
            return model;
    }
    return nullptr;
}

SkeletalModel* RulesManager::getModelWithInstance(int instanceId) const
{
    for (SkeletalModel* model : models) {
        if (model->getProteinInstance(instanceId))
            return model;
    }
    return nullptr;
}

SkeletalModel* RulesManager::getRootModelWithInstance(int instanceId) const
{
    SkeletalModel* model = getModelWithInstance(instanceId);
    // Parents are climbed while they are models, so a model under a non-model parent counts as the
    // root.
    while (model && model->getParent() && isModel(model->getParent()))
        model = static_cast<SkeletalModel*>(model->getParent());
    return model;
}

QList<SkeletalModel*> RulesManager::getModelsWithRule(ModelingRule* rule) const
{
    QList<SkeletalModel*> result;
    // Goes through getModels, so the result comes in id order.
    for (SkeletalModel* model : getModels()) {
        if (model->containsRule(rule))
            result.append(model);
    }
    return result;
}

QSet<Skeleton*> RulesManager::getSkeletons() const
{
    QSet<Skeleton*> result;
    for (SkeletalModel* model : models) {
        if (model->getSkeleton())
            result.insert(model->getSkeleton());
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Closest queries
// ---------------------------------------------------------------------------------------------

SceneRuleElement* RulesManager::getClosestElement(SceneRuleElement* element, float bound) const
{
    if (!element)
        return nullptr;
    // The search radius is at least 0.03 and shrinks to each closer hit, so the nearest candidate
    // within it wins; e.g. a bound of 0.01 still searches up to 0.03.
    float limit = std::max(bound, 0.03f);
    QSet<SceneRuleElement*> candidates = collisionDetection->getElements(allMask, nullptr);
    // A model never finds one of its own children.
    if (isModel(element))
        candidates.subtract(element->getChildren(allMask));
    const QVector3D position = element->getPosition();
    SceneRuleElement* best = nullptr;
    for (SceneRuleElement* candidate : candidates) {
        if (candidate == element)
            continue;
        const float distance = distanceBetween(candidate->getPosition(), position);
        if (distance < limit) {
            limit = distance;
            best = candidate;
        }
    }
    return best;
}

Skeleton* RulesManager::getClosestSkeletonExcept(SceneRuleElement* element, SceneRuleElement* other) const
{
    if (!element)
        return nullptr;
    const QVector3D position = element->getPosition();
    // The element itself, its child models, and other with its children are skipped; the nearest
    // point of each remaining skeleton decides.
    float best = 1e6f;
    Skeleton* result = nullptr;
    for (SkeletalModel* model : models) {
        if (model == element || element->containsChild(model) || !model->getSkeleton())
            continue;
        if (other && (model == other || other->containsChild(model)))
            continue;
        const float distance = distanceBetween(model->getSkeleton()->getClosestPoint(position), position);
        if (distance < best) {
            best = distance;
            result = model->getSkeleton();
        }
    }
    return result;
}

Skeleton* RulesManager::getClosestSkeleton(QVector3D position) const
{
    float best = 1e9f;
    Skeleton* result = nullptr;
    // At the origin a skeleton passing through the point is accepted; elsewhere distances of 1e-8
    // or less are skipped.
    const bool atOrigin = position.isNull();
    for (SkeletalModel* model : models) {
        Skeleton* skeleton = model->getSkeleton();
        if (!skeleton)
            continue;
        const float distance = distanceBetween(skeleton->getClosestPoint(position), position);
        // A skeleton through the point itself is the element's own skeleton: look for the next one.
        if (distance < best && (distance > 1e-8f || atOrigin)) {
            best = distance;
            result = skeleton;
        }
    }
    return result;
}

Skeleton* RulesManager::getClosestSkeletonOfOtherName(Skeleton* skeleton) const
{
    if (!skeleton)
        return nullptr;
    const QVector3D position = skeleton->getPosition();
    float best = 1e9f;
    Skeleton* result = nullptr;
    for (SkeletalModel* model : models) {
        Skeleton* candidate = model->getSkeleton();
        // Models without a skeleton have no name to compare and no point to measure.
        if (!candidate || candidate->getName() == skeleton->getName())
            continue;
        const float distance = distanceBetween(candidate->getClosestPoint(position), position);
        // Skeletons of the same name and those passing through the position are both left out.
        if (distance < best && distance > 1e-8f) {
            best = distance;
            result = candidate;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Rule queries and display names
// ---------------------------------------------------------------------------------------------

ModelingRule* RulesManager::findRule(QString parentName, QString childName) const
{
    // The first match in set order is returned; null when no rule joins these two names.
    for (ModelingRule* rule : rules) {
        if (rule->getParentName() == parentName && rule->getChildName() == childName)
            return rule;
    }
    return nullptr;
}

ModelingRule* RulesManager::getRule(QString displayName) const
{
    for (ModelingRule* rule : rules) {
        if (rule->getName() == displayName)
            return rule;
    }
    return nullptr;
}

QSet<ModelingRule*> RulesManager::getRulesForElement(QList<ModelingRule*> candidates, QString name) const
{
    QSet<ModelingRule*> result;
    QSet<QString> groups;
    for (ModelingRule* rule : candidates) {
        // A rule qualifies while it is below its error limit and below its count limit (0 means no
        // limit), and names the element as parent or child. A rule without a parent also qualifies
        // for any name containing ".json".
        const bool belowErrors = rule->getErrorCount() < rule->getMaxErrors();
        const bool belowCount = rule->getMaxCount() == 0 || rule->getCreatedCount() < rule->getMaxCount();
        const bool namesElement = rule->getParentName() == name || rule->getChildName() == name ||
                                  (rule->getParentName().isEmpty() && name.contains(QLatin1String(".json")));
        if (belowErrors && belowCount && namesElement) {
            result.insert(rule);
            if (!rule->getGroupName().isEmpty())
                groups.insert(rule->getGroupName());
        }
    }
    // In a second pass, any candidate sharing a non-empty group with a qualifying rule is added,
    // even if it failed the tests itself.
    for (ModelingRule* rule : candidates) {
        if (groups.contains(rule->getGroupName()))
            result.insert(rule);
    }
    return result;
}

ModelingRule* RulesManager::chooseRule(QSet<ModelingRule*> candidates)
{
    if (candidates.isEmpty())
        return nullptr;
    if (candidates.size() == 1) {
        ModelingRule* only = *candidates.cbegin();
        // A single rule is taken only if its probability is above zero.
        return only->getProbability() > 0.0f ? only : nullptr;
    }
    // The fixed order makes a given draw map to the same rule whatever the set order is.
    const QList<ModelingRule*> ordered = CreationOrder::rules(candidates);
    float total = 0.0f;
    for (ModelingRule* rule : ordered)
        total += rule->getProbability();
    // Weighted pick, e.g. probabilities 0.2 and 0.6 give a total of 0.8. A draw of 0.5 passes the
    // first rule (0.2 is not above 0.5), leaves 0.3, and picks the second.
    float draw = uniform(randomEngine) * total;
    for (ModelingRule* rule : ordered) {
        if (rule->getProbability() > draw)
            return rule;
        draw -= rule->getProbability();
    }
    return nullptr;
}

QSet<SceneRuleElement*> RulesManager::getRuleElements(ModelingRule* rule, SkeletalModel* model, bool withGroup) const
{
    QSet<SceneRuleElement*> result;
    if (!rule)
        return result;
    const QSet<ModelingRule*> group = ruleWithGroup(rule, withGroup);
    // Only registered models are searched, or just the given model, matched by id.
    for (SceneRuleElement* element : collisionDetection->getElements(modelMask, nullptr)) {
        if (model && element->getId() != model->getId())
            continue;
        auto* candidate = static_cast<SkeletalModel*>(element);
        for (ModelingRule* member : qAsConst(group)) {
            if (!candidate->containsRule(member))
                continue;
            // Each model adds what it placed for every rule of the group it holds, and the model
            // itself is taken out of the result.
            result.unite(candidate->getElements(member));
            result.remove(candidate);
        }
    }
    return result;
}

QSet<ModelingRule*> RulesManager::ruleWithGroup(ModelingRule* rule, bool withGroup) const
{
    // The rule itself is always included; with withGroup, every registered rule of the same
    // non-empty group joins it.
    QSet<ModelingRule*> group{rule};
    if (withGroup && !rule->getGroupName().isEmpty()) {
        for (ModelingRule* other : rules) {
            if (other->getGroupName() == rule->getGroupName())
                group.insert(other);
        }
    }
    return group;
}

QString RulesManager::getTypesDisplayName(QList<int> instanceIds) const
{
    // Out-of-range ids are skipped and types without a name read UNKNOWN; names are sorted and
    // upper-cased, e.g. types b and a give "A+B".
    const std::vector<QVector4D> infos = proteinRenderer->getProteinInstanceInfos();
    QStringList names;
    for (int id : instanceIds) {
        if (id < 0 || size_t(id) >= infos.size())
            continue;
        const int type = int(infos[size_t(id)].x());
        names.append(typeNames.value(type, QStringLiteral("UNKNOWN")));
    }
    std::sort(names.begin(), names.end());
    return names.join(QLatin1Char('+')).toUpper();
}

QString RulesManager::getTypeDisplayName(int instanceId) const
{
    return getTypesDisplayName({instanceId});
}

QString RulesManager::getElementsDisplayName(QList<SceneRuleElement*> elements) const
{
    QStringList names;
    // Element names are joined in the same way, sorted, with + and upper-cased.
    for (SceneRuleElement* element : elements)
        names.append(element->getName());
    std::sort(names.begin(), names.end());
    return names.join(QLatin1Char('+')).toUpper();
}

// ---------------------------------------------------------------------------------------------
// Rules documents
// ---------------------------------------------------------------------------------------------

QSet<ModelingRule*> RulesManager::readRulesFile(QString path) const
{
    // Calls the free function of that name, not this class's loadRulesFile.
    return ::loadRulesFile(path);
}

void RulesManager::loadRulesFile(QString path)
{
    const QSet<ModelingRule*> loaded = readRulesFile(path);
    // A document that was refused (the reader says why) or holds no rule adds no empty model.
    if (loaded.isEmpty())
        return;
    // All rules of the document go into one new unnamed model without a skeleton, become children
    // of the manager, and are applied when the model is registered.
    auto* model = new SkeletalModel(nullptr, QString());
    for (ModelingRule* rule : loaded) {
        rule->setParent(this);
        model->addRule(rule);
    }
    noteRulesRead(loaded);
    registerElement(model, true, nullptr);
}

void RulesManager::saveRules(QString path)
{
    // Every registered rule is written into the one file.
    saveRulesFile(path, rules);
}

// ---------------------------------------------------------------------------------------------
// Mouse hooks and labels
// ---------------------------------------------------------------------------------------------

void RulesManager::processMousePress(QMouseEvent* event)
{
    // Pressing any other button clears the flag, so only a left drag reaches the work in
    // processMouseMove.
    leftButtonDown = event->button() == Qt::LeftButton;
    const QPoint pixel = event->localPos().toPoint();
    // Kept as the pixel through which pickCustomSkeleton casts its ray.
    pressPosition = QVector2D(float(pixel.x()), float(pixel.y()));
}

void RulesManager::processMouseMove(QMouseEvent*)
{
    // Nothing happens unless the left button drags an active gizmo handle.
    if (!leftButtonDown || !isGizmoActive())
        return;
    // The handles have just moved the selected elements: their cells and drawings must follow.
    if (selectedElements) {
        for (SceneRuleElement* element : *selectedElements)
            elementMoved(element);
    }
    if (!getSelectedModel() || !reapplyOnMouseMove)
        return;
    disableGPUUpdates();
    // A copy of the set is iterated, and each rule is reverted in every model and then applied
    // again around the new pose.
    for (ModelingRule* rule : QSet<ModelingRule*>(rules)) {
        revertRule(rule, nullptr, false);
        reapplyRule(rule);
    }
    enableGPUUpdates();
    copyDataToGPU(false);
}

void RulesManager::processMouseRelease(QMouseEvent* event)
{
    // Releasing the left button ends the drag for processMouseMove.
    if (event->button() == Qt::LeftButton)
        leftButtonDown = false;
    if (!isGizmoActive() || !reapplyOnMouseMove)
        return;
    SkeletalModel* model = getSelectedModel();
    if (!model)
        return;
    disableGPUUpdates();
    // Only this model's elements of its rules are removed; other models keep theirs.
    for (ModelingRule* rule : model->getRules())
        revertRule(rule, model, false);
    registerElement(model, true, nullptr);
    // Registration leaves an already registered model alone; the dragged model gets its elements
    // back here, placed around its new pose.
    reapplyModelRules(model);
    enableGPUUpdates();
    copyDataToGPU(false);
}

void RulesManager::reapplyModelRules(SkeletalModel* model)
{
    for (const QList<ModelingRule*>& batch : model->getRuleBatches())
        applyRules(batch, model);
}

void RulesManager::setLabel(SceneRuleElement* element, QString text)
{
    // A second label for the same element replaces the first; while an element has a label, moving
    // it rebuilds the lines.
    labels.insert(element, text);
    updateBuffersRequest();
}

// ---------------------------------------------------------------------------------------------
// Clearing the scene, ray pick, spin
// ---------------------------------------------------------------------------------------------

int RulesManager::unsavedPlacementCount() const
{
    // Unsaved placements that are parked do not count.
    return int(std::count_if(unsavedPlacements.cbegin(), unsavedPlacements.cend(),
                             [](const SceneRuleElement* element) { return !element->isParked(); }));
}

int RulesManager::placedInstanceCount() const
{
    // Counts registered proteins that are not parked, so the reference elements are left out.
    const QSet<SceneRuleElement*> proteins =
        collisionDetection->getElements(SceneRuleElement::proteinInstanceType, nullptr);
    return int(std::count_if(proteins.cbegin(), proteins.cend(),
                             [](const SceneRuleElement* element) { return !element->isParked(); }));
}

void RulesManager::markChangedIfPlaced(const SceneRuleElement* element)
{
    if (element && !element->isParked())
        changedSinceSave = true;
}

void RulesManager::park(SceneRuleElement* element)
{
    element->setParked(true);
    element->setPosition(parkingPosition, false);
}

void RulesManager::clearScene()
{
    // A scene with nothing but the parked reference elements has nothing to clear.
    if (placedInstanceCount() > 0 || !models.isEmpty())
        changedSinceSave = true;
    // Nothing placed survives the clear, so the unsaved placements and the rule edits are
    // forgotten first.
    unsavedPlacements.clear();
    ruleEdits.forgetAll();
    // Listeners drop their pointers to scene elements before any of them is freed.
    emit sceneCleared();

    QSet<SceneRuleElement*> keep;
    for (SceneRuleElement* reference : qAsConst(referenceElements))
        keep.insert(reference);
    // The collision structure is emptied and refilled with the reference elements only.
    collisionDetection->clear();
    collisionDetection->addElements(keep);

    // Every renderer instance that is not a reference element's goes; the references are
    // renumbered to the indices they move to. They need not be the first instances.
    QSet<int> keptIds;
    for (SceneRuleElement* reference : qAsConst(keep)) {
        if (isProtein(reference))
            keptIds.insert(reference->getId());
    }
    QList<int> removedIds;
    // E.g. with 5 instances and references at 1 and 3, indices 0, 2 and 4 go, and the renumbering
    // moves the references to 0 and 1.
    const int instanceCount = int(proteinRenderer->getProteinInstanceInfos().size());
    for (int index = 0; index < instanceCount; ++index) {
        if (!keptIds.contains(index))
            removedIds.append(index);
    }
    renumberRemainingInstances(removedIds, {});
    proteinRenderer->removeProteinInstances(removedIds, true);

    emit hierarchyCleared();

    // Registered models and model prototypes are freed with their skeletons, while the reference
    // elements survive.
    QSet<SkeletalModel*> freedModels = models;
    for (SceneRuleElement* prototype : qAsConst(modelPrototypes)) {
        if (isModel(prototype))
            freedModels.insert(static_cast<SkeletalModel*>(prototype));
    }
    deleteModelsWithSkeletons(freedModels);
    models.clear();
    if (selectedElements)
        selectedElements->clear();
    modelPrototypes.clear();

    // The id counters restart, so rules and models made after the clear are numbered from the
    // start again.
    ModelingRule::resetIdCounter();
    SkeletalModel::resetIdCounter();

    emit rulesCleared();
    // The role labels and the skeleton settings named elements that are gone now.
    emit ruleElementsChanged();
    emit shownSkeletonChanged(nullptr);
    rules.clear();
    // Models loaded after the clear must not be merged with the rules of the cleared scene.
    if (library)
        library->clearRules();
    selectedRule = nullptr;

    // Both label maps go, since they name cleared elements or their places.
    positionLabels.clear();
    labels.clear();
    updateBuffersRequest();
}

void RulesManager::pickCustomSkeleton()
{
    if (models.isEmpty())
        return;
    // Only the first model in set order is tried, and only when its skeleton is a custom triangle
    // skeleton and a camera exists.
    auto* skeleton = dynamic_cast<CustomTriangleSkeleton*>((*models.cbegin())->getSkeleton());
    if (!skeleton || !camera)
        return;
    const QVector3D origin = camera->getPosition();
    const float width = float(core->internalWidth());
    const float height = float(core->internalHeight());
    const float halfFov = std::tan(qDegreesToRadians(camera->getFOV()) / 2.0f);
    // Maps the centre of the pressed pixel to -1..1, scaled by the half field of view and
    // horizontally by the aspect ratio; e.g. the middle pixel of a view gives about 0, 0.
    const float px = ((pressPosition.x() + 0.5f) / width * 2.0f - 1.0f) * halfFov * (width / height);
    const float py = (1.0f - (pressPosition.y() + 0.5f) / height * 2.0f) * halfFov;
    const QVector3D direction = (QVector3D(px, py, 1.0f) - origin).normalized();

    // The point is cleared before the search, so a miss removes the old cross; the first triangle
    // hit ends the search.
    pickPoint = QVector3D();
    for (TriangleSkeleton* triangle : skeleton->getTriangles()) {
        QVector3D hit;
        if (MathHelper::rayTriangleIntersection(origin, direction, triangle->getA(), triangle->getB(),
                                                triangle->getC(), hit)) {
            pickPoint = hit;
            updateBuffersRequest();
            return;
        }
    }
}

void RulesManager::spinInstances()
{
    // Spinning counts as a change only when something is placed.
    if (placedInstanceCount() > 0)
        changedSinceSave = true;
    const std::vector<QQuaternion> rotations = proteinRenderer->getProteinInstanceRotations();
    const int count = int(rotations.size());
    for (int index = 0; index < count; ++index) {
        // Each instance gets a quaternion of spinAngle degrees about its own current z axis; the
        // last argument is true only for the last index.
        const QVector3D axis = rotations[size_t(index)].rotatedVector(QVector3D(0.0f, 0.0f, 1.0f));
        proteinRenderer->setProteinInstanceRotation(index, QQuaternion::fromAxisAndAngle(axis, float(spinAngle)),
                                                    index == count - 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Revert and removal
// ---------------------------------------------------------------------------------------------

void RulesManager::revertRule(ModelingRule* rule, SkeletalModel* model, bool withGroup)
{
    const QSet<SceneRuleElement*> elements = getRuleElements(rule, model, withGroup);
    qDebug() << "Destroying " << elements.size() << " elements";
    removeElements(elements);
    // Created counts are reset only when the rule is reverted in every model, not in a single one.
    if (rule && !model)
        forgetCreatedCounts(ruleWithGroup(rule, withGroup));
    qDebug() << "  ... " << models.size() << collisionDetection->getElements(modelMask, nullptr).size()
             << collisionDetection->getElements(proteinMask, nullptr).size()
             << proteinRenderer->getProteinInstanceInfos().size();
}

// Reverted in every model, the rules have placed nothing that is still there, and the "=> n items"
// of the rules form says so. A connection rule's curve stays its model's skeleton: its count stays.
void RulesManager::forgetCreatedCounts(const QSet<ModelingRule*>& reverted)
{
    for (ModelingRule* rule : reverted) {
        if (rule->getType() != ModelingRule::connection)
            rule->resetCreatedCount();
    }
}

void RulesManager::removeElements(QSet<SceneRuleElement*> elements)
{
    // A null entry is dropped, and an empty set returns without emitting anything.
    elements.remove(nullptr);
    if (elements.isEmpty())
        return;
    for (const SceneRuleElement* element : qAsConst(elements))
        markChangedIfPlaced(element);
    // Listeners hear of the removal before the registries let go of the elements.
    emit elementsRemoved(elements);

    unlinkFromParents(elements);
    collisionDetection->removeElements(elements);
    removeFromHierarchyModel(elements);
    forgetElements(elements);

    // Protein ids are deduplicated and sorted, since the renumbering walks them in ascending
    // order.
    QSet<int> uniqueIds;
    for (SceneRuleElement* element : qAsConst(elements)) {
        if (isProtein(element))
            uniqueIds.insert(element->getId());
    }
    QList<int> ids = uniqueIds.values();
    std::sort(ids.begin(), ids.end());
    // The surviving ids are renumbered against the old indices before the renderer closes its
    // gaps.
    renumberRemainingInstances(ids, elements);
    emit hierarchyTextsChanged();
    if (!ids.isEmpty())
        proteinRenderer->removeProteinInstances(ids, true);
    updateBuffersRequest();
}

void RulesManager::unlinkFromParents(const QSet<SceneRuleElement*>& elements)
{
    // Starts from every registered model and adds any outside parent, so each parent of a removed
    // element lets go of it.
    QSet<SceneRuleElement*> registeredModels = collisionDetection->getElements(modelMask, nullptr);
    for (SceneRuleElement* element : elements) {
        // A parent that is not registered (a prototype, a model already taken out) still lets go.
        if (element->getParent() && !elements.contains(element->getParent()))
            registeredModels.insert(element->getParent());
    }
    for (SceneRuleElement* model : qAsConst(registeredModels)) {
        // A model that is itself removed is only dropped from models; every other model drops the
        // removed children.
        if (elements.contains(model))
            models.remove(static_cast<SkeletalModel*>(model));
        else
            model->removeChildren(elements);
    }
    for (SceneRuleElement* element : elements) {
        if (isModel(element))
            models.remove(static_cast<SkeletalModel*>(element));
    }
}

void RulesManager::forgetElements(const QSet<SceneRuleElement*>& elements)
{
    for (SceneRuleElement* element : elements) {
        labels.remove(element);
        unsavedPlacements.remove(element);
        // A removed element's instance is gone: it can no longer serve as a template.
        for (auto* registry : {&referenceElements, &modelPrototypes}) {
            // Erasing returns the next iterator, so the scan goes on correctly after an erase.
            for (auto it = registry->begin(); it != registry->end();)
                it = it.value() == element ? registry->erase(it) : std::next(it);
        }
    }
}

QList<SkeletalModel*> RulesManager::registeredModelsById() const
{
    QList<SkeletalModel*> list = models.values();
    std::sort(list.begin(), list.end(), [](SkeletalModel* a, SkeletalModel* b) { return a->getId() < b->getId(); });
    return list;
}

void RulesManager::renumberRemainingInstances(const QList<int>& removedIds, const QSet<SceneRuleElement*>& removed)
{
    if (removedIds.isEmpty())
        return;
    // The renderer closes every gap, so an instance moves down by the number of removed indices
    // below it; ids must follow to keep naming the same instances.
    const QList<SceneRuleElement*> remaining = sortedById(collisionDetection->getElements(proteinMask, nullptr));
    // removedIds is ascending and the survivors are sorted, so one counter walks both; e.g.
    // removing 2 and 5 turns ids 3, 4 and 6 into 2, 3 and 4.
    int removedBelow = 0;
    for (SceneRuleElement* element : remaining) {
        if (removed.contains(element))
            continue;
        const int id = element->getId();
        while (removedBelow < removedIds.size() && removedIds[removedBelow] < id)
            ++removedBelow;
        if (removedBelow > 0) {
            element->setId(id - removedBelow);
            collisionDetection->updateElementId(element);
        }
    }
}

void RulesManager::removeFromHierarchyModel(QSet<SceneRuleElement*> elements)
{
    emit hierarchyElementsRemoved(elements);
}

void RulesManager::deleteSkeletalModel(SkeletalModel* model)
{
    if (model)
        deleteSkeletalModels({model});
}

void RulesManager::deleteSkeletalModels(QSet<SkeletalModel*> modelsToDelete)
{
    modelsToDelete.remove(nullptr);
    if (modelsToDelete.isEmpty())
        return;
    // The whole subtree goes: elements left behind would point at a freed parent.
    QSet<SceneRuleElement*> doomed;
    for (SkeletalModel* model : qAsConst(modelsToDelete)) {
        // Children of every kind, subelements and the model itself all go.
        doomed.unite(model->getChildren(allMask));
        doomed.unite(model->getSubelements());
        doomed.insert(model);
    }
    // Models nested in the subtree are freed too, not only the models named.
    QSet<SkeletalModel*> freed = modelsToDelete;
    for (SceneRuleElement* element : qAsConst(doomed)) {
        if (isModel(element))
            freed.insert(static_cast<SkeletalModel*>(element));
    }
    removeElements(doomed);

    models.subtract(freed);
    deleteModelsWithSkeletons(freed);
    updateBuffersRequest();
}

void RulesManager::removeRule()
{
    disableGPUUpdates();
    // The rule is reverted in every model before it is dropped, so what it placed goes too; with
    // no rule selected the revert removes nothing.
    revertRule(selectedRule, nullptr, false);
    if (selectedRule) {
        for (SkeletalModel* model : qAsConst(models))
            model->removeRule(selectedRule);
        rules.remove(selectedRule);
        ruleEdits.noteRemoved(selectedRule);
    }
    enableGPUUpdates();
    copyDataToGPU(false);
}

void RulesManager::revertSelectedRule()
{
    disableGPUUpdates();
    revertRule(selectedRule, nullptr, false);
    enableGPUUpdates();
    copyDataToGPU(false);
}

void RulesManager::replaceSelectedSkeleton(Skeleton* skeleton)
{
    SkeletalModel* model = getSelectedModel();
    if (!model)
        return;
    disableGPUUpdates();
    // The model's own elements of its rules go before the skeleton is swapped.
    for (ModelingRule* rule : model->getRules())
        revertRule(rule, model, false);
    SceneRuleElement* parent = model->getParent();
    Skeleton* old = model->getSkeleton();
    model->setSkeleton(skeleton);
    // The old skeleton is deleted unless it is the one being set.
    if (old != skeleton)
        delete old;
    selectSkeleton(skeleton);
    // Registering a known model applies nothing, but it refreshes the model's collision cells.
    registerElement(model, true, parent);
    // Then every rule whose child is not a .json model is reverted in every model and applied
    // again, now against the new skeleton.
    for (ModelingRule* rule : QSet<ModelingRule*>(rules)) {
        if (rule->getChildName().contains(QLatin1String(".json")))
            continue;
        revertRule(rule, nullptr, false);
        reapplyRule(rule);
    }
    enableGPUUpdates();
    copyDataToGPU(false);
}

// ---------------------------------------------------------------------------------------------
// Layer drawing
// ---------------------------------------------------------------------------------------------

void RulesManager::renderLayerLinesBuffer(QVector<float>& lines)
{
    // Lines are refilled only when a rebuild was requested.
    if (!updateRequested)
        return;
    if (showGrid)
        addXZGrid(lines, 0.01f, 10, 10);
    if (rnaPoints.size() > 1) {
        const QVector4D rnaColour(1.0f, 0.85f, 0.75f, 1.0f);
        for (int i = 0; i + 1 < rnaPoints.size(); ++i) {
            // Each neighbouring pair of curve points makes one segment, so n points give n-1
            // lines.
            addLayerVertex(lines, rnaPoints[i], rnaColour, -1, 2.0f, 10.0f);
            addLayerVertex(lines, rnaPoints[i + 1], rnaColour, -1, 2.0f, 10.0f);
        }
    }
    if (showSkeletons)
        addSkeletonLines(lines);
    if (showNormals)
        addNormalAxes(lines);
    if (showCollisionStructure)
        collisionDetection->renderLines(lines);
    if (showTriangleBb)
        addTriangleBoundingBoxes(lines);
    // A zero pick point means no hit, so no cross is drawn.
    if (pickPoint.length() > 0.0f)
        addCross(lines, pickPoint, 0.001f, -1);
    if (showClosestPointOnSkeleton)
        addClosestPointCross(lines);
}

void RulesManager::addSkeletonLines(QVector<float>& lines)
{
    for (SkeletalModel* model : registeredModelsById()) {
        Skeleton* skeleton = model->getSkeleton();
        if (!skeleton)
            continue;
        // The selected flags follow the element selection every time the lines are built.
        skeleton->setSelected(selectedElements && selectedElements->contains(model));
        skeleton->renderLines(lines, showNormals);
    }
}

void RulesManager::addNormalAxes(QVector<float>& lines)
{
    for (SceneRuleElement* element : sortedById(collisionDetection->getElements(proteinMask, nullptr))) {
        // Parked elements draw no axes.
        if (element->isParked())
            continue;
        const QVector3D position = element->getPosition();
        addAxes(lines, position, element->getNormal(), element->getAxis(), element->getSide(), -1);
    }
}

QVector<QVector4D> RulesManager::getBoundingSphereInstances() const
{
    QVector<QVector4D> spheres;
    // One sphere per slot, in slot order.
    spheres.reserve(boundingSphereElements.size());
    for (SceneRuleElement* element : boundingSphereElements)
        spheres.append(element->getBoundingSphere());
    return spheres;
}

void RulesManager::rebuildBoundingSpheres()
{
    movedElements.clear();
    boundingSphereElements.clear();
    boundingSphereSlots.clear();
    if (showInstanceBs) {
        // Every registered element comes first in id order, then the registered models again, so a
        // model holds two slots and both are patched when it moves.
        for (SceneRuleElement* element : sortedById(collisionDetection->getElements(allMask, nullptr)))
            boundingSphereElements.append(element);
        for (SkeletalModel* model : registeredModelsById())
            boundingSphereElements.append(model);
        for (int slot = 0; slot < boundingSphereElements.size(); ++slot)
            boundingSphereSlots[boundingSphereElements[slot]].append(slot);
    }
    boundingSpheres.setSpheres(getBoundingSphereInstances());
}

// Neighbouring slots go up as one range: dragging a block of elements placed together costs one
// upload, not one per element.
void RulesManager::updateMovedBoundingSpheres()
{
    if (movedElements.isEmpty())
        return;
    QVector<int> movedSlots;
    // The slots of every moved element are gathered and sorted; e.g. slots 4, 5, 6 and 9 give two
    // uploads: three spheres at 4 and one at 9.
    for (SceneRuleElement* element : qAsConst(movedElements))
        movedSlots += boundingSphereSlots.value(element);
    movedElements.clear();
    std::sort(movedSlots.begin(), movedSlots.end());
    QVector<QVector4D> run;
    for (int index = 0; index < movedSlots.size(); ++index) {
        run.append(boundingSphereElements[movedSlots[index]]->getBoundingSphere());
        const bool runEnds = index + 1 == movedSlots.size() || movedSlots[index + 1] != movedSlots[index] + 1;
        if (runEnds) {
            boundingSpheres.updateSpheres(movedSlots[index] - run.size() + 1, run.constData(), run.size());
            run.clear();
        }
    }
}

void RulesManager::drawLayerInstances(GLenum mode)
{
    QOpenGLShaderProgram* program = core->shader(boundingSphereProgram);
    // Nothing is drawn without spheres or without the program.
    if (boundingSpheres.count() == 0 || !program)
        return;
    program->bind();
    program->setUniformValue("modelview", modelViewMatrix);
    program->setUniformValue("projection", projectionMatrix);
    program->setUniformValue("cameraPosition", cameraPosition);
    program->setUniformValue("shading", 0);
    boundingSpheres.draw(program, mode);
}

void RulesManager::addTriangleBoundingBoxes(QVector<float>& lines)
{
    for (SkeletalModel* model : registeredModelsById()) {
        auto* skeleton = dynamic_cast<TriangleBasedSkeleton*>(model->getSkeleton());
        if (!skeleton)
            continue;
        // Skeletons with an octree draw its cells; the others draw one box around their triangles.
        if (skeleton->getOctTree()) {
            skeleton->getOctTree()->renderLines(lines);
        } else {
            QVector3D min;
            QVector3D max;
            skeleton->computeBoundingBox(min, max);
            addBoundingBox(lines, min, max);
        }
    }
}

void RulesManager::addClosestPointCross(QVector<float>& lines)
{
    // No cross is drawn while a model is selected.
    if (getSelectedSkeleton())
        return;
    ProteinInstanceSceneElement* protein = getSelectedProtein();
    if (!protein)
        return;
    // The model holding the protein is used, or else the oldest registered model; if that has no
    // skeleton, the first model in id order that has one.
    SkeletalModel* model = getModelWithInstance(protein->getId());
    if (!model && !models.isEmpty())
        model = registeredModelsById().first();
    if (!model)
        return;
    Skeleton* skeleton = model->getSkeleton();
    if (!skeleton) {
        for (SkeletalModel* candidate : getModels()) {
            if (candidate->getSkeleton()) {
                skeleton = candidate->getSkeleton();
                break;
            }
        }
    }
    if (skeleton)
        addCross(lines, skeleton->getClosestPoint(protein->getPosition()), 0.001f, -1);
}

void RulesManager::renderLayerTrianglesBuffer(QVector<float>& triangles)
{
    // Triangles are built only on a requested rebuild, and only when triangles are drawn.
    if (!updateRequested || !drawTriangles)
        return;
    for (SkeletalModel* model : registeredModelsById()) {
        if (model->getSkeleton())
            model->getSkeleton()->renderTriangles(triangles, 0.0f);
    }
    if (surfaceMesh)
        addSurfaceTriangles(triangles);
}

void RulesManager::addSurfaceTriangles(QVector<float>& triangles)
{
    const float scaling = proteinRenderer->getMolecularScaling();
    const QList<SurfaceVertex*> vertices = surfaceMesh->getVertices();
    const QVector4D grey(0.5f, 0.5f, 0.5f, 1.0f);
    // Faces with any corner index out of range are skipped; corners are scaled by the renderer's
    // molecular scaling, and the unnormalized cross product serves as the normal.
    for (MeshFace* face : surfaceMesh->getFaces()) {
        QVector3D corners[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int index = face->getVertexIndex(k);
            valid = valid && index >= 0 && index < vertices.size();
            if (valid)
                corners[k] = vertices[index]->getPosition() * scaling;
        }
        if (!valid)
            continue;
        const QVector4D normal(QVector3D::crossProduct(corners[1] - corners[0], corners[2] - corners[0]), 0.0f);
        for (const QVector3D& corner : corners)
            addLayerVertex(triangles, corner, grey, normal, -1, 2.0f, 10.0f);
    }
}

void RulesManager::renderText(QVector<QVector3D>& positions, QVector<QString>& texts)
{
    // Position labels come first, then element labels, which are placed at each element's current
    // position.
    for (auto it = positionLabels.cbegin(); it != positionLabels.cend(); ++it) {
        positions.append(it.value());
        texts.append(it.key());
    }
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        positions.append(it.key()->getPosition());
        texts.append(it.value());
    }
}
