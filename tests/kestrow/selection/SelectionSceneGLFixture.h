/*
 * Builds the GL fixture that the selections tests share. SetUp fills a ProteinRenderer with eight
 * instances and puts instances 4 and 5 inside a SkeletalModel over a PointSkeleton. It then copies
 * everything to the GPU, mirrors the same elements into a ScriptedRulesEngine, and hands that
 * engine and a ScriptedGizmo to a SelectionsManager. The engine and gizmo only record calls and
 * return scripted answers, so tests read their counters and lists after sending commands. gpuVec4
 * reads the renderer's buffers back to check what was really uploaded. TearDown destroys the
 * manager before the model, skeleton, instances and renderer that it points at.
 */
#pragma once

// A small modeling scene for the selections layer: a real protein renderer with two ingredient
// types (reference instances 0 and 1, one per type), six placed instances (2 to 7) and one
// skeletal model holding instances 4 and 5, behind a scripted rules engine that records what the
// layer asks of it. A scripted gizmo kit stands in for the transform handles.

#include "gizmo/GizmoKit.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/PointSkeleton.h"
#include "plugins/views/ProteinRenderer.h"
#include "selection/SelectionBackend.h"
#include "selection/SelectionsManager.h"
#include "support/CoreGLTest.h"

#include <QMouseEvent>
#include <QRect>
#include <QOpenGLFunctions_4_3_Core>
#include <cstring>
#include <memory>
#include <vector>

// Reads one vec4 of a shader storage buffer back from the GPU.
inline QVector4D gpuVec4(Tavrin& core, unsigned int buffer, int index)
{
    // The -99 sentinel comes back when the buffer is too small to hold the index, so a missing
    // upload shows as -99 rather than as a read past the end.
    QVector4D value(-99, -99, -99, -99);
    QOpenGLFunctions_4_3_Core* gl = core.gl43();
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    GLint size = 0;
    gl->glGetBufferParameteriv(GL_SHADER_STORAGE_BUFFER, GL_BUFFER_SIZE, &size);
    // One vec4 is 16 bytes, so index 7 needs a buffer of at least 8 * 16 = 128 bytes.
    if (size >= GLint((index + 1) * sizeof(QVector4D)))
        gl->glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, index * GLintptr(sizeof(QVector4D)), sizeof(QVector4D),
                               &value);
    // Unbinds again so that the readback leaves no storage buffer bound for the code under test.
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    return value;
}

// Answers every backend query from the public lists and maps that the fixture fills, and counts or
// stores every call the layer makes so tests can assert on them.
class ScriptedRulesEngine : public SelectionBackend
{
public:
    // There is no rules manager behind this layer; every query is served by the members below.
    RulesManager* rulesManager() const override { return nullptr; }
    // Keeps the manager's own list, not a copy; a test checks it is the address of
    // getSelectedElements(), and clearScene empties it through this pointer.
    void setSelectedElements(QList<SceneRuleElement*>* list) override { selection = list; }
    void updateSelection() override { ++selectionUpdates; }
    // Counts the clear, empties the manager's selection through the kept pointer when one was
    // handed over, then drops every known element.
    void clearScene() override
    {
        ++sceneClears;
        if (selection)
            selection->clear();
        elements.clear();
    }
    // Linear scan in list order, so the first match wins: the element's type bits must overlap
    // typeMask and its id must be equal.
    SceneRuleElement* getElement(int id, int typeMask) const override
    {
        for (SceneRuleElement* element : elements)
            if ((element->getType() & typeMask) && element->getId() == id)
                return element;
        return nullptr;
    }
    // Gives null for a skeleton id that was never registered.
    SceneRuleElement* getModelBySkeletonId(int skeletonId) const override
    {
        return modelsBySkeleton.value(skeletonId, nullptr);
    }
    SceneRuleElement* getReferenceByType(int typeId) const override { return references.value(typeId, nullptr); }
    // Uses an exact type of 1, unlike getElement's bit test, so any other type is never returned
    // as a protein.
    QSet<SceneRuleElement*> getProteins() const override
    {
        QSet<SceneRuleElement*> proteins;
        for (SceneRuleElement* element : elements)
            if (element->getType() == 1)
                proteins.insert(element);
        return proteins;
    }
    // Records the element with its parent, null for a top-level element; the apply flag is OR-ed,
    // so one true call keeps it true.
    void registerElement(SceneRuleElement* element, bool apply, SceneRuleElement* parent) override
    {
        registered.append(qMakePair(element, parent));
        registeredWithApply |= apply;
        elements.append(element);
    }
    // Keeps the set exactly as handed over, so duplicates in the selection show as one entry.
    void removeElements(QSet<SceneRuleElement*> removed) override
    {
        removedSets.append(removed);
        for (SceneRuleElement* element : removed)
            elements.removeAll(element);
    }
    // Only forced uploads are counted; unforced ones leave the counter alone.
    void copyDataToGPU(bool force) override { forcedUploads += force ? 1 : 0; }
    void elementMoved(SceneRuleElement* element) override { movedElements.append(element); }
    void requestLayerUpdate() override { ++layerUpdates; }
    void processMousePress(QMouseEvent*) override { ++presses; }
    void processMouseMove(QMouseEvent*) override { ++moves; }
    void processMouseRelease(QMouseEvent*) override { ++releases; }
    void setMousePosition(QVector3D position) override { mousePositions.append(position); }
    SceneRuleElementsModel* getHierarchyModel() override { return hierarchyModel; }
    bool getShowInstanceBs() const override { return showInstanceBs; }
    QMap<int, QString> getTypeNames() const override { return typeNames; }
    QList<int> getIngredientTypeIds() const override { return ingredientTypeIds; }

