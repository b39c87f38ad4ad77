// The rule record: constructor defaults, the id counter, display texts, element kinds and how often
// relationsChanged is emitted.
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The rule is built with parentChildDistance yet getType is compared with 0, so the test also pins
// that constant to 0; parent() being null shows a rule made this way has no owning object.
TEST(ModelingRuleTest, ConstructorGivesTheDocumentedDefaults)
{
    const ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), ModelingRule::parentChildDistance);
    EXPECT_EQ(rule.getType(), 0);
    EXPECT_EQ(rule.getParentName(), QStringLiteral("P"));
    EXPECT_EQ(rule.getChildName(), QStringLiteral("C"));
    EXPECT_EQ(rule.getRelationsNumber(), 1);
    EXPECT_FALSE(rule.getChooseRandom());
    EXPECT_TRUE(rule.getExecuteAll());
    EXPECT_EQ(rule.getDistanceDistribution(), 1);
    EXPECT_TRUE(rule.getGroupName().isEmpty());
    EXPECT_TRUE(rule.getElementsSequence().isEmpty());
    EXPECT_EQ(rule.getProbability(), 1.0f);
    EXPECT_EQ(rule.getMaxCount(), 0);
    EXPECT_EQ(rule.getMaxErrors(), 50);
    EXPECT_EQ(rule.getApplyToPercentOfInstances(), 1.0f);
    EXPECT_TRUE(rule.getCollisionDetection());
    EXPECT_FALSE(rule.getReplaceOthers());
    EXPECT_FALSE(rule.getComputeWithSkeletonWeights());
    EXPECT_EQ(rule.getErrorCount(), 0);
    EXPECT_EQ(rule.getCreatedCount(), 0);
    EXPECT_EQ(rule.getSequenceIndex(), 0);
    EXPECT_EQ(rule.getYawStd(), 0.0f);
    EXPECT_EQ(rule.getPitchStd(), 0.0f);
    EXPECT_EQ(rule.getRollStd(), 0.0f);
    EXPECT_EQ(rule.getCollisionCompensation(), 1.0f);
    EXPECT_EQ(rule.getElementRotationType(), 0);
    EXPECT_EQ(rule.getNormalSide(), 0);
    EXPECT_TRUE(rule.getRelations().isEmpty());
    EXPECT_TRUE(rule.getPositions().isEmpty());
    EXPECT_EQ(rule.parent(), nullptr);
}

// The id counter is shared by all rules and earlier tests in the run have already taken ids, so
// the first pair checks only the step of one; after resetIdCounter the absolute values 0 and 1 can
// be checked.
TEST(ModelingRuleTest, IdsAreConsecutiveAndRestartAtZeroAfterAReset)
{
    const ModelingRule first(QStringLiteral("P"), QStringLiteral("C"), 0);
    const ModelingRule second(QStringLiteral("P"), QStringLiteral("C"), 1);
    EXPECT_EQ(second.getId(), first.getId() + 1);

    // The reset changes the counter for every rule created later in this process, not only for
    // this test.
    ModelingRule::resetIdCounter();
    const ModelingRule afterReset(QStringLiteral("P"), QStringLiteral("C"), 0);
    const ModelingRule next(QStringLiteral("P"), QStringLiteral("C"), 0);
    EXPECT_EQ(afterReset.getId(), 0);
    EXPECT_EQ(next.getId(), 1);
}

// One row of the name table: group, parent and child names, how many relations to add and how many
// created elements to count, and the name and description expected from them.
struct TextCase {
    const char* label;
    QString group;
    QString parent;
    QString child;
    int relations;
    int created;
    QString name;
    QString description;
};

