#pragma once

// A real rules manager over a protein renderer on the shared context, a real CommandLine with the
// receivers registered in the scene's order, helpers that place protein instances and skeletal
// models, and a probe that records what reaches a receiver name.

#include "commands/CommandLine.h"
#include "commands/ICommand.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/Skeleton.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/CoreGLTest.h"

#include <QList>
#include <QObject>
#include <memory>
#include <vector>

// The layer's drawing state, which the manager keeps protected.
class PanelsRulesManager : public RulesManager
{
public:
    using RulesManager::RulesManager;

    bool bufferUpdateRequested() const { return updateRequested; }
    void clearBufferUpdateRequest() { updateRequested = false; }
    bool pointsDrawn() const { return drawPoints; }
    bool linesDrawn() const { return drawLines; }
    bool trianglesDrawn() const { return drawTriangles; }
};

// Registered after the real receivers of a name: records every command that reaches the name.
class CommandProbe : public QObject, public ICommand
{
    Q_OBJECT
public:
    explicit CommandProbe(QString name)
        : name(name)
    {
    }

    QVariant processCommand(const Command& command) override
    {
        received.append(command);
        return QVariant();
    }
    QString getName() override { return name; }

    QList<Command> received;

signals:
    QVariant sendCommand(const Command& command) override;

private:
    QString name;
};

class PanelsGLTest : public CoreGLTest
{
protected:
    static constexpr float scaling = 0.001f;

    void SetUp() override
    {
        CoreGLTest::SetUp();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->setMolecularScaling(scaling);
        for (int type = 0; type < 4; ++type)
            renderer->proteinBoundingSpheresRadii.push_back(5.0f);
        manager = std::make_unique<PanelsRulesManager>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
        manager->setSelectedElements(&selection);
        commandLine = std::make_unique<CommandLine>(core.get());
    }

    void TearDown() override
    {
        manager->deleteSkeletalModels(manager->getRegisteredModels());
        manager.reset();
        commandLine.reset();
        proteins.clear();
        renderer.reset();
    }

    // A new registered protein instance; the first instance of a name is its parked reference.
    ProteinInstanceSceneElement* placeProtein(QString name, QVector3D position, int type = 0)
    {
        if (!manager->getReferenceElement(name))
            registerProtein(name, QVector3D(), type);
        return registerProtein(name, position, type);
    }

    SkeletalModel* placeModel(Skeleton* skeleton, QString name = QString())
    {
        auto* model = new SkeletalModel(skeleton, name);
        manager->registerElement(model, false, nullptr);
        return model;
    }

    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<PanelsRulesManager> manager;
    std::unique_ptr<CommandLine> commandLine;
    std::vector<std::unique_ptr<ProteinInstanceSceneElement>> proteins;
    QList<SceneRuleElement*> selection;

private:
    ProteinInstanceSceneElement* registerProtein(QString name, QVector3D position, int type)
    {
        const int index = renderer->addProteinInstance(QVector4D(position, 1.0f), QQuaternion(),
                                                       QVector4D(float(type), 0.0f, 1.0f, 0.0f));
        proteins.push_back(std::make_unique<ProteinInstanceSceneElement>(index, name, renderer.get()));
        manager->registerElement(proteins.back().get(), false, nullptr);
        return proteins.back().get();
    }
};