    QList<SceneRuleElement*>* selection = nullptr;
    QList<SceneRuleElement*> elements;
    QList<SceneRuleElement*> movedElements;
    QMap<int, SceneRuleElement*> references;
    QMap<int, SceneRuleElement*> modelsBySkeleton;
    QMap<int, QString> typeNames;
    QList<int> ingredientTypeIds;
    bool showInstanceBs = false;
    SceneRuleElementsModel* hierarchyModel = nullptr;
    // The counters start at zero and only grow; tests compare them with a value read before the
    // action.
    int selectionUpdates = 0;
    int sceneClears = 0;
    int forcedUploads = 0;
    int layerUpdates = 0;
    int presses = 0;
    int moves = 0;
    int releases = 0;
    bool registeredWithApply = false;
    QList<QPair<SceneRuleElement*, SceneRuleElement*>> registered;
    QList<QSet<SceneRuleElement*>> removedSets;
    QList<QVector3D> mousePositions;
};

// Hands back the matrix unchanged unless a drag is scripted: then it applies `drag` on the left,
// as a handle drag from the press does.
class ScriptedGizmo : public GizmoKit
{
public:
    // Counts frames, so a test can tell whether render reached the handles at all.
    void beginFrame() override { ++frames; }
    void setRect(float, float, float width, float height) override { rect = QSizeF(width, height); }
    // Every matrix the layer offers is stored in handed, so a test can read where the handle stood
    // (column 3 holds the translation). The 16-float copy relies on QMatrix4x4's column-major
    // storage matching the array the kit is given.
    void manipulate(const float*, const float*, int operation, int mode, float* matrix, float*, const float*,
                    const float*, const float*) override
    {
        lastOperation = operation;
        lastMode = mode;
        QMatrix4x4 given;
        std::memcpy(given.data(), matrix, 16 * sizeof(float));
        handed.append(given);
        if (!dragging)
            return;
        const QMatrix4x4 result = drag * given;
        std::memcpy(matrix, result.constData(), 16 * sizeof(float));
    }
    // Stays true during a scripted drag even when over is false.
    bool isOver() const override { return over || dragging; }
    // The point is truncated to whole pixels; the default empty QRect contains no point, so
    // without a handleArea only a drag answers true.
    bool isOverAt(float x, float y) const override
    {
        return dragging || handleArea.contains(QPoint(int(x), int(y)));
    }
    bool isUsing() const override { return dragging; }
    // reach is handed back unchanged as the handles' pixel reach.
    float reachPixels() const override { return reach; }

    // What the last frame saw under the cursor, and where on screen its handles lie.
    bool over = false;
    // Empty by default, so no position lies over a handle until a test sets it.
    QRect handleArea;
    float reach = 0.0f;
    bool dragging = false;
    QMatrix4x4 drag;
    int frames = 0;
    int lastOperation = -1;
    int lastMode = -1;
    QSizeF rect;
    QList<QMatrix4x4> handed;
};

class SelectionSceneGLFixture : public CoreGLTest
{
protected:
    // Indices 0 and 1 are the reference instances, one per type, so placed instances start at
    // index 2.
    static constexpr int referenceCount = 2;