// With group G, parent P, child C, 2 relations and 10 created elements, the name is "G(P)+(C)" and
// the description "[G] G(P)+(C) [2] => 10 items"; an empty group drops the bracket part but leaves
// the blank before the name.
TEST(ModelingRuleTest, DisplayNameAndDescription)
{
    const std::vector<TextCase> cases = {
        {"grouped", "G", "P", "C", 2, 10, "G(P)+(C)", "[G] G(P)+(C) [2] => 10 items"},
        {"no group keeps the leading blank", "", "P", "C", 2, 10, "(P)+(C)", " (P)+(C) [2] => 10 items"},
        {"nothing yet", "", "1ABC", "0001.model.json", 0, 0, "(1ABC)+(0001.model.json)",
         " (1ABC)+(0001.model.json) [0] => 0 items"},
        // Names are filled in once: markers inside them stay as typed.
        {"names holding markers", "%3", "%4", "%1", 1, 7, "%3(%4)+(%1)", "[%3] %3(%4)+(%1) [1] => 7 items"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        ModelingRule rule(c.parent, c.child, 0);
        rule.setGroupName(c.group);
        // The bracketed number in the description is the count of relations added here; the rule
        // takes ownership of each new record.
        for (int i = 0; i < c.relations; ++i)
            rule.addRelation(new ModelingRuleRelation());
        // The "=> n items" part follows the created count, one step for each addCreatedElement
        // call.
        for (int i = 0; i < c.created; ++i)
            rule.addCreatedElement();
        EXPECT_EQ(rule.getName(), c.name);
        EXPECT_EQ(rule.getDescription(), c.description);
    }
}

// In these cases a name containing '+' or the lowercase ".json" gets kind 2 and any other name,
// the empty one included, gets kind 1; "model.JSON" shows the match is case-sensitive, and parent
// and child follow the same rule.
TEST(ModelingRuleTest, ElementKindFollowsTheNameCaseSensitively)
{
    const struct {
        QString name;
        int kind;
    } cases[] = {{"a+b", 2}, {"0001.model.json", 2}, {"1ABC", 1}, {"model.JSON", 1}, {"", 1}, {"+", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ModelingRule(QStringLiteral("P"), c.name, 0).getChildType(), c.kind);
        EXPECT_EQ(ModelingRule(c.name, QStringLiteral("C"), 0).getParentType(), c.kind);
    }
}

// addCreatedElement advances both the created count and the sequence index, but each has its own
// reset: resetCreatedCount leaves the index at 2 until resetSequenceIndex is called.
TEST(ModelingRuleTest, CountersAdvanceAndReset)
{
    ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
    rule.addCreatedElement();
    rule.addCreatedElement();
    rule.addError();
    EXPECT_EQ(rule.getCreatedCount(), 2);
    EXPECT_EQ(rule.getSequenceIndex(), 2);
    EXPECT_EQ(rule.getErrorCount(), 1);
    rule.resetCreatedCount();
    EXPECT_EQ(rule.getCreatedCount(), 0);
    EXPECT_EQ(rule.getSequenceIndex(), 2);
    rule.resetSequenceIndex();
    rule.resetErrorCount();
    EXPECT_EQ(rule.getSequenceIndex(), 0);
    EXPECT_EQ(rule.getErrorCount(), 0);
}

// One signal case: the operation receives the rule, the record already held in both lists and a
// record held in neither, and emissions is how many times relationsChanged must fire.
struct SignalCase {
    const char* label;
    std::function<void(ModelingRule&, ModelingRuleRelation*, ModelingRuleRelation*)> operation;
    int emissions;
};

// Each operation runs on a rule whose Relations and Positions both hold `held` (twice in Relations);
// `other` is in neither list. The rule owns the records it is given.
TEST(ModelingRuleTest, RelationsChangedIsEmittedOnlyWhereDocumented)
{
    using Relation = ModelingRuleRelation;
    // Replacing either list and adding a position emit nothing, while adding a relation, removing
    // a held record from either list, counting a created element and resetting that count each
    // emit once; errors and settings never emit.
    const std::vector<SignalCase> cases = {
        {"add relation", [](ModelingRule& r, Relation*, Relation* other) { r.addRelation(other); }, 1},
        {"add position", [](ModelingRule& r, Relation*, Relation* other) { r.addPosition(other); }, 0},
        {"remove absent relation", [](ModelingRule& r, Relation*, Relation* other) { r.removeRelation(other); }, 0},
        {"remove held relation", [](ModelingRule& r, Relation* held, Relation*) { r.removeRelation(held); }, 1},
        {"remove absent position", [](ModelingRule& r, Relation*, Relation* other) { r.removePosition(other); }, 0},
        {"remove held position", [](ModelingRule& r, Relation* held, Relation*) { r.removePosition(held); }, 1},
        {"replace relations", [](ModelingRule& r, Relation*, Relation* other) { r.setRelations({other}); }, 0},
        {"replace positions", [](ModelingRule& r, Relation*, Relation* other) { r.setPositions({other}); }, 0},
        {"created element", [](ModelingRule& r, Relation*, Relation*) { r.addCreatedElement(); }, 1},
        {"reset created count", [](ModelingRule& r, Relation*, Relation*) { r.resetCreatedCount(); }, 1},
        {"reset sequence index", [](ModelingRule& r, Relation*, Relation*) { r.resetSequenceIndex(); }, 0},
        {"error and its reset",
         [](ModelingRule& r, Relation*, Relation*) {
             r.addError();
             r.resetErrorCount();
         },
         0},
        {"settings",
         [](ModelingRule& r, Relation*, Relation*) {
             r.setGroupName(QStringLiteral("G"));
             r.setMaxCount(4);
             r.setNormalSide(1);
         },
         0},
    };
    // Each case gets a fresh rule and spy, so counts from one case never leak into the next.
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.label);
        // other stays owned by the test unless the operation puts it into one of the rule's lists.
        auto other = std::make_unique<ModelingRuleRelation>();
        ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
        auto* held = new ModelingRuleRelation();
        // held is given twice in Relations and once in Positions; the rule frees it once when it
        // is destroyed.
        rule.setRelations({held, held});
        rule.setPositions({held});
        // The spy is attached after the lists are filled, so only the operation's own emissions
        // are counted.
        QSignalSpy spy(&rule, &ModelingRule::relationsChanged);
        c.operation(rule, held, other.get());
        EXPECT_EQ(spy.count(), c.emissions);
        // Once other sits in either list the rule owns it, so the unique_ptr gives it up and the
        // record is not freed twice.
        if (rule.getRelations().contains(other.get()) || rule.getPositions().contains(other.get()))
            other.release();
    }
}

