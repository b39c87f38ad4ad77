#pragma once

// Elements for the scene tree tests: a protein-instance-like element with a fixed id and name,
// and a skeletal model that can tell how many rows listen to it. Elements live in the fixture and
// are destroyed after the tree model.

#include "modeling/SkeletalModel.h"
#include "panels/SceneRuleElementItem.h"
#include "panels/SceneRuleElementsModel.h"

#include <QStandardItem>
#include <QStringList>
#include <memory>
#include <vector>

class TreeProtein : public SceneRuleElement
{
public:
    TreeProtein(int instanceId, QString proteinName)
        : SceneRuleElement(SceneRuleElement::proteinInstanceType)
        , instanceId(instanceId)
    {
        name = proteinName;
    }

    int getId() const override { return instanceId; }
    void setId(int id) override { instanceId = id; }
    QString getLabel() const override { return name; }
    QVector3D getPosition() const override { return QVector3D(); }
    QVector4D getPosition4D() const override { return QVector4D(); }
    void setPosition(QVector3D, bool) override {}
    QQuaternion getRotation() const override { return QQuaternion(); }
    void setRotation(QQuaternion, bool) override {}
    QVector4D getBoundingSphere() const override { return QVector4D(); }
    SceneRuleElement* clone() override { return new TreeProtein(instanceId, name); }

    int instanceId;
};

class TreeModel : public SkeletalModel
{
public:
    explicit TreeModel(QString modelName = QString())
        : SkeletalModel(nullptr, modelName)
    {
    }

    int subelementAddedListeners() const { return receivers(SIGNAL(subelementAdded(SceneRuleElement*))); }
};

class SceneTreeFixture
{
protected:
    SceneTreeFixture() { SkeletalModel::resetIdCounter(); }

    TreeModel* addModel(QString modelName = QString())
    {
        models.push_back(std::make_unique<TreeModel>(modelName));
        return models.back().get();
    }

    TreeProtein* addProtein(TreeModel* model, int instanceId, QString proteinName = QStringLiteral("protein"))
    {
        proteins.push_back(std::make_unique<TreeProtein>(instanceId, proteinName));
        if (model)
            model->addSubelement(proteins.back().get());
        return proteins.back().get();
    }

    // The row's parent item (an element row is also a QObject, whose parent() is another thing).
    static QStandardItem* parentRow(QStandardItem* item) { return item->parent(); }

    static QStringList childTexts(QStandardItem* item)
    {
        QStringList texts;
        for (int row = 0; row < item->rowCount(); ++row)
            texts << item->child(row)->text();
        return texts;
    }

    // Declared first so that they outlive the tree built on them.
    std::vector<std::unique_ptr<TreeModel>> models;
    std::vector<std::unique_ptr<TreeProtein>> proteins;
};
