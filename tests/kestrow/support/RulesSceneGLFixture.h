#pragma once

// A rules manager over a real protein renderer on the shared context (eight protein types of
// bounding radius 5 at molecular scaling 0.001), the selection list the manager reads, helpers
// that add protein instances and skeletal models, and access to the layer's protected drawing
// state. Fixtures of the rules manager, its commands and the panels derive from it.

#include "collisions/OctTreeCollisionDetection.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/LineSkeleton.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/CoreGLTest.h"

#include <QList>
#include <memory>
#include <vector>

class ExposedRulesManager : public RulesManager
{
public:
    using RulesManager::RulesManager;

    bool bufferUpdateRequested() const { return updateRequested; }
    void setBufferUpdateRequested(bool on) { updateRequested = on; }
    bool pointsDrawn() const { return drawPoints; }
    bool linesDrawn() const { return drawLines; }
    bool trianglesDrawn() const { return drawTriangles; }
    void setSurfaceMesh(SurfaceMesh* mesh) { surfaceMesh = mesh; }
    void setRnaPoints(QVector<QVector3D> points) { rnaPoints = points; }
    void setPositionLabel(QString text, QVector3D position) { positionLabels.insert(text, position); }
    bool isLeftButtonDown() const { return leftButtonDown; }
};

class RulesSceneGLTest : public CoreGLTest
{
protected:
    static constexpr float scaling = 0.001f;
    // Bounding radius of every protein type: 5 x scaling x 0.7 = 0.0035.
    static constexpr float typeRadius = 5.0f;
    static constexpr int typeCount = 8;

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

    virtual void start()
    {
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->setMolecularScaling(scaling);
        for (int type = 0; type < typeCount; ++type)
            renderer->proteinBoundingSpheresRadii.push_back(typeRadius);
        manager = std::make_unique<ExposedRulesManager>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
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

    // A new instance registered with the manager: the first of a name becomes that name's parked
    // reference element.
    ProteinInstanceSceneElement* registerProtein(QString name, QVector3D position, int type = 0,
                                                 SceneRuleElement* parent = nullptr)
    {
        ProteinInstanceSceneElement* protein = addProtein(name, position, type);
        manager->registerElement(protein, false, parent);
        // The manager owns what is registered with it.
        proteins.back().release();
        proteins.pop_back();
        return protein;
    }

    // Registers a reference for name (parked) when there is none, then one placed instance of it.
    ProteinInstanceSceneElement* registerPlacedProtein(QString name, QVector3D position, int type = 0)
    {
        if (!manager->getReferenceElement(name))
            registerProtein(name, QVector3D(), type);
        return registerProtein(name, position, type);
    }

    SkeletalModel* registerModel(Skeleton* skeleton, QString name = QString())
    {
        auto* model = new SkeletalModel(skeleton, name);
        manager->registerElement(model, false, nullptr);
        return model;
    }

    SkeletalModel* registerLineModel(QVector3D a, QVector3D b, QString name = QString())
    {
        return registerModel(new LineSkeleton(a, b), name);
    }

    bool isRegistered(SceneRuleElement* element) const
    {
        return manager->getCollisionDetection()->containsElement(element);
    }

    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<ExposedRulesManager> manager;
    std::vector<std::unique_ptr<ProteinInstanceSceneElement>> proteins;
    QList<SceneRuleElement*> selection;
};
