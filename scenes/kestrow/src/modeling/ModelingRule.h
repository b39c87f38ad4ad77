#pragma once

// A placement rule between a parent and a child element: its type, distance and positional
// samples, rotation settings, collision options, limits, the run-time counters the rules engine
// keeps in it, and its identity. The record holds no placement logic.
//   - construction, identity and fixed fields
//   - settings (plain getters and setters that emit nothing)
//   - relation and position lists
//   - run-time counters
//   - texts and element kinds

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <unordered_map>

class ModelingRuleRelation;

class ModelingRule : public QObject
{
    Q_OBJECT
public:
    enum RuleType : int {
        parentChildDistance = 0,
        siblings = 1,
        siblingsParent = 2,
        connection = 3,
        parentChildRelative = 4,
        fill = 5
    };

    ModelingRule(QString parentName, QString childName, int type);
    ~ModelingRule() override;

    // Construction, identity and fixed fields
    static void resetIdCounter();
    int getId() const { return Id; }
    int getType() const { return Type; }
    QString getParentName() const { return ParentName; }
    QString getChildName() const { return ChildName; }
    bool getReplaceOthers() const { return replaceOthers; }

    // Settings
    QString getGroupName() const { return GroupName; }
    void setGroupName(QString name) { GroupName = name; }
    QString getElementsSequence() const { return ElementsSequence; }
    void setElementsSequence(QString sequence) { ElementsSequence = sequence; }
    int getRelationsNumber() const { return RelationNumber; }
    void setRelationsNumber(int number) { RelationNumber = number; }
    bool getChooseRandom() const { return RelationChooseRandom; }
    void setChooseRandom(bool on) { RelationChooseRandom = on; }
    bool getExecuteAll() const { return RelationExecuteAll; }
    void setExecuteAll(bool on) { RelationExecuteAll = on; }
    int getDistanceDistribution() const { return DistanceDistribution; }
    void setDistanceDistribution(int distribution) { DistanceDistribution = distribution; }
    float getProbability() const { return Probability; }
    void setProbability(float probability) { Probability = probability; }
    int getMaxCount() const { return MaxCount; }
    void setMaxCount(int count) { MaxCount = count; }
    int getMaxErrors() const { return MaxErrors; }
    void setMaxErrors(int count) { MaxErrors = count; }
    float getApplyToPercentOfInstances() const { return ApplyToPercentOfInstances; }
    void setApplyToPercentOfInstances(float fraction) { ApplyToPercentOfInstances = fraction; }
    bool getCollisionDetection() const { return CollisionDetection; }
    void setCollisionDetection(bool on) { CollisionDetection = on; }
    bool getComputeWithSkeletonWeights() const { return ComputeWithSkeletonWeights; }
    void setComputeWithSkeletonWeights(bool on) { ComputeWithSkeletonWeights = on; }
    float getYawStd() const { return YawStd; }
    void setYawStd(float degrees) { YawStd = degrees; }
    float getPitchStd() const { return PitchStd; }
    void setPitchStd(float degrees) { PitchStd = degrees; }
    float getRollStd() const { return RollStd; }
    void setRollStd(float degrees) { RollStd = degrees; }
    float getCollisionCompensation() const { return CollisionCompensation; }
    void setCollisionCompensation(float factor) { CollisionCompensation = factor; }
    int getElementRotationType() const { return ElementRotationType; }
    void setElementRotationType(int type) { ElementRotationType = type; }
    int getNormalSide() const { return NormalSide; }
    void setNormalSide(int side) { NormalSide = side; }

    // Relation and position lists. The rule owns every record it was ever given: a record that
    // leaves a list stays alive as long as the rule, because the distance and positions editors
    // keep pointers to the records they made.
    QList<ModelingRuleRelation*> getRelations() const { return Relations; }
    void setRelations(QList<ModelingRuleRelation*> relations);
    QList<ModelingRuleRelation*> getPositions() const { return Positions; }
    void setPositions(QList<ModelingRuleRelation*> positions);
    void addRelation(ModelingRuleRelation* relation);
    void addPosition(ModelingRuleRelation* position);
    void removeRelation(ModelingRuleRelation* relation);
    void removePosition(ModelingRuleRelation* position);

    // Run-time counters
    int getErrorCount() const { return errorCount; }
    void addError() { ++errorCount; }
    void resetErrorCount() { errorCount = 0; }
    int getCreatedCount() const { return createdCount; }
    void addCreatedElement();
    void resetCreatedCount();
    int getSequenceIndex() const { return sequenceIndex; }
    void resetSequenceIndex() { sequenceIndex = 0; }

    // Texts and element kinds
    QString getName() const;
    QString getDescription() const;
    int getChildType() const;
    int getParentType() const;

signals:
    void relationsChanged();

private:
    static int idCounter;

    void adopt(ModelingRuleRelation* record);

    int Id;
    int Type;
    int RelationNumber = 1;
    bool RelationChooseRandom = false;
    bool RelationExecuteAll = true;
    int DistanceDistribution = 1;
    QString ParentName;
    QString ChildName;
    QString GroupName;
    QString ElementsSequence;
    float Probability = 1.0f;
    int MaxCount = 0;
    int MaxErrors = 50;
    float ApplyToPercentOfInstances = 1.0f;
    bool CollisionDetection = true;
    bool replaceOthers = false;
    bool ComputeWithSkeletonWeights = false;
    int errorCount = 0;
    int createdCount = 0;
    int sequenceIndex = 0;
    float YawStd = 0.0f;
    float PitchStd = 0.0f;
    float RollStd = 0.0f;
    float CollisionCompensation = 1.0f;
    int ElementRotationType = 0;
    int NormalSide = 0;
    QList<ModelingRuleRelation*> Relations;
    QList<ModelingRuleRelation*> Positions;
    std::unordered_map<ModelingRuleRelation*, std::unique_ptr<ModelingRuleRelation>> ownedRecords;
};
