// Rule and relation documents: written members, neutral values left out, Qt's conversion rules on
// reading, round trips of every member, rules files and the one-line rule text.
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/rules/RuleJsonReader.h"
#include "modeling/rules/RuleJsonWriter.h"

#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A document that is broken or not an object gives an empty object.
QJsonObject parseObject(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// relationsToJson takes pointers to relations that can be changed, so a local copy is written
// instead of the caller's const relation.
QJsonObject writtenRelation(const ModelingRuleRelation& relation)
{
    ModelingRuleRelation copy = relation;
    return relationsToJson({&copy}).at(0).toObject();
}

// Reads a one-element array and hands its only relation to the caller, who then owns it.
std::unique_ptr<ModelingRuleRelation> readRelation(const QJsonObject& object)
{
    const QList<ModelingRuleRelation*> relations = jsonToRelations(QJsonArray{object});
    return std::unique_ptr<ModelingRuleRelation>(relations.at(0));
}

// The set holds the one rule read, so begin() reaches it; the caller owns the rule.
std::unique_ptr<ModelingRule> readRule(const QJsonObject& object)
{
    const QSet<ModelingRule*> rules = jsonToRules(QJsonArray{object});
    return std::unique_ptr<ModelingRule>(*rules.begin());
}

// Neutral members are left out: the identity rotation and the zero translation and params. Reading
// them back restores identity, zero vectors, closest index -1 and probability 1.
TEST(RelationDocument, IdentityRelationHasExactlyFiveMembers)
{
    const QJsonObject written = writtenRelation(ModelingRuleRelation());
    EXPECT_EQ(written.keys(), QStringList({"ClosestIndex", "Distance", "PivotsDistance", "Probability",
                                           "StandardDeviation"}));
    const auto read = readRelation(written);
    EXPECT_TRUE(read->getRotation().isIdentity());
    EXPECT_EQ(read->getTranslation(), QVector4D());
    EXPECT_EQ(read->getParams(), QVector4D());
    EXPECT_EQ(read->getClosestIndex(), -1);
    EXPECT_FLOAT_EQ(read->getProbability(), 1.0f);
}

// Components of 0.000001 still count as neutral, so Translation is not written and reads back as
// zero.
TEST(RelationDocument, TinyTranslationIsLeftOut)
{
    ModelingRuleRelation relation;
    relation.setTranslation(QVector4D(0.000001f, 0.000001f, 0.000001f, 0.000001f));
    const QJsonObject written = writtenRelation(relation);
    EXPECT_FALSE(written.contains(QStringLiteral("Translation")));
    EXPECT_EQ(readRelation(written)->getTranslation(), QVector4D());
}

TEST(RelationDocument, FullRelationRoundTrips)
{
    ModelingRuleRelation relation(QQuaternion::fromAxisAndAngle(0, 1, 0, 33), 0.1f, 4);
    relation.setPivotsDistance(0.25f);
    relation.setProbability(0.3f);
    relation.setStandardDeviation(0.05f);
    relation.setTranslation(QVector4D(1, 2, 3, 4));
    relation.setParams(QVector4D(0.2f, 0.3f, 0, 17));
    relation.setNormalRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, 10));
    const QJsonObject written = writtenRelation(relation);
    // A float is written as its double value, so it reads back exactly.
    EXPECT_EQ(written.value(QStringLiteral("Distance")).toDouble(), double(0.1f));
    const auto read = readRelation(written);
    EXPECT_EQ(read->getRotation(), relation.getRotation());
    EXPECT_EQ(read->getDistance(), 0.1f);
    EXPECT_EQ(read->getClosestIndex(), 4);
    EXPECT_EQ(read->getPivotsDistance(), 0.25f);
    EXPECT_EQ(read->getProbability(), 0.3f);
    EXPECT_EQ(read->getStandardDeviation(), 0.05f);
    EXPECT_EQ(read->getTranslation(), QVector4D(1, 2, 3, 4));
    EXPECT_EQ(read->getParams(), QVector4D(0.2f, 0.3f, 0, 17));
    // The normal rotation is never stored.
    EXPECT_TRUE(read->getNormalRotation().isIdentity());
}

