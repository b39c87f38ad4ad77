#pragma once

// The rules engine of the modeling scene: the registries of skeletal models, rules, reference
// elements and labels, the collision structure every registered element lives in, the random
// engine of the placement code, and the forms that edit rules and scene settings. It is an overlay
// layer ("modeling": lines, triangles and labels) and the command receiver "modeling".
// The engine includes no panel: it announces through signals what the forms and the element tree
// show, and the code that makes them (on the panel side) connects them to those signals.
// The implementation is split over four files:
//   RulesManager.cpp          construction, registration, GPU uploads, rule editing, queries,
//                             selection and mouse hooks, clearing, revert and removal, layer drawing
//   RulesManagerEngine.cpp    rule application, placement by rule type, connection rules and
//                             rules built from selected elements
//   RulesManagerCommands.cpp  command set, text model, point exports, model export
//   panels/RulesManagerPanels.cpp  the forms, the element tree and the rules windows: made,
//                             wired to the signals and released
//   library/RulesManagerLibrary.cpp  the element library handed in, as the IngredientLibrary
//                             the engine asks for ingredients, saves and rule clearing
// Sections of this header:
//   - construction, widgets and layer hooks
//   - registration and GPU uploads
//   - settings written by the scene settings form
//   - rule editing and selection
//   - queries
//   - mouse hooks, labels and scene
//   - revert and removal
//   - rule application (engine)
//   - command set and files (commands)
//   - signals and slots
//   - members

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"
#include "modeling/WireSphereInstances.h"
#include "plugins/views/MViewLayer.h"
#include "rules/LoadMemoryCheck.h"
#include "rules/UnsavedRuleEdits.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector2D>
#include <QVector3D>
#include <QVector>
#include <random>

class CurveGenerator;
class ElementsLibrary;
class GizmoKit;
class IngredientLibrary;
class KestrowWidget;
class ModelingRule;
class ModelingWidget;
class OctTreeCollisionDetection;
class ProteinInstanceSceneElement;
class ProteinRenderer;
class QMouseEvent;
class RulesWindow;
class SceneRuleElement;
class SceneRuleElementsModel;
class SkeletalModel;
class Skeleton;
class SmoothCamera;
class SurfaceMesh;
class Tavrin;
class TextRenderer;
struct TextModelLine;

