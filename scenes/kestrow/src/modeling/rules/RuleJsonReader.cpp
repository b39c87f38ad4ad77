/*
 * Turns parsed JSON into rules, relations, and Qt vectors and quaternions. jsonToRules builds one
 * rule per array element through jsonToRule, which builds the rule's relations and positions
 * through jsonToRelations. The converters do no checking of their own: missing members read as 0,
 * false or empty, and numbers are narrowed to float. That is why loadRulesFile runs
 * JsonDocumentCheck::ruleProblem on the whole array before converting anything. Every rule and
 * relation is allocated with new and handed to the caller inside the returned containers.
 */
#include "modeling/rules/RuleJsonReader.h"

#include "core/InputFile.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/rules/JsonDocumentCheck.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>

namespace {

float numberOf(const QJsonValue& value)
{
    return float(value.toDouble());
}

ModelingRuleRelation* jsonToRelation(const QJsonObject& object)
{
    // Only the members present are set; the rest keep the defaults of a new relation.
    auto* relation = new ModelingRuleRelation();
    if (object.contains(QLatin1String("Rotation")))
        relation->setRotation(jsonToQuaternion(object.value(QLatin1String("Rotation")).toObject()));
    if (object.contains(QLatin1String("Translation")))
        relation->setTranslation(jsonToVector4D(object.value(QLatin1String("Translation")).toObject()));
    if (object.contains(QLatin1String("Params")))
        relation->setParams(jsonToVector4D(object.value(QLatin1String("Params")).toObject()));
    if (object.contains(QLatin1String("Distance")))
        relation->setDistance(numberOf(object.value(QLatin1String("Distance"))));
    if (object.contains(QLatin1String("StandardDeviation")))
        relation->setStandardDeviation(numberOf(object.value(QLatin1String("StandardDeviation"))));
    if (object.contains(QLatin1String("Probability")))
        relation->setProbability(numberOf(object.value(QLatin1String("Probability"))));
    if (object.contains(QLatin1String("ClosestIndex")))
        relation->setClosestIndex(object.value(QLatin1String("ClosestIndex")).toInt());
    if (object.contains(QLatin1String("PivotsDistance")))
        relation->setPivotsDistance(numberOf(object.value(QLatin1String("PivotsDistance"))));
    return relation;
}

// Calls apply with the member's value when the object holds it.
template <typename Apply>
void ifPresent(const QJsonObject& object, const char* key, Apply apply)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // value() is undefined only for a missing key; a member that holds null counts as present, and
    // its setter gets 0, false or empty.
    if (!value.isUndefined())
        apply(value);
}

ModelingRule* jsonToRule(const QJsonObject& object)
{
    // Parent, child and type are always passed; a rule without them gets empty names and type 0.
    auto* rule = new ModelingRule(object.value(QLatin1String("ParentName")).toString(),
                                  object.value(QLatin1String("ChildName")).toString(),
                                  object.value(QLatin1String("Type")).toInt());
    ifPresent(object, "MaxCount", [rule](const QJsonValue& v) { rule->setMaxCount(v.toInt()); });
    ifPresent(object, "MaxErrors", [rule](const QJsonValue& v) { rule->setMaxErrors(v.toInt()); });
    ifPresent(object, "ApplyToPercentOfInstances",
              [rule](const QJsonValue& v) { rule->setApplyToPercentOfInstances(numberOf(v)); });
    ifPresent(object, "CollisionDetection", [rule](const QJsonValue& v) { rule->setCollisionDetection(v.toBool()); });
    ifPresent(object, "Probability", [rule](const QJsonValue& v) { rule->setProbability(numberOf(v)); });
    // Relations and positions share one converter and one record type.
    ifPresent(object, "Relations", [rule](const QJsonValue& v) { rule->setRelations(jsonToRelations(v.toArray())); });
    ifPresent(object, "Positions", [rule](const QJsonValue& v) { rule->setPositions(jsonToRelations(v.toArray())); });
    ifPresent(object, "ElementRotationType", [rule](const QJsonValue& v) { rule->setElementRotationType(v.toInt()); });
    ifPresent(object, "NormalSide", [rule](const QJsonValue& v) { rule->setNormalSide(v.toInt()); });
    ifPresent(object, "YawStd", [rule](const QJsonValue& v) { rule->setYawStd(numberOf(v)); });
    ifPresent(object, "PitchStd", [rule](const QJsonValue& v) { rule->setPitchStd(numberOf(v)); });
    ifPresent(object, "RollStd", [rule](const QJsonValue& v) { rule->setRollStd(numberOf(v)); });
    ifPresent(object, "GroupName", [rule](const QJsonValue& v) { rule->setGroupName(v.toString()); });
    ifPresent(object, "ElementsSequence", [rule](const QJsonValue& v) { rule->setElementsSequence(v.toString()); });
    ifPresent(object, "CollisionCompensation",
              [rule](const QJsonValue& v) { rule->setCollisionCompensation(numberOf(v)); });
    ifPresent(object, "ComputeWithSkeletonWeights",
              [rule](const QJsonValue& v) { rule->setComputeWithSkeletonWeights(v.toBool()); });
    // These three keys are the documents' own names; they differ from the setter names and must
    // stay as they are to read the same documents.
    ifPresent(object, "RelationNumber", [rule](const QJsonValue& v) { rule->setRelationsNumber(v.toInt()); });
    ifPresent(object, "RelationChooseRandom", [rule](const QJsonValue& v) { rule->setChooseRandom(v.toBool()); });
    ifPresent(object, "RelationExecuteAll", [rule](const QJsonValue& v) { rule->setExecuteAll(v.toBool()); });
    ifPresent(object, "DistanceDistribution", [rule](const QJsonValue& v) { rule->setDistanceDistribution(v.toInt()); });
    return rule;
}

} // namespace

