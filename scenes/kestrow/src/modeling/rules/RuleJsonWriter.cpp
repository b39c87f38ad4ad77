/*
 * Turns modeling rules and their relation records into JSON objects, arrays and text. ruleToJson
 * builds one rule's document and calls relationsToJson for both its Relations and Positions lists;
 * relationsToJson calls relationToJson for each record. Vector and rotation values go through the
 * three component writers. rulesToJson gathers a whole set of rules, and ruleToJsonText and
 * saveRulesFile turn the result into compact or indented text.
 */
#include "modeling/rules/RuleJsonWriter.h"

#include "core/FileSaver.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

// Components within 0.00001 of zero count as zero, so rounding noise does not write a member.
bool isNearlyNull(QVector4D vector)
{
    // All four components must be near zero. A single component beyond 0.00001 is enough for the
    // caller to write the member.
    return qFuzzyIsNull(vector.x()) && qFuzzyIsNull(vector.y()) && qFuzzyIsNull(vector.z()) && qFuzzyIsNull(vector.w());
}

// Rotation, Translation and Params are left out when neutral, and the reader then keeps the
// record's constructor value for them. The five scalars below are written every time, even when
// zero.
QJsonObject relationToJson(const ModelingRuleRelation* relation)
{
    QJsonObject object;
    // isIdentity is an exact test, unlike the fuzzy test used for the two vectors.
    if (!relation->getRotation().isIdentity())
        object.insert(QStringLiteral("Rotation"), quaternionToJson(relation->getRotation()));
    if (!isNearlyNull(relation->getTranslation()))
        object.insert(QStringLiteral("Translation"), vector4DToJson(relation->getTranslation()));
    if (!isNearlyNull(relation->getParams()))
        object.insert(QStringLiteral("Params"), vector4DToJson(relation->getParams()));
    object.insert(QStringLiteral("Distance"), double(relation->getDistance()));
    object.insert(QStringLiteral("StandardDeviation"), double(relation->getStandardDeviation()));
    object.insert(QStringLiteral("Probability"), double(relation->getProbability()));
    object.insert(QStringLiteral("ClosestIndex"), relation->getClosestIndex());
    object.insert(QStringLiteral("PivotsDistance"), double(relation->getPivotsDistance()));
    return object;
}

// Every member is written on every call, empty texts and zero numbers included. The key strings
// are the file format, so renaming one changes what existing files mean.
QJsonObject ruleToJson(const ModelingRule* rule)
{
    QJsonObject object;
    object.insert(QStringLiteral("Id"), rule->getId());
    object.insert(QStringLiteral("Name"), rule->getName());
    object.insert(QStringLiteral("ParentName"), rule->getParentName());
    object.insert(QStringLiteral("ChildName"), rule->getChildName());
    object.insert(QStringLiteral("Probability"), double(rule->getProbability()));
    // Relations and Positions share the relation writer, so null entries drop out of both lists.
    object.insert(QStringLiteral("Relations"), relationsToJson(rule->getRelations()));
    object.insert(QStringLiteral("Positions"), relationsToJson(rule->getPositions()));
    object.insert(QStringLiteral("ElementRotationType"), rule->getElementRotationType());
    object.insert(QStringLiteral("MaxCount"), rule->getMaxCount());
    object.insert(QStringLiteral("MaxErrors"), rule->getMaxErrors());
    object.insert(QStringLiteral("ApplyToPercentOfInstances"), double(rule->getApplyToPercentOfInstances()));
    object.insert(QStringLiteral("CollisionDetection"), rule->getCollisionDetection());
    object.insert(QStringLiteral("NormalSide"), rule->getNormalSide());
    object.insert(QStringLiteral("YawStd"), double(rule->getYawStd()));
    object.insert(QStringLiteral("PitchStd"), double(rule->getPitchStd()));
    object.insert(QStringLiteral("RollStd"), double(rule->getRollStd()));
    object.insert(QStringLiteral("GroupName"), rule->getGroupName());
    object.insert(QStringLiteral("Type"), rule->getType());
    object.insert(QStringLiteral("ElementsSequence"), rule->getElementsSequence());
    object.insert(QStringLiteral("CollisionCompensation"), double(rule->getCollisionCompensation()));
    object.insert(QStringLiteral("ComputeWithSkeletonWeights"), rule->getComputeWithSkeletonWeights());
    object.insert(QStringLiteral("RelationNumber"), rule->getRelationsNumber());
    object.insert(QStringLiteral("RelationChooseRandom"), rule->getChooseRandom());
    object.insert(QStringLiteral("RelationExecuteAll"), rule->getExecuteAll());
    object.insert(QStringLiteral("DistanceDistribution"), rule->getDistanceDistribution());
    return object;
}

} // namespace

// The scalar part goes under the key S, beside the X, Y and Z of the vector part.
QJsonObject quaternionToJson(QQuaternion rotation)
{
    return QJsonObject{{QStringLiteral("X"), double(rotation.x())},
                       {QStringLiteral("Y"), double(rotation.y())},
                       {QStringLiteral("Z"), double(rotation.z())},
                       {QStringLiteral("S"), double(rotation.scalar())}};
}

QJsonObject vector3DToJson(QVector3D vector)
{
    return QJsonObject{{QStringLiteral("X"), double(vector.x())},
                       {QStringLiteral("Y"), double(vector.y())},
                       {QStringLiteral("Z"), double(vector.z())}};
}

QJsonObject vector4DToJson(QVector4D vector)
{
    return QJsonObject{{QStringLiteral("X"), double(vector.x())},
                       {QStringLiteral("Y"), double(vector.y())},
                       {QStringLiteral("Z"), double(vector.z())},
                       {QStringLiteral("W"), double(vector.w())}};
}

// Null entries are skipped rather than written as null, so the array can be shorter than the list
// and later records move up one index each.
QJsonArray relationsToJson(QList<ModelingRuleRelation*> relations)
{
    QJsonArray array;
    for (const ModelingRuleRelation* relation : qAsConst(relations)) {
        if (relation)
            array.append(relationToJson(relation));
    }
    return array;
}

// QSet has no fixed iteration order, so two saves of the same set may list the rules in different
// orders.
QJsonArray rulesToJson(QSet<ModelingRule*> rules)
{
    QJsonArray array;
    for (const ModelingRule* rule : qAsConst(rules))
        array.append(ruleToJson(rule));
    return array;
}

// rule goes straight to ruleToJson, which dereferences it, so it must not be null.
QString ruleToJsonText(ModelingRule* rule)
{
    return QString::fromUtf8(QJsonDocument(ruleToJson(rule)).toJson(QJsonDocument::Compact));
}

// The whole array is serialized in memory first and handed to FileSaver in one call, together with
// the description used for its log message.
void saveRulesFile(QString path, QSet<ModelingRule*> rules)
{
    FileSaver::save(path, QStringLiteral("the rules"), QJsonDocument(rulesToJson(rules)).toJson(QJsonDocument::Indented));
}