class RulesManager : public MViewLayer, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    // Every section up to "rule application" is implemented in RulesManager.cpp, except what makes
    // a panel: createWidget, createSceneWidget, editRule and getHierarchyModel.
    // ---- construction, widgets and layer hooks ------------------------------------------------
    RulesManager(Tavrin* core, ProteinRenderer* proteinRenderer, CurveGenerator* curveGenerator, SmoothCamera* camera,
                 TextRenderer* sceneTextRenderer);
    // Releases what the manager created (collision structure, label renderer, forms, tree model,
    // the rules it made or read from a rules document) and the elements registered with it, models
    // with their skeletons.
    ~RulesManager() override;

    void dumpData(std::ofstream* stream) override;
    // Rebuilds the bounding-sphere instances with the layer's buffers, or rewrites only the spheres
    // of the elements moved since the last frame.
    void render() override;
    void renderLayerLinesBuffer(QVector<float>& lines) override;
    void renderLayerTrianglesBuffer(QVector<float>& triangles) override;
    void renderText(QVector<QVector3D>& positions, QVector<QString>& texts) override;

    void createWidget(bool limitedMode);
    ModelingWidget* getModelingWidget() const { return modelingWidget; }
    void createSceneWidget(QMap<QString, QString> fbos);
    KestrowWidget* getSceneWidget() const { return sceneWidget; }
    void createImGui();

    // The transform handles the selections layer draws; null means no gizmo (never over or using).
    void setGizmoKit(GizmoKit* kit) { gizmoKit = kit; }
    GizmoKit* getGizmoKit() const { return gizmoKit; }

    // ---- registration and GPU uploads ---------------------------------------------------------
    // The manager owns every element registered with it (they become its Qt children), and the
    // skeletons of the models among them.
    void registerElement(SceneRuleElement* element, bool applyRules, SceneRuleElement* parent);
    void addToHierarchyModel(SceneRuleElement* element, SceneRuleElement* parent);
    void insertIntoHierarchy(SceneRuleElement* element, SceneRuleElement* parent) { addToHierarchyModel(element, parent); }
    void addRule(ModelingRule* rule);
    void registerRule(ModelingRule* rule) { addRule(rule); }
    void unregisterRule(ModelingRule* rule);
    void addSkeleton(Skeleton* skeleton);
    // Applies the one-rule batch [rule] to the model.
    void applyRuleToModel(ModelingRule* rule, SkeletalModel* model);
    // To be called after a registered element was moved or renamed from outside the manager (the
    // selections layer's handles and forms): the collision structure re-files it. A move redraws
    // only the element's bounding sphere unless the line list or the labels show the element.
    void elementMoved(SceneRuleElement* element);
    void elementRenamed(SceneRuleElement* element);

    // Defined on the library's side (library/RulesManagerLibrary.cpp).
    void setElementsLibrary(ElementsLibrary* elementsLibrary);
    void setTypeNames(QMap<int, QString> names) { typeNames = names; }
    QMap<int, QString> getTypeNames() const { return typeNames; }
    OctTreeCollisionDetection* getCollisionDetection() const { return collisionDetection; }
    ProteinRenderer* getProteinRenderer() const { return proteinRenderer; }

    void copyDataToGPU(bool force);
    void disableGPUUpdates() { gpuUpdates = false; }
    void enableGPUUpdates() { gpuUpdates = true; }
    bool areGPUUpdatesEnabled() const { return gpuUpdates; }

    // ---- settings written by the scene settings form (each requests a layer rebuild) ----------
    void setPointsSize(float size);
    void setLinesWidth(float width);
    void setReapplyOnMouse(bool on);
    void setCollisionDetection(bool on);
    void setShowInstanceBoundingSpheres(bool on);
    void setShowTriangleBoundingBoxes(bool on);
    void setShowNormals(bool on);
    void setShowSkeletons(bool on);
    void setShowCollisionStructure(bool on);
    void setShowClosestPointOnSkeleton(bool on);
    void setRenderPoints(bool on);
    void setRenderLines(bool on);
    void setRenderTriangles(bool on);
    void setShowGrid(bool on);
    // The panel's "showAllGizmos" switch. No drawing reads it: it is kept so that "get" answers
    // what was set, and it leaves re-applying rules on drags ("repplyOnMouse") alone.
    void setShowAllGizmos(bool on);
    bool getShowAllGizmos() const { return showAllGizmos; }

    bool getShowInstanceBs() const { return showInstanceBs; }
    // The bounding spheres drawn as instances, in drawing order: every element of the collision
    // structure by id, then every registered model by id (a model is in both lists).
    QVector<QVector4D> getBoundingSphereInstances() const;
    bool getReapplyOnMouse() const { return reapplyOnMouseMove; }
    bool getCollisionTestsEnabled() const { return collisionTestsEnabled; }
    bool getShowGrid() const { return showGrid; }
    bool getShowSkeletons() const { return showSkeletons; }
    bool getShowNormals() const { return showNormals; }
    bool getShowCollisionStructure() const { return showCollisionStructure; }
    bool getShowTriangleBb() const { return showTriangleBb; }
    bool getShowClosestPointOnSkeleton() const { return showClosestPointOnSkeleton; }
    float getPointsSize() const { return pointSize; }
    float getLinesWidth() const { return lineWidth; }

    // ---- rule editing and selection -----------------------------------------------------------
    // Opens a new rules window on the rule (null: nothing).
    void editRule(ModelingRule* rule);
    void editRule() { editSelectedRule(); }
    void editSelectedRule();
    void reloadRule();
    // The rule as one compact JSON object; empty when the writer yields nothing.
    static QString exportRule(ModelingRule* rule);
    void updateSelection();

    void setSelectedElements(QList<SceneRuleElement*>* list);
    QList<SceneRuleElement*>* getSelectedElements() const { return selectedElements; }
    SkeletalModel* getSelectedModel() const;
    ProteinInstanceSceneElement* getSelectedProtein() const;
    Skeleton* getSelectedSkeleton() const;
    void selectSkeleton(Skeleton* skeleton);
    void setMousePosition(QVector3D position);
    bool isMouseNearSkeleton() const { return mouseNearSkeleton; }

    void setSelectedRule(ModelingRule* rule);
    void setSelectedRule(QString displayName);
    void setSelectedRuleById(int id);
    ModelingRule* getSelectedRule() const { return selectedRule; }
    void setRuleType(int type) { ruleType = type; }
    // Tells the user why an action did nothing or what it leaves to do: a warning in the log (and
    // so on the console) and userMessage (the status bar).
    void tellUser(const QString& message);
    // Tells the user what a save or an export wrote: a debug line in the log and userMessage.
    void tellDone(const QString& message);
    int getRuleType() const { return ruleType; }

    // ---- queries (none changes anything; set order is not defined) ----------------------------
    // All in RulesManager.cpp, getRulesForElement and chooseRule (the engine's queue lookups) too;
    // getHierarchyModel, which makes the element tree, is on the panel side.
    SceneRuleElement* getElement(int id, int typeMask) const;
    QSet<SceneRuleElement*> getElements(QString name) const;
    // The skeletal models of the collision structure.
    QList<SkeletalModel*> getModels() const;
    QSet<SkeletalModel*> getRegisteredModels() const { return models; }
    QSet<ModelingRule*> getRules() const { return rules; }
    QSet<ProteinInstanceSceneElement*> getProteins() const;
    QSet<ProteinInstanceSceneElement*> getProteinsOfType(int typeId) const;
    QSet<SceneRuleElement*> getProteinsByIds(QSet<int> ids) const;
    SceneRuleElement* getReferenceElement(QString name) const;
    SceneRuleElement* getReferenceByType(int typeId) const;
    QMap<QString, SceneRuleElement*> getReferenceElements() const { return referenceElements; }
    QList<QVector3D> getInstancePositions(QString name, int& typeId) const;
    QList<QVector3D> getInstancePositions(QString name) const;
    // The renderer's instances that are parked templates, not instances of the scene.
    QSet<int> parkedInstanceIds() const;
    // The protein instance other than index nearest to it, closer than maxDistance; -1 when there is
    // none, and (with a log line) when index names no instance.
    int findClosestInstance(int index, float maxDistance) const;
    SkeletalModel* getModelBySkeletonId(int id) const;
    SkeletalModel* getModelForSkeleton(Skeleton* skeleton) const;
    SkeletalModel* getModelByName(QString name) const;
    SkeletalModel* getModelWithInstance(int instanceId) const;
    SkeletalModel* getRootModelWithInstance(int instanceId) const;
    QList<SkeletalModel*> getModelsWithRule(ModelingRule* rule) const;
    QSet<Skeleton*> getSkeletons() const;
    SceneRuleElementsModel* getHierarchyModel();

    SceneRuleElement* getClosestElement(SceneRuleElement* element, float bound) const;
    Skeleton* getClosestSkeletonExcept(SceneRuleElement* element, SceneRuleElement* other) const;
    Skeleton* getClosestSkeleton(QVector3D position) const;
    Skeleton* getClosestSkeletonOfOtherName(Skeleton* skeleton) const;

    ModelingRule* findRule(QString parentName, QString childName) const;
    ModelingRule* getRule(QString displayName) const;
    QSet<ModelingRule*> getRulesForElement(QList<ModelingRule*> candidates, QString name) const;
    // Draws on the manager's random engine.
    ModelingRule* chooseRule(QSet<ModelingRule*> candidates);
    QSet<SceneRuleElement*> getRuleElements(ModelingRule* rule, SkeletalModel* model, bool withGroup) const;

    QString getTypesDisplayName(QList<int> instanceIds) const;
    QString getTypeDisplayName(int instanceId) const;
    QString getElementsDisplayName(QList<SceneRuleElement*> elements) const;

    QSet<ModelingRule*> readRulesFile(QString path) const;
    // Registers a model without skeleton holding the rules of the file; nothing when it gives none.
    void loadRulesFile(QString path);
    // Writes every registered rule as one rules document.
    void saveRules(QString path);

    // ---- mouse hooks, labels and scene --------------------------------------------------------
    void processMousePress(QMouseEvent* event);
    void processMouseMove(QMouseEvent* event);
    void processMouseRelease(QMouseEvent* event);

    void setLabel(SceneRuleElement* element, QString text);
    void clearLabels() { labels.clear(); }
    QMap<SceneRuleElement*, QString> getLabels() const { return labels; }

    // Removes everything but the ingredients' reference elements; emits sceneCleared first.
    void clearScene();
    // Whether the scene changed in what the text model holds (instances placed, moved, rotated,
    // renamed or removed; the scene cleared) since it was last saved. Loading a model file changes
    // nothing of this: its instances are saved there.
    bool hasUnsavedChanges() const { return changedSinceSave; }
    // The protein instances in the scene, the parked reference elements not counted.
    int placedInstanceCount() const;
    // The protein instances placed since the last save (or clear) that are still in the scene:
    // what goes when the scene goes unsaved. Instances loaded from a model file are saved there.
    int unsavedPlacementCount() const;
    // The rules as the files they were just read from hold them (a rules load).
    void noteRulesRead(const QSet<ModelingRule*>& loaded);
    // Whether Export Rules would keep something the files do not hold yet: a rule edited or made
    // since the rules were read or last exported, or one removed since. Save Model keeps no rule.
    bool hasUnsavedRuleChanges() const;
    // The names of those rules, the edited and made ones first, then the removed ones.
    QStringList unsavedRuleNames() const;
    void pickCustomSkeleton();
    QVector3D getPickPoint() const { return pickPoint; }
    void spinInstances();

    // ---- revert and removal (every removal emits elementsRemoved first) -----------------------
    void revertRule(ModelingRule* rule, SkeletalModel* model, bool withGroup);
    // Unregisters the elements everywhere and deletes their protein instances from the renderer;
    // the element objects themselves stay allocated, owned by the manager, until it goes.
    void removeElements(QSet<SceneRuleElement*> elements);
    void removeFromHierarchyModel(QSet<SceneRuleElement*> elements);
    void deleteSkeletalModel(SkeletalModel* model);
    // Unregisters the models and their sub-elements, then frees the models and their skeletons.
    void deleteSkeletalModels(QSet<SkeletalModel*> modelsToDelete);
    void removeRule();
    void revertSelectedRule();
    void replaceSelectedSkeleton(Skeleton* skeleton);

    // ---- rule application (RulesManagerEngine.cpp) --------------------------------------------
    void applyRules(QList<ModelingRule*> batch, SkeletalModel* model);
    void applyRule();
    void reapplyRule(ModelingRule* rule);
    QSet<SceneRuleElement*> placeParentChildDistance(ModelingRule* rule, SceneRuleElement* candidate,
                                                     SkeletalModel* model);
    QSet<SceneRuleElement*> placeSiblings(ModelingRule* rule, SceneRuleElement* element, SceneRuleElement* candidate,
                                          SkeletalModel* model, bool siblingsOnly);
    QSet<SceneRuleElement*> placeParentChildRelative(ModelingRule* rule, SceneRuleElement* candidate,
                                                     SkeletalModel* model);
    QSet<SceneRuleElement*> placeFill(ModelingRule* rule, SceneRuleElement* candidate, SkeletalModel* model);
    QSet<SceneRuleElement*> placeSequenceElement(SceneRuleElement* placed, ModelingRule* rule, int index,
                                                 SkeletalModel* model);
    void createRule();
    ModelingRule* createRuleFromElements(SceneRuleElement* child, SceneRuleElement* second);
    void connectElements(ModelingRule* rule, SkeletalModel* host, SceneRuleElement* child, SceneRuleElement* parent);

    // ---- command set and files (RulesManagerCommands.cpp) -------------------------------------
    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;
    void selectedToUp();
    void setNormal();
    void setBoundingSphere();
    void exportModel(QString directory);
    // The files of the folder that exportModel would write over, by name.
    QStringList existingExportFiles(QString directory) const;
    void saveModel(QString path);
    void loadModel(QString path);
    // Where Load Model and Save Model learn the memory the machine has free; tests tell a small figure.
    void setFreeMemoryProbe(LoadMemoryCheck::FreeMemoryProbe probe);
    void loadDefaultModels();
    void exportTimestampedModel();
    void exportBps(QString path);
    void exportRna(QString path);
    QVector<QVector3D> getRnaPoints() const { return rnaPoints; }
    SurfaceMesh* getSurfaceMesh() const { return surfaceMesh; }
    float getProbeSize() const { return probeSize; }
    int getSubdivision() const { return subdivision; }