// Each array element gives one default relation, even the number 5 and null. The caller must
// delete all three.
TEST(RelationDocument, EmptyDocumentAndNonObjectsReadAsDefaults)
{
    const QList<ModelingRuleRelation*> read = jsonToRelations(QJsonArray{QJsonObject(), 5, QJsonValue()});
    ASSERT_EQ(read.size(), 3);
    for (ModelingRuleRelation* relation : read) {
        EXPECT_EQ(relation->getClosestIndex(), -1);
        EXPECT_EQ(relation->getDistance(), 0.0f);
        EXPECT_EQ(relation->getPivotsDistance(), 0.0f);
        EXPECT_EQ(relation->getProbability(), 1.0f);
        EXPECT_EQ(relation->getStandardDeviation(), 0.0f);
        EXPECT_TRUE(relation->getRotation().isIdentity());
        delete relation;
    }
}

// Missing components read as 0. {"S": 1} is therefore the identity quaternion, while an empty
// object gives the all-zero quaternion, which is not the identity.
TEST(VectorObjects, ComponentsAndMissingMembers)
{
    EXPECT_TRUE(jsonToQuaternion(parseObject(R"({"S": 1})")).isIdentity());
    EXPECT_EQ(jsonToQuaternion(QJsonObject()), QQuaternion(0, 0, 0, 0));
    const QQuaternion q(0.5f, 0.1f, 0.2f, 0.3f);
    const QJsonObject written = quaternionToJson(q);
    EXPECT_EQ(written.keys(), QStringList({"S", "X", "Y", "Z"}));
    EXPECT_EQ(jsonToQuaternion(written), q);
    EXPECT_EQ(vector3DToJson(QVector3D(1, 2, 3)).keys(), QStringList({"X", "Y", "Z"}));
    EXPECT_EQ(jsonToVector3D(vector3DToJson(QVector3D(1, 2, 3))), QVector3D(1, 2, 3));
    // Reading a three-member object as a 4D vector gives W = 0.
    EXPECT_EQ(jsonToVector4D(vector3DToJson(QVector3D(1, 2, 3))), QVector4D(1, 2, 3, 0));
    EXPECT_EQ(jsonToVector4D(vector4DToJson(QVector4D(1, 2, 3, 4))), QVector4D(1, 2, 3, 4));
    // Text "1" and true are no numbers and read as 0 by Qt's conversion; only Z keeps its value.
    EXPECT_EQ(jsonToVector3D(parseObject(R"({"X": "1", "Y": true, "Z": 2})")), QVector3D(0, 0, 2));
}

// An empty document gives the values of a freshly constructed rule: type 0, empty names, MaxCount
// 0 and MaxErrors 50.
TEST(RuleDocument, EmptyDocumentReadsAsConstructorValues)
{
    const auto rule = readRule(QJsonObject());
    const ModelingRule fresh(QString(), QString(), 0);
    EXPECT_EQ(rule->getType(), 0);
    EXPECT_TRUE(rule->getParentName().isEmpty());
    EXPECT_TRUE(rule->getChildName().isEmpty());
    EXPECT_EQ(rule->getMaxCount(), 0);
    EXPECT_EQ(rule->getMaxErrors(), 50);
    EXPECT_EQ(rule->getProbability(), fresh.getProbability());
    EXPECT_EQ(rule->getApplyToPercentOfInstances(), fresh.getApplyToPercentOfInstances());
    EXPECT_EQ(rule->getCollisionDetection(), fresh.getCollisionDetection());
    EXPECT_EQ(rule->getRelationsNumber(), fresh.getRelationsNumber());
    EXPECT_EQ(rule->getChooseRandom(), fresh.getChooseRandom());
    EXPECT_EQ(rule->getExecuteAll(), fresh.getExecuteAll());
    EXPECT_EQ(rule->getDistanceDistribution(), fresh.getDistanceDistribution());
    EXPECT_EQ(rule->getCollisionCompensation(), fresh.getCollisionCompensation());
    EXPECT_TRUE(rule->getRelations().isEmpty());
}