// Removing a record given twice takes out both copies and keeps the order of the rest; the record
// itself is not freed, so its distance of 3 can still be read.
TEST(ModelingRuleTest, RemovalTakesEveryCopyOutAndLeavesTheRecord)
{
    auto* held = new ModelingRuleRelation();
    auto* kept = new ModelingRuleRelation();
    held->setDistance(3.0f);
    ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
    rule.setRelations({held, kept, held});
    rule.removeRelation(held);
    EXPECT_EQ(rule.getRelations(), QList<ModelingRuleRelation*>{kept});
    EXPECT_EQ(held->getDistance(), 3.0f);
}

// The editors keep pointers to the records they made: a record replaced or removed from the lists
// stays readable while its rule lives, and a record given several times, in both lists, is freed
// once with the rule.
TEST(ModelingRuleTest, RecordsLiveAsLongAsTheirRule)
{
    // first is given four times and second twice across both lists, then both lists are emptied;
    // both records must still be readable afterwards.
    auto rule = std::make_unique<ModelingRule>(QStringLiteral("P"), QStringLiteral("C"), 0);
    auto* first = new ModelingRuleRelation(QQuaternion(), 0.1f, 1);
    auto* second = new ModelingRuleRelation(QQuaternion(), 0.2f, 2);
    rule->addRelation(first);
    rule->addPosition(first);
    rule->setRelations({first, second, first});
    rule->setPositions({second});
    rule->setRelations({});
    rule->removePosition(second);
    EXPECT_TRUE(rule->getRelations().isEmpty());
    EXPECT_TRUE(rule->getPositions().isEmpty());
    EXPECT_EQ(first->getDistance(), 0.1f);
    EXPECT_EQ(second->getClosestIndex(), 2);
    // A null entry is accepted and handed back in place, in order, beside a real record.
    rule->setPositions({nullptr, second});
    EXPECT_EQ(rule->getPositions(), (QList<ModelingRuleRelation*>{nullptr, second}));
    // Destroying the rule here must free first and second once each, however many times they were
    // given.
    rule.reset();
}

// The getters return copies: clearing one or appending to another leaves the rule's own lists as
// they were.
TEST(ModelingRuleTest, ListsAreHandedOutAsCopies)
{
    auto* relation = new ModelingRuleRelation();
    ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
    rule.addRelation(relation);
    QList<ModelingRuleRelation*> copy = rule.getRelations();
    copy.clear();
    QList<ModelingRuleRelation*> positions = rule.getPositions();
    positions.append(relation);
    EXPECT_EQ(rule.getRelations().size(), 1);
    EXPECT_TRUE(rule.getPositions().isEmpty());
}

} // namespace
