// Which rules differ from what the files hold: every change a rule's document shows counts, until
// an export writes it; a load never takes an edit for what the file holds.

#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "rules/UnsavedRuleEdits.h"

#include <QQuaternion>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// A rule as a model file brings one: a skeleton rule with one distance relation.
std::unique_ptr<ModelingRule> readRule(const QString& child = QStringLiteral("1HPV"))
{
    auto rule = std::make_unique<ModelingRule>(QString(), child, ModelingRule::parentChildDistance);
    rule->setGroupName(QStringLiteral("shell"));
    rule->setMaxCount(250);
    auto* relation = new ModelingRuleRelation();
    relation->setDistance(0.006f);
    rule->addRelation(relation);
    return rule;
}

struct RuleChange
{
    const char* name;
    std::function<void(ModelingRule&)> change;
};

void PrintTo(const RuleChange& row, std::ostream* out)
{
    *out << row.name;
}

// The ways the rule editor, its distance and angle tabs, the modeling form and typed lines change
// a rule, each through what it writes into the rule.
const RuleChange ruleChanges[] = {
    {"max_count", [](ModelingRule& rule) { rule.setMaxCount(123); }},
    {"max_errors", [](ModelingRule& rule) { rule.setMaxErrors(7); }},
    {"probability", [](ModelingRule& rule) { rule.setProbability(0.5f); }},
    {"group_name", [](ModelingRule& rule) { rule.setGroupName(QStringLiteral("capsid")); }},
    {"sequence", [](ModelingRule& rule) { rule.setElementsSequence(QStringLiteral("ACGT")); }},
    {"rotation_type", [](ModelingRule& rule) { rule.setElementRotationType(1); }},
    {"yaw", [](ModelingRule& rule) { rule.setYawStd(12.0f); }},
    {"collision_detection", [](ModelingRule& rule) { rule.setCollisionDetection(!rule.getCollisionDetection()); }},
    {"distance_of_a_relation", [](ModelingRule& rule) { rule.getRelations().first()->setDistance(0.007f); }},
    {"relation_added", [](ModelingRule& rule) { rule.addRelation(new ModelingRuleRelation()); }},
    {"relation_removed", [](ModelingRule& rule) { rule.removeRelation(rule.getRelations().first()); }},
    {"position_added",
     [](ModelingRule& rule) {
         auto* position = new ModelingRuleRelation();
         position->setRotation(QQuaternion::fromEulerAngles(0, 90, 0));
         rule.addPosition(position);
     }},
};

class RuleChangeTest : public ::testing::TestWithParam<RuleChange>
{
};

} // namespace

TEST_P(RuleChangeTest, CountsUntilAnExportWritesIt)
{
    const std::unique_ptr<ModelingRule> rule = readRule();
    const std::unique_ptr<ModelingRule> untouched = readRule(QStringLiteral("3AL1"));
    UnsavedRuleEdits edits;
    edits.noteRead(rule.get());
    edits.noteRead(untouched.get());
    const QSet<ModelingRule*> both{rule.get(), untouched.get()};
    ASSERT_EQ(QList<ModelingRule*>(), edits.changedAmong(both)) << "rules as read are what the files hold";

    GetParam().change(*rule);
    EXPECT_EQ(QList<ModelingRule*>{rule.get()}, edits.changedAmong(both));

    // A load that brings the edited rule back (the library keeps one rule per name) does not make
    // the edit what the file holds.
    edits.noteRead(rule.get());
    EXPECT_EQ(QList<ModelingRule*>{rule.get()}, edits.changedAmong(both));

    edits.noteWritten({rule.get()}, true);
    EXPECT_EQ(QList<ModelingRule*>(), edits.changedAmong(both));
}

INSTANTIATE_TEST_SUITE_P(Changes, RuleChangeTest, ::testing::ValuesIn(ruleChanges),
                         [](const ::testing::TestParamInfo<RuleChange>& info) { return std::string(info.param.name); });

// A rule made in the scene is in no file until it is exported; a rule changed and changed back is
// what the file holds again.
TEST(UnsavedRuleEditsTest, NewRulesCountAndARuleChangedBackDoesNot)
{
    const std::unique_ptr<ModelingRule> read = readRule();
    const std::unique_ptr<ModelingRule> made = readRule(QStringLiteral("3AL1"));
    UnsavedRuleEdits edits;
    edits.noteRead(read.get());
    EXPECT_EQ(QList<ModelingRule*>{made.get()}, edits.changedAmong({read.get(), made.get()}));

    read->setMaxCount(1);
    read->setMaxCount(250);
    EXPECT_EQ(QList<ModelingRule*>(), edits.changedAmong({read.get()}));

    edits.noteWritten({made.get()}, true);
    EXPECT_EQ(QList<ModelingRule*>(), edits.changedAmong({read.get(), made.get()}));
}

// A removed rule stays in the files until a complete export; one that was never written leaves
// nothing behind; clearing the scene forgets everything, and the rules read after it are as read.
TEST(UnsavedRuleEditsTest, RemovalsCountUntilACompleteExportAndAClearForgetsAll)
{
    const std::unique_ptr<ModelingRule> read = readRule();
    const std::unique_ptr<ModelingRule> made = readRule(QStringLiteral("3AL1"));
    UnsavedRuleEdits edits;
    edits.noteRead(read.get());
    edits.noteRemoved(made.get());
    EXPECT_EQ(QStringList(), edits.removedNames()) << "a rule no file holds leaves nothing to keep";
    edits.noteRemoved(read.get());
    edits.noteRemoved(read.get());
    EXPECT_EQ(QStringList{read->getName()}, edits.removedNames());

    edits.noteWritten({}, false);
    EXPECT_EQ(QStringList{read->getName()}, edits.removedNames()) << "an export that failed in part";
    edits.noteWritten({}, true);
    EXPECT_EQ(QStringList(), edits.removedNames());

    edits.noteRemoved(read.get());
    read->setMaxCount(1);
    edits.forgetAll();
    EXPECT_EQ(QStringList(), edits.removedNames());
    edits.noteRead(read.get());
    EXPECT_EQ(QList<ModelingRule*>(), edits.changedAmong({read.get()}));
}

// A rule that was destroyed is forgotten: a new rule made at its address counts as new, even when
// its document is the same.
TEST(UnsavedRuleEditsTest, ADestroyedRuleIsNotTakenForANewOne)
{
    UnsavedRuleEdits edits;
    std::unique_ptr<ModelingRule> gone = readRule();
    const ModelingRule* address = gone.get();
    edits.noteRead(gone.get());
    edits.noteRemoved(gone.get());
    gone.reset();
    EXPECT_EQ(QStringList(), edits.removedNames());

    // The allocator may hand out the same address again; where it does, the rule is still new.
    std::unique_ptr<ModelingRule> fresh = readRule();
    SCOPED_TRACE(fresh.get() == address ? "same address" : "other address");
    EXPECT_EQ(QList<ModelingRule*>{fresh.get()}, edits.changedAmong({fresh.get()}));
}
