#pragma once

// A rules manager over a real protein renderer on the shared context, with helpers that add
// protein instances and line-skeleton models, a scripted gizmo and access to the layer's
// buffer-update flag.

#include "collisions/OctTreeCollisionDetection.h"
#include "gizmo/GizmoKit.h"
#include "modeling/ModelingRule.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/LineSkeleton.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/CoreGLTest.h"

#include <memory>
#include <vector>

// Answers isOver / isUsing as the test sets them.
class RulesTestGizmo : public GizmoKit
{
public:
    void beginFrame() override {}
    void setRect(float, float, float, float) override {}
    void manipulate(const float*, const float*, int, int, float*, float*, const float*, const float*,
                    const float*) override
    {
    }
    bool isOver() const override { return over; }
    bool isUsing() const override { return usingHandle; }

    bool over = false;
    bool usingHandle = false;
};

class ExposedRulesManager : public RulesManager
{
public:
    using RulesManager::RulesManager;

    bool bufferUpdateRequested() const { return updateRequested; }
    void setBufferUpdateRequested(bool on) { updateRequested = on; }
    void setSurfaceMesh(SurfaceMesh* mesh) { surfaceMesh = mesh; }
    void setRnaPoints(QVector<QVector3D> points) { rnaPoints = points; }
    void setPositionLabel(QString text, QVector3D position) { positionLabels.insert(text, position); }
    bool isLeftButtonDown() const { return leftButtonDown; }
};

class RulesManagerGLTest : public CoreGLTest
{
protected:
    static constexpr float scaling = 0.001f;
    // Bounding radius of every protein type: 5 x scaling x 0.7 = 0.0035.
    static constexpr float typeRadius = 5.0f;

    void SetUp() override
    {
        CoreGLTest::SetUp();
        start();
    }

    void TearDown() override { stop(); }

    // A new renderer and manager, for table rows that each need an empty scene.
    void restart()
    {
        stop();
        start();
    }

    void start()
    {
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->setMolecularScaling(scaling);
        for (int type = 0; type < 8; ++type)
            renderer->proteinBoundingSpheresRadii.push_back(typeRadius);
        manager = std::make_unique<ExposedRulesManager>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
        manager->setGizmoKit(&gizmo);
        manager->setSelectedElements(&selection);
    }

    void stop()
    {
        selection.clear();
        manager->deleteSkeletalModels(manager->getRegisteredModels());
        manager.reset();
        proteins.clear();
        renderer.reset();
    }

    // A new renderer instance and its element; not registered.
    ProteinInstanceSceneElement* addProtein(QString name, QVector3D position, int type = 0)
    {
        const int index = renderer->addProteinInstance(QVector4D(position, 1.0f), QQuaternion(),
                                                       QVector4D(float(type), 0.0f, 1.0f, 0.0f));
        proteins.push_back(std::make_unique<ProteinInstanceSceneElement>(index, name, renderer.get()));
        return proteins.back().get();
    }

    ProteinInstanceSceneElement* registerProtein(QString name, QVector3D position, int type = 0,
                                                 SceneRuleElement* parent = nullptr)
    {
        ProteinInstanceSceneElement* protein = addProtein(name, position, type);
        manager->registerElement(protein, false, parent);
        return protein;
    }

    // Registers a reference for name (parked) and then one placed instance of it.
    ProteinInstanceSceneElement* registerPlacedProtein(QString name, QVector3D position, int type = 0)
    {
        if (!manager->getReferenceElement(name))
            registerProtein(name, QVector3D(), type);
        return registerProtein(name, position, type);
    }

    SkeletalModel* registerLineModel(QVector3D a, QVector3D b, QString name = QString())
    {
        auto* model = new SkeletalModel(new LineSkeleton(a, b), name);
        manager->registerElement(model, false, nullptr);
        return model;
    }

    // Links a registered element under a model as if the rule had placed it there.
    void placeUnder(SkeletalModel* model, ModelingRule* rule, SceneRuleElement* element)
    {
        model->addChild(rule, element);
    }

    bool isRegistered(SceneRuleElement* element) const
    {
        return manager->getCollisionDetection()->containsElement(element);
    }

    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<ExposedRulesManager> manager;
    std::vector<std::unique_ptr<ProteinInstanceSceneElement>> proteins;
    QList<SceneRuleElement*> selection;
    RulesTestGizmo gizmo;
};