signals:
    SkeletalModel* addSkeletonModelToSceneRequest(QString path);
    int addReferencePDBToSceneRequest(QString pdb);
    QVariant sendCommand(const Command& commnad) override;
    // Emitted by every removal path before the elements leave the registries (and before models
    // are freed), so holders of element pointers can drop them.
    void elementsRemoved(QSet<SceneRuleElement*> elements);
    // Emitted at the end of clearScene.
    void sceneCleared();
    // A text model file became a model of the scene.
    void modelLoaded(SkeletalModel* model);
    // Why an action the user asked for did nothing, or what a save wrote; the scene shows it in
    // the status bar (the log, and so the console, has it too).
    void userMessage(QString message);

    // What the rules form shows: the registered rules and the one the actions act on, the role
    // labels of the rule type and the parameters of the one selected model's skeleton (null: none).
    void ruleAdded(ModelingRule* rule);
    void ruleUnregistered(ModelingRule* rule);
    void rulesCleared();
    void selectedRuleChanged(ModelingRule* rule);
    void ruleElementsChanged();
    void shownSkeletonChanged(Skeleton* skeleton);
    // What the element tree shows. Its labels carry the element ids, so they change when removals
    // renumber the instances; a model read from a text model file gets its expandable row.
    void hierarchyElementInserted(SceneRuleElement* element, SceneRuleElement* parent);
    void hierarchyElementsRemoved(QSet<SceneRuleElement*> elements);
    void hierarchySelectionChanged(QList<SceneRuleElement*> elements);
    void hierarchyTextsChanged();
    void hierarchyCleared();
    void hierarchyPlaceholderRequested(SceneRuleElement* element);