TEST(RuleDocument, FullRuleRoundTripsEveryReadMember)
{
    ModelingRule rule(QStringLiteral("membrane"), QStringLiteral("spike"), 4);
    rule.setProbability(0.7f);
    auto* relation = new ModelingRuleRelation(QQuaternion::fromAxisAndAngle(0, 0, 1, 20), 0.02f, 3);
    rule.addRelation(relation);
    auto* position = new ModelingRuleRelation();
    position->setParams(QVector4D(0.1f, 0.2f, 0, 5));
    rule.addPosition(position);
    rule.setElementRotationType(2);
    rule.setMaxCount(120);
    rule.setMaxErrors(7);
    rule.setApplyToPercentOfInstances(0.4f);
    rule.setCollisionDetection(false);
    rule.setNormalSide(-1);
    rule.setYawStd(10.0f);
    rule.setPitchStd(20.0f);
    rule.setRollStd(30.0f);
    rule.setGroupName(QStringLiteral("outer"));
    rule.setElementsSequence(QStringLiteral("AAB"));
    rule.setCollisionCompensation(0.8f);
    rule.setComputeWithSkeletonWeights(true);
    rule.setRelationsNumber(3);
    rule.setChooseRandom(true);
    rule.setExecuteAll(false);
    rule.setDistanceDistribution(2);

    // 25 members are written, Id and Name among them. Reading ignores both: the read rule gets a
    // new id, and its name is rebuilt as GroupName(ParentName)+(ChildName),
    // "outer(membrane)+(spike)".
    const QJsonArray array = rulesToJson({&rule});
    ASSERT_EQ(array.size(), 1);
    const QJsonObject written = array.at(0).toObject();
    EXPECT_EQ(written.size(), 25);
    EXPECT_EQ(written.value(QStringLiteral("Id")).toInt(), rule.getId());
    EXPECT_EQ(written.value(QStringLiteral("Name")).toString(), rule.getName());

    const auto read = readRule(written);
    EXPECT_NE(read->getId(), rule.getId());
    EXPECT_EQ(read->getName(), QStringLiteral("outer(membrane)+(spike)"));
    EXPECT_EQ(read->getParentName(), QStringLiteral("membrane"));
    EXPECT_EQ(read->getChildName(), QStringLiteral("spike"));
    EXPECT_EQ(read->getType(), 4);
    EXPECT_EQ(read->getProbability(), 0.7f);
    ASSERT_EQ(read->getRelations().size(), 1);
    EXPECT_EQ(read->getRelations()[0]->getClosestIndex(), 3);
    EXPECT_EQ(read->getRelations()[0]->getDistance(), 0.02f);
    EXPECT_EQ(read->getRelations()[0]->getRotation(), relation->getRotation());
    ASSERT_EQ(read->getPositions().size(), 1);
    EXPECT_EQ(read->getPositions()[0]->getParams(), QVector4D(0.1f, 0.2f, 0, 5));
    EXPECT_EQ(read->getElementRotationType(), 2);
    EXPECT_EQ(read->getMaxCount(), 120);
    EXPECT_EQ(read->getMaxErrors(), 7);
    EXPECT_EQ(read->getApplyToPercentOfInstances(), 0.4f);
    EXPECT_FALSE(read->getCollisionDetection());
    EXPECT_EQ(read->getNormalSide(), -1);
    EXPECT_EQ(read->getYawStd(), 10.0f);
    EXPECT_EQ(read->getPitchStd(), 20.0f);
    EXPECT_EQ(read->getRollStd(), 30.0f);
    EXPECT_EQ(read->getGroupName(), QStringLiteral("outer"));
    EXPECT_EQ(read->getElementsSequence(), QStringLiteral("AAB"));
    EXPECT_EQ(read->getCollisionCompensation(), 0.8f);
    EXPECT_TRUE(read->getComputeWithSkeletonWeights());
    EXPECT_EQ(read->getRelationsNumber(), 3);
    EXPECT_TRUE(read->getChooseRandom());
    EXPECT_FALSE(read->getExecuteAll());
    EXPECT_EQ(read->getDistanceDistribution(), 2);
}