    // Order matters: the instances must exist before the model and the GPU copy, and the engine
    // must be filled before the manager takes it over.
    void SetUp() override
    {
        CoreGLTest::SetUp();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->createGPUBuffers();
        // Molecular scaling is set before any instance is added.
        renderer->setMolecularScaling(0.001f);
        // Type 0 gets colour (0.1, 0.5, 1, 1) and type 1 gets (0.2, 0.5, 1, 1); the colour file
        // tests start from these values.
        for (int type = 0; type < 2; ++type) {
            renderer->proteinBoundingSpheresRadii.push_back(10.0f);
            renderer->setProteinTypeColor(type, QVector4D(0.1f * float(type + 1), 0.5f, 1.0f, 1.0f), false);
        }
        // References first, then the placed instances: type 0 at 2, 3, 4 and type 1 at 5, 6, 7.
        const QVector3D placedAt[] = {{0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, -0.5f},
                                      {-0.5f, 0, -0.5f}, {0, 0, 0}, {1, 2, 3}};
        // The references go in first, so renderer indices 0 and 1 match instances[0] and
        // instances[1].
        for (int type = 0; type < referenceCount; ++type)
            addInstance(QVector3D(0, 0, 0), type);
        // placedAt[i] lands at index i + 2: 3 at (-0.5, 0, 0.5), 6 at the origin and 7 at (1, 2,
        // 3).
        for (int i = 0; i < 6; ++i)
            addInstance(placedAt[i], i < 3 ? 0 : 1);

        // The skeleton is a raw pointer, deleted by hand in TearDown after the model built on it.
        skeleton = new PointSkeleton();
        model = std::make_unique<SkeletalModel>(skeleton, QString());
        // The link is made both ways: the model lists the instance and the instance names the
        // model as its parent.
        for (int index : {4, 5}) {
            model->addSubelement(instances[size_t(index)].get());
            instances[size_t(index)]->setParent(model.get());
        }
        // Uploads only after all eight instances exist, so GPU readbacks in tests see every one of
        // them.
        renderer->copyDataToGPU();
        for (int type = 0; type < referenceCount; ++type)
            engine->references.insert(type, instances[size_t(type)].get());
        for (auto& instance : instances)
            engine->elements.append(instance.get());
        // The model is appended after the eight instances, references included, so getElement can
        // find it too.
        engine->elements.append(model.get());
        engine->modelsBySkeleton.insert(skeleton->getId(), model.get());
        engine->typeNames = {{0, "insulin"}, {1, "actin"}};
        engine->ingredientTypeIds = {0, 1};

        // The manager takes ownership of the engine; the fixture's raw engine pointer stays usable
        // until manager.reset() in TearDown.
        auto backend = std::unique_ptr<ScriptedRulesEngine>(engine);
        manager = std::make_unique<SelectionsManager>(core.get(), renderer.get(), std::move(backend), nullptr, nullptr,
                                                      &gizmo);
    }

    void TearDown() override
    {
        // The manager goes first because it holds the renderer and the engine; the model goes
        // before the skeleton it was built on, and the renderer goes last.
        manager.reset();
        model.reset();
        delete skeleton;
        instances.clear();
        renderer.reset();
        CoreGLTest::TearDown();
    }

    // The info vector starts with the type in x and zeros elsewhere; tests later read the
    // transparency or mask in z and the highlight in w.
    void addInstance(QVector3D position, int type)
    {
        const int index = renderer->addProteinInstance(QVector4D(position, 1.0f), QQuaternion(),
                                                       QVector4D(float(type), 0.0f, 0.0f, 0.0f));
        instances.push_back(std::make_unique<ProteinInstanceSceneElement>(index, QStringLiteral("P"), renderer.get()));
    }

    // Reads the GPU copy, while renderer->getProteinInstanceInfo reads the CPU copy; comparing the
    // two shows whether an upload happened.
    QVector4D gpuInstanceInfo(int index)
    {
        return gpuVec4(*core, renderer->getProteinInstanceInfosGPUBuffer(), index);
    }
    QVector4D gpuInstancePosition(int index)
    {
        return gpuVec4(*core, renderer->getProteinInstancePositionsGPUBuffer(), index);
    }

    // Indexes the vector in insertion order, which follows the renderer indices given out by
    // addInstance.
    SceneRuleElement* protein(int index) { return instances[size_t(index)].get(); }

    // Addresses the command to the "selections" receiver; the manager ignores commands meant for
    // others.
    QVariant send(const QString& verb, const QString& key, const QVariant& value = QVariant())
    {
        return manager->processCommand(Command(nullptr, verb, QStringLiteral("selections"), key, value));
    }

    // Created raw here; SetUp hands ownership to the manager.
    ScriptedRulesEngine* engine = new ScriptedRulesEngine;
    ScriptedGizmo gizmo;
    std::unique_ptr<ProteinRenderer> renderer;
    std::vector<std::unique_ptr<ProteinInstanceSceneElement>> instances;
    PointSkeleton* skeleton = nullptr;
    std::unique_ptr<SkeletalModel> model;
    std::unique_ptr<SelectionsManager> manager;
};
