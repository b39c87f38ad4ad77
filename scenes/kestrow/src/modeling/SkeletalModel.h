#pragma once

// A model built on a skeleton (element type 2): the rules that place elements on the skeleton, the
// elements they placed, and the poses a model document stored for its elements. The pose of the
// model is the pose of its skeleton; a model may have no skeleton, and then answers neutral values.
// Neither the skeleton, the rules nor the elements are owned.
//   - construction and identity
//   - element overrides (pose, frame, name, tree, visibility, scale)
//   - skeleton, rules and sub-elements
//   - rule batches and element names
//   - stored poses

#include "modeling/SceneRuleElement.h"

#include <QList>
#include <QMap>
#include <QSet>

class Skeleton;

class SkeletalModel : public SceneRuleElement
{
    Q_OBJECT
public:
    // Takes the next model id; an empty name stands for the default name "NNNN.model.json".
    SkeletalModel(Skeleton* skeleton, QString name);

    static void resetIdCounter();

    int getId() const override;
    void setId(int id) override;
    QString getLabel() const override;
    QVector3D getPosition() const override;
    QVector4D getPosition4D() const override;
    void setPosition(QVector3D position, bool upload) override;
    QQuaternion getRotation() const override;
    void setRotation(QQuaternion rotation, bool upload) override;
    // Without a custom sphere: the skeleton's position with its first parameter as radius.
    QVector4D getBoundingSphere() const override;
    // A new model (new id) on a new skeleton of the same type and shape (parameters, scaling, mesh
    // file, points), with the same pose, custom sphere and rules; no children, sub-elements or
    // stored poses.
    SceneRuleElement* clone() override;
    QVector3D getLocalNormal() const override;
    QVector3D getNormal() const override;
    QVector3D getAxis() const override;
    QString getName() const override;
    void setName(QString name) override;
    // Always holds the model itself, whatever the mask.
    QSet<SceneRuleElement*> getChildren(int typeMask) const override;
    void addChild(ModelingRule* rule, SceneRuleElement* child) override;
    void removeChild(SceneRuleElement* child) override;
    void removeChildren(QSet<SceneRuleElement*> children) override;
    bool containsChild(SceneRuleElement* element) const override;
    void setVisible(bool visible) override;
    QVector3D getScale() const override;
    void setScale(QVector3D scale) override;

    Skeleton* getSkeleton() const { return skeleton; }
    void setSkeleton(Skeleton* skeleton);

    QSet<ModelingRule*> getRules() const { return rules; }
    void setRules(QSet<ModelingRule*> rules);
    void addRule(ModelingRule* rule);
    bool removeRule(ModelingRule* rule);
    bool containsRule(ModelingRule* rule) const;

    void addSubelement(SceneRuleElement* element);
    // The protein instance below the model with that id, or null. Models are never answers: their
    // ids are numbered apart from instance ids and may coincide with them.
    SceneRuleElement* getProteinInstance(int id) const;

    // The order in which the rules engine registers and applies the rules: each sibling rule, each
    // rule with a parent name and each rule attached to a skeleton vertex alone, then all other
    // rules with relations together (that batch is present even when empty), then, when there are
    // any, the rules none of these take (fill rules and others without relations) together.
    QList<QList<ModelingRule*>> getRuleBatches() const;
    QList<ModelingRule*> getOrderedRules() const;
    // Parent (and, unless parentsOnly, child) names of the rules, leaving out composite names with "+".
    QSet<QString> getElementNames(bool parentsOnly) const;

    void setStoredPosition(QString name, QVector3D position);
    void setStoredRotation(QString name, QQuaternion rotation);
    QMap<QString, QVector3D> getStoredPositions() const { return storedPositions; }
    QMap<QString, QQuaternion> getStoredRotations() const { return storedRotations; }
    // Poses the element as stored under its name; nothing for a name without a stored pose.
    void applyStoredTransform(SceneRuleElement* element);

    QString getFilePath() const { return filePath; }
    void setFilePath(QString path);

signals:
    void subelementAdded(SceneRuleElement* element);
    void subelementRemoved(SceneRuleElement* element);

private:
    // The rule-batch passes: each returns the rules it takes, in the order of rulesInOrder.
    QList<ModelingRule*> rulesInPass(int pass, const QList<ModelingRule*>& rulesInOrder,
                                     const QSet<ModelingRule*>& used) const;

    static int idCounter;

    Skeleton* skeleton = nullptr;
    int id;
    QSet<ModelingRule*> rules;
    QMap<QString, QVector3D> storedPositions;
    QMap<QString, QQuaternion> storedRotations;
    QString filePath;
};