public slots:
    void ruleChangedHandler(ModelingRule* rule);
    void updateModelNameHandler(ModelingRule* rule, QString name);

private:
    bool isGizmoActive() const;
    static void deleteModelsWithSkeletons(const QSet<SkeletalModel*>& doomedModels);
    // A change the text model holds: the element is in the scene, not parked.
    void markChangedIfPlaced(const SceneRuleElement* element);
    // Makes the element a template: marked parked (SceneRuleElement::isParked) and moved to the
    // parking position.
    static void park(SceneRuleElement* element);
    // Deletes the forms and the element tree that are still there (panels/RulesManagerPanels.cpp).
    void releasePanels();
    // Draw helpers of the line hook.
    void addSkeletonLines(QVector<float>& lines);
    void addNormalAxes(QVector<float>& lines);
    void drawLayerInstances(GLenum mode) override;
    void rebuildBoundingSpheres();
    void updateMovedBoundingSpheres();
    bool layerLinesShow(SceneRuleElement* element) const;
    void addTriangleBoundingBoxes(QVector<float>& lines);
    void addClosestPointCross(QVector<float>& lines);
    void addSurfaceTriangles(QVector<float>& triangles);
    // Removal helpers.
    void unlinkFromParents(const QSet<SceneRuleElement*>& elements);
    // Drops removed elements from the labels, reference elements and prototypes.
    void forgetElements(const QSet<SceneRuleElement*>& elements);
    // The registered models in id order, so drawing and "first model" picks are repeatable.
    QList<SkeletalModel*> registeredModelsById() const;
    void renumberRemainingInstances(const QList<int>& removedIds, const QSet<SceneRuleElement*>& removed);
    // The rule and, with withGroup and a group name, every registered rule of its group.
    QSet<ModelingRule*> ruleWithGroup(ModelingRule* rule, bool withGroup) const;
    void forgetCreatedCounts(const QSet<ModelingRule*>& reverted);
    void reapplyModelRules(SkeletalModel* model);

