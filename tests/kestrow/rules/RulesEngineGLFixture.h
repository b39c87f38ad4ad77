#pragma once

// A rules manager over a real protein renderer with a two-ingredient library: "A" (a 40 angstrom
// protein, type 0) and "B" (30 angstrom, type 1), each with its parked reference element, at the
// scene's molecular scaling. Helpers build models and rules and check what the rules placed.

#include "collisions/OctTreeCollisionDetection.h"
#include "core/SmoothCamera.h"
#include "curvegenerator/CurveGenerator.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/RectangleSkeleton.h"
#include "modeling/skeletons/Skeleton.h"
#include "modeling/skeletons/spatial/BoxSkeleton.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/CoreGLTest.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QVector3D>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A cube skeleton with the given edge.
inline Skeleton* makeBox(float edge)
{
    auto* box = new BoxSkeleton();
    box->setParams(QVector4D(edge, edge, edge, 0));
    return box;
}

// An unsheared square rectangle skeleton with the given edge.
inline Skeleton* makeRectangle(float edge)
{
    auto* rectangle = new RectangleSkeleton();
    rectangle->setParams(QVector4D(edge, edge, 0, 0));
    return rectangle;
}

class RulesEngineGLTest : public CoreGLTest
{
protected:
    static constexpr float molecularScaling = 0.0003f;

    void SetUp() override
    {
        CoreGLTest::SetUp();
        ModelingRule::resetIdCounter();
        SkeletalModel::resetIdCounter();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->setMolecularScaling(molecularScaling);
        renderer->proteinBoundingSpheresRadii = {40.0f, 30.0f};
        curves = std::make_unique<CurveGenerator>(core.get());
        manager = std::make_unique<RulesManager>(core.get(), renderer.get(), curves.get(), &camera, nullptr);
        referenceA = addReference(QStringLiteral("A"), 0);
        referenceB = addReference(QStringLiteral("B"), 1);
        manager->setTypeNames({{0, QStringLiteral("A")}, {1, QStringLiteral("B")}});
    }

    void TearDown() override
    {
        // The manager frees what was registered with it: elements, models with their skeletons, and
        // rules with their relations; rules it never saw are freed here.
        manager.reset();
        for (const QPointer<ModelingRule>& rule : ownedRules)
            delete rule.data();
        curves.reset();
        renderer.reset();
        CoreGLTest::TearDown();
    }

    SceneRuleElement* addReference(QString name, int type)
    {
        const int index = renderer->addProteinInstance(QVector4D(0, 0, 0, 1), QQuaternion(),
                                                       QVector4D(float(type), 0, 1, 0));
        auto* element = new ProteinInstanceSceneElement(index, name, renderer.get());
        manager->registerElement(element, false, nullptr);
        return element;
    }

    // A protein of the library placed by hand under the model.
    SceneRuleElement* placeProtein(SceneRuleElement* reference, QVector3D position, SkeletalModel* model)
    {
        SceneRuleElement* element = reference->clone();
        element->setPosition(position, false);
        manager->registerElement(element, false, model);
        return element;
    }

    ModelingRule* makeRule(QString parent, QString child, int type)
    {
        auto* rule = new ModelingRule(parent, child, type);
        ownedRules.push_back(rule);
        return rule;
    }

    ModelingRuleRelation* addRelation(ModelingRule* rule, float distance, int closestIndex = -1)
    {
        auto* relation = new ModelingRuleRelation(QQuaternion(), distance, closestIndex);
        rule->addRelation(relation);
        return relation;
    }

    // Registers a model on the skeleton holding the rules, which applies them when asked.
    SkeletalModel* addModel(Skeleton* skeleton, QList<ModelingRule*> rules, bool applyRules = true,
                            QString name = QString())
    {
        if (skeleton)
            skeleton->setScaling(molecularScaling);
        auto* model = new SkeletalModel(skeleton, name);
        for (ModelingRule* rule : rules)
            model->addRule(rule);
        manager->registerElement(model, applyRules, nullptr);
        return model;
    }

    static QSet<SceneRuleElement*> placedBy(ModelingRule* rule, SkeletalModel* model)
    {
        QSet<SceneRuleElement*> placed;
        for (SceneRuleElement* element : model->getElements(rule)) {
            if (element->getPosition().x() <= 50.0f)
                placed.insert(element);
        }
        return placed;
    }

    // No two protein instances of the scene overlap under the rule's compensation.
    void expectNoProteinCollides(float compensation)
    {
        QList<SceneRuleElement*> proteins;
        for (SceneRuleElement* element : manager->getCollisionDetection()->getElements(1, nullptr)) {
            if (element->getPosition().x() <= 50.0f)
                proteins.append(element);
        }
        for (int i = 0; i < proteins.size(); ++i) {
            for (int j = i + 1; j < proteins.size(); ++j) {
                ASSERT_FALSE(manager->getCollisionDetection()->areColliding(proteins[i], proteins[j], compensation))
                    << "instances " << proteins[i]->getId() << " and " << proteins[j]->getId();
            }
        }
    }

    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<CurveGenerator> curves;
    SmoothCamera camera;
    std::unique_ptr<RulesManager> manager;
    SceneRuleElement* referenceA = nullptr;
    SceneRuleElement* referenceB = nullptr;
    std::vector<QPointer<ModelingRule>> ownedRules;
};