// Values of the wrong type fall back to Qt's conversions rather than to the rule's defaults. A
// fractional or text Type reads 0, and text in MaxCount reads 0.
TEST(RuleDocument, WrongTypesReadByQtRules)
{
    const struct
    {
        const char* name;
        const char* document;
        int type;
        int maxCount;
        int maxErrors;
        bool collisionDetection;
        QString groupName;
    } cases[] = {
        {"fractional Type", R"({"Type": 2.5})", 0, 0, 50, true, QString()},
        {"string MaxCount", R"({"Type": 3, "MaxCount": "7"})", 3, 0, 50, true, QString()},
        {"null MaxErrors", R"({"MaxErrors": null})", 0, 0, 0, true, QString()},
        {"number as boolean", R"({"CollisionDetection": 1})", 0, 0, 50, false, QString()},
        {"number as text", R"({"GroupName": 5, "MaxCount": 9})", 0, 9, 50, true, QString()},
        {"string Type", R"({"Type": "1"})", 0, 0, 50, true, QString()},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto rule = readRule(parseObject(entry.document));
        EXPECT_EQ(rule->getType(), entry.type);
        EXPECT_EQ(rule->getMaxCount(), entry.maxCount);
        EXPECT_EQ(rule->getMaxErrors(), entry.maxErrors);
        EXPECT_EQ(rule->getCollisionDetection(), entry.collisionDetection);
        EXPECT_EQ(rule->getGroupName(), entry.groupName);
    }
}

// The null middle entry is skipped when writing, so two relations are written, the second with
// ClosestIndex 2. Positions is written as an array even when the rule has none.
TEST(RuleDocument, NullRelationEntriesAreSkipped)
{
    ModelingRule rule(QStringLiteral("a"), QStringLiteral("b"), 0);
    rule.setRelations({new ModelingRuleRelation(QQuaternion(), 0.1f, 1), nullptr,
                       new ModelingRuleRelation(QQuaternion(), 0.2f, 2)});
    const QJsonArray relations = rulesToJson({&rule}).at(0).toObject().value(QStringLiteral("Relations")).toArray();
    ASSERT_EQ(relations.size(), 2);
    EXPECT_EQ(relations.at(1).toObject().value(QStringLiteral("ClosestIndex")).toInt(), 2);
    EXPECT_TRUE(rulesToJson({&rule}).at(0).toObject().value(QStringLiteral("Positions")).isArray());
}

// The rule text is compact JSON with no line breaks and no space after colons. It parses to the
// same object as the rule's entry in rulesToJson.
TEST(RuleDocument, RuleTextIsOneCompactLine)
{
    ModelingRule rule(QStringLiteral("a"), QStringLiteral("b"), 0);
    rule.addRelation(new ModelingRuleRelation(QQuaternion::fromAxisAndAngle(0, 1, 0, 5), 0.1f, 1));
    const QString text = ruleToJsonText(&rule);
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QStringLiteral(": ")));
    EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object(), rulesToJson({&rule}).at(0).toObject());
}

// The rules file is written indented, so a line break followed by four spaces appears. Reading
// builds new rules, which the test deletes afterwards.
TEST(RulesFile, WrittenIndentedAndReadBack)
{
    const TemporaryFolder folder;
    const QString path = folder.path(QStringLiteral("rules.json"));
    ModelingRule first(QStringLiteral("a"), QStringLiteral("b"), 0);
    ModelingRule second(QStringLiteral("c"), QStringLiteral("d"), 1);
    saveRulesFile(path, {&first, &second});
    EXPECT_TRUE(folder.read(QStringLiteral("rules.json")).contains("\n    "));

    const QSet<ModelingRule*> read = loadRulesFile(path);
    QSet<QString> names;
    for (ModelingRule* rule : read)
        names.insert(rule->getName());
    EXPECT_EQ(names, QSet<QString>({"(a)+(b)", "(c)+(d)"}));
    qDeleteAll(read);
}

// A top-level object, truncated text and an empty file each read as no rules and give at least one
// message. A missing file gives exactly one message.
TEST(RulesFile, BrokenFilesReadAsNoRules)
{
    const TemporaryFolder folder;
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {{"object.json", R"({"Type": 1})"}, {"broken.json", "[{\"Type\": 1"}, {"empty.json", ""}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString path = folder.write(QString::fromLatin1(entry.name), entry.content);
        MessageCapture capture;
        EXPECT_TRUE(loadRulesFile(path).isEmpty());
        EXPECT_FALSE(capture.texts().isEmpty());
    }
    MessageCapture capture;
    EXPECT_TRUE(loadRulesFile(folder.path(QStringLiteral("missing.json"))).isEmpty());
    EXPECT_EQ(capture.texts().size(), 1);
}

} // namespace