protected:
    // ---- members -------------------------------------------------------------------------------
    // Where reference elements and model prototypes wait, out of sight; what keeps them out of the
    // collision tests and the saved model is their parked mark, not this place.
    static const QVector3D parkingPosition;
    OctTreeCollisionDetection* collisionDetection = nullptr;
    SmoothCamera* camera;
    int octreeDepth = 4;
    ProteinRenderer* proteinRenderer;
    CurveGenerator* curveGenerator;
    ModelingWidget* modelingWidget = nullptr;
    KestrowWidget* sceneWidget = nullptr;
    // Rule editors are windows of their own; the ones still open go with the manager, at once: a
    // closed one deletes itself only once the event loop runs, after the plug-in's code is unloaded.
    QList<QPointer<RulesWindow>> ruleWindows;
    IngredientLibrary* library = nullptr;
    QMap<int, QString> typeNames;
    QMap<QString, SceneRuleElement*> referenceElements;
    QSet<SkeletalModel*> models;
    QSet<ModelingRule*> rules;
    QMap<QString, SceneRuleElement*> modelPrototypes;
    SceneRuleElementsModel* hierarchyModel = nullptr;
    QMap<SceneRuleElement*, QString> labels;
    QList<SceneRuleElement*>* selectedElements = nullptr;
    bool mouseNearSkeleton = false;
    int ruleType = 4;
    ModelingRule* selectedRule = nullptr;
    int spinAngle = 0;
    QVector2D pressPosition;
    bool leftButtonDown = false;
    bool reapplyOnMouseMove = false;
    bool showAllGizmos = false;
    bool showClosestPointOnSkeleton = false;
    bool showSkeletons = true;
    bool showCollisionStructure = false;
    bool showInstanceBs = false;
    bool showTriangleBb = false;
    bool collisionTestsEnabled = true;
    bool gpuUpdates = true;
    bool showNormals = false;
    bool showGrid = true;
    QMap<QString, QVector3D> positionLabels;
    QPointer<TextRenderer> ownTextRenderer;
    float octreeHalfSize = 0.3f;
    std::mt19937 randomEngine;
    std::uniform_real_distribution<float> uniform{0.0f, 1.0f};
    QVector3D pickPoint;
    SurfaceMesh* surfaceMesh = nullptr;
    float probeSize = 100.0f;
    int subdivision = 200;
    QVector<QVector3D> rnaPoints;
    GizmoKit* gizmoKit = nullptr;
    QMetaObject::Connection curvePointsConnection;
    bool changedSinceSave = false;
    LoadMemoryCheck loadMemoryCheck;
    // The rules as the files hold them, for the rule edits an export has not kept yet.
    UnsavedRuleEdits ruleEdits;
    // Protein instances placed since the last save, taken out again as they are removed.
    QSet<const SceneRuleElement*> unsavedPlacements;
    // Bounding spheres as instances of one mesh: the element of each instance and the instances of
    // each element, as last rebuilt, and the elements moved since.
    WireSphereInstances boundingSpheres;
    QVector<SceneRuleElement*> boundingSphereElements;
    QHash<SceneRuleElement*, QVector<int>> boundingSphereSlots;
    QSet<SceneRuleElement*> movedElements;
    // The rules of the running application that computed a pose that is not finite, named once.
    QSet<ModelingRule*> rulesWithNonFinitePoses;

    // ---- command set helpers (RulesManagerCommands.cpp) ----------------------------------------