QQuaternion jsonToQuaternion(QJsonObject object)
{
    // The arguments go in the order scalar, X, Y, Z, as QQuaternion's constructor takes them. An
    // empty object gives the zero quaternion (0, 0, 0, 0), not the identity.
    return QQuaternion(numberOf(object.value(QLatin1String("S"))), numberOf(object.value(QLatin1String("X"))),
                       numberOf(object.value(QLatin1String("Y"))), numberOf(object.value(QLatin1String("Z"))));
}

QVector3D jsonToVector3D(QJsonObject object)
{
    return QVector3D(numberOf(object.value(QLatin1String("X"))), numberOf(object.value(QLatin1String("Y"))),
                     numberOf(object.value(QLatin1String("Z"))));
}

QVector4D jsonToVector4D(QJsonObject object)
{
    // W is 0 when absent, which is how a translation written as a 3D vector reads back.
    return QVector4D(numberOf(object.value(QLatin1String("X"))), numberOf(object.value(QLatin1String("Y"))),
                     numberOf(object.value(QLatin1String("Z"))), numberOf(object.value(QLatin1String("W"))));
}

QList<ModelingRuleRelation*> jsonToRelations(QJsonArray array)
{
    QList<ModelingRuleRelation*> relations;
    // qAsConst keeps the range-for from detaching the array; an element that is not an object
    // becomes a relation with all defaults.
    for (const QJsonValue& element : qAsConst(array))
        relations.append(jsonToRelation(element.toObject()));
    return relations;
}

QSet<ModelingRule*> jsonToRules(QJsonArray array)
{
    QSet<ModelingRule*> rules;
    // Each rule is a new pointer, so no rule is dropped as a duplicate, but the array order is not
    // kept.
    for (const QJsonValue& element : qAsConst(array))
        rules.insert(jsonToRule(element.toObject()));
    return rules;
}

QSet<ModelingRule*> loadRulesFile(QString path)
{
    QByteArray bytes;
    QString problem;
    // A file that cannot be read gives an empty set, as does invalid JSON or any rule problem.
    if (!InputFile::read(path, InputFile::maxDocumentBytes, bytes, problem)) {
        qWarning().noquote() << QStringLiteral("Cannot read the rules file %1: %2").arg(path, problem);
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << QStringLiteral("%1: not valid JSON at offset %2: %3")
                                    .arg(path).arg(error.offset).arg(error.errorString());
        return {};
    }
    // There is no early return here. array() of a document that is not an array is empty, so the
    // check and the reading below find nothing, and the result is empty.
    if (!document.isArray())
        qWarning().noquote() << QStringLiteral("%1: a rules file holds an array of rules; nothing read").arg(path);
    // The check runs before any rule is allocated, so a refused file creates nothing.
    problem = JsonDocumentCheck::ruleProblem(document.array());
    if (!problem.isEmpty()) {
        qWarning().noquote() << QStringLiteral("%1: %2; the document is not read").arg(path, problem);
        return {};
    }
    return jsonToRules(document.array());
}
