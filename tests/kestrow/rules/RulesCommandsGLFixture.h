#pragma once

// A rules manager over a real protein renderer on the shared context, for the tests of its command
// set and files (also with an element library read from a small library file in a temporary
// working directory): helpers that add protein instances and line-skeleton models, the selection list
// the manager reads, and access to the layer's buffer-update flag and the stored curve points.

#include "collisions/OctTreeCollisionDetection.h"
#include "library/ElementsLibrary.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/LineSkeleton.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/CoreGLTest.h"
#include "tavrin/plugins/loaders/TextFileFixture.h"

#include <memory>
#include <vector>

class CommandsRulesManager : public RulesManager
{
public:
    using RulesManager::RulesManager;

    bool bufferUpdateRequested() const { return updateRequested; }
    void setBufferUpdateRequested(bool on) { updateRequested = on; }
    void setRnaPoints(QVector<QVector3D> points) { rnaPoints = points; }
};

class RulesCommandsGLTest : public CoreGLTest
{
protected:
    static constexpr float scaling = 0.001f;

    void SetUp() override
    {
        CoreGLTest::SetUp();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->setMolecularScaling(scaling);
        for (int type = 0; type < 8; ++type)
            renderer->proteinBoundingSpheresRadii.push_back(5.0f);
        manager = std::make_unique<CommandsRulesManager>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
        manager->setSelectedElements(&selection);
    }

    void TearDown() override
    {
        manager->deleteSkeletalModels(manager->getRegisteredModels());
        manager.reset();
        proteins.clear();
        renderer.reset();
    }

    // A new renderer instance and its element, registered with the manager: the first of a name
    // becomes that name's parked reference element.
    ProteinInstanceSceneElement* registerProtein(QString name, QVector3D position, int type = 0)
    {
        const int index = renderer->addProteinInstance(QVector4D(position, 1.0f), QQuaternion(),
                                                       QVector4D(float(type), 0.0f, 1.0f, 0.0f));
        proteins.push_back(std::make_unique<ProteinInstanceSceneElement>(index, name, renderer.get()));
        manager->registerElement(proteins.back().get(), false, nullptr);
        return proteins.back().get();
    }

    // Registers a reference for name when there is none, then one placed instance of it.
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

    bool isRegistered(SceneRuleElement* element) const
    {
        return manager->getCollisionDetection()->containsElement(element);
    }

    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<CommandsRulesManager> manager;
    QList<SceneRuleElement*> selection;
    std::vector<std::unique_ptr<ProteinInstanceSceneElement>> proteins;
};

// Two ingredients, whose reference elements become protein instances 0 ("1ABC", type 0) and 1
// ("2DEF", type 1); the second is turned a quarter about y.
class RulesLibraryGLTest : public RulesCommandsGLTest
{
protected:
    static constexpr const char* libraryPath = "data/modeling/modeling-elements-library.json";

    void SetUp() override
    {
        RulesCommandsGLTest::SetUp();
        files = std::make_unique<TemporaryWorkingDirectory>();
        files->write(libraryPath, R"([
            {"name": "alpha", "source": {"pdb": "1abc.pdb"}},
            {"name": "beta", "source": {"pdb": "2def"}, "rotation": {"X": 0, "Y": 0.7071068, "Z": 0, "S": 0.7071068}}
        ])");
        renderer->proteinAtomCount = {3, 5};
        library = std::make_unique<ElementsLibrary>(core.get(), renderer.get(), nullptr, manager.get());
        library->setPath("data/modeling/");
        library->loadLibrary("modeling-elements-library.json");
        manager->setElementsLibrary(library.get());
    }

    void TearDown() override
    {
        manager->setElementsLibrary(nullptr);
        library.reset();
        RulesCommandsGLTest::TearDown();
        files.reset();
    }

    QByteArray read(const QString& relativePath) const { return files->read(relativePath); }

    std::unique_ptr<TemporaryWorkingDirectory> files;
    std::unique_ptr<ElementsLibrary> library;
};