private:
    void applySetting(const QString& key, const QVariant& value);
    void runAction(const QString& key, const QVariant& value);
    using Action = void (*)(RulesManager*, const QVariant&);
    static const QHash<QString, Action>& actions();
    // Both keep the value in the range the surface grid can build, with a log line otherwise.
    void setSubdivision(int value);
    void setProbeSize(float value);
    void buildSurface();
    void addTextModelLines(SkeletalModel* model, const QList<TextModelLine>& lines, const QString& path);
    bool namesLibraryIngredient(const QString& name) const;
    void warnWhenTooLargeToLoad(const QString& path, int instanceCount) const;
    int countLibraryInstances(const QList<TextModelLine>& lines) const;
    void warnWhenNotAllDrawnInFull(const QString& path, const QMap<QString, int>& countsByName) const;

    // ---- rule application helpers (RulesManagerEngine.cpp) -------------------------------------
private:
    QSet<SceneRuleElement*> collectSeeds(const QList<ModelingRule*>& batch);
    QSet<SceneRuleElement*> placedElementsNamed(const QString& name) const;
    void runRuleQueue(const QList<ModelingRule*>& batch, SkeletalModel* model, QList<SceneRuleElement*>& queue);
    SceneRuleElement* findCandidate(ModelingRule* rule, SceneRuleElement* element);
    bool hasAtoms(const SceneRuleElement* reference) const;
    QSet<SceneRuleElement*> placeByRuleType(ModelingRule* rule, SceneRuleElement* element,
                                            SceneRuleElement* candidate, SkeletalModel* model,
                                            QList<SceneRuleElement*>& queue);
    bool refusesNonFinitePose(ModelingRule* rule, QVector3D position, QQuaternion rotation);
    bool collidesAtCandidatePose(ModelingRule* rule, SceneRuleElement* candidate);
    SceneRuleElement* registerCopy(SceneRuleElement* candidate, QVector3D position, QQuaternion rotation,
                                   SkeletalModel* model);
    QSet<SceneRuleElement*> commitAttempt(ModelingRule* rule, SceneRuleElement* candidate, SkeletalModel* model,
                                          QVector3D position, QQuaternion rotation, bool withReplacement);
    void applyConnectionRule(ModelingRule* rule, SkeletalModel* model);
};
