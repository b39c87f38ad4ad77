// Re-applying rules: groups are applied together, hidden models are left alone, the selected rule
// replaces what it placed, and sibling rules start from the selection when there is one.
#include "RulesEngineGLFixture.h"

#include "modeling/skeletons/PointSkeleton.h"

namespace {

int countNamed(const QSet<SceneRuleElement*>& elements, const QString& name)
{
    int count = 0;
    for (SceneRuleElement* element : elements)
        count += element->getName() == name ? 1 : 0;
    return count;
}

} // namespace

TEST_F(RulesEngineGLTest, ReapplyingARuleAppliesItsGroupToEveryVisibleModelHoldingIt)
{
    ModelingRule* ruleA = makeRule(QString(), QStringLiteral("A"), 0);
    addRelation(ruleA, 0.03f);
    ruleA->setMaxCount(3);
    ruleA->setGroupName(QStringLiteral("G"));
    ModelingRule* ruleB = makeRule(QString(), QStringLiteral("B"), 0);
    addRelation(ruleB, 0.03f);
    ruleB->setMaxCount(2);
    ruleB->setGroupName(QStringLiteral("G"));
    auto* left = new PointSkeleton();
    left->setPosition(QVector3D(-0.15f, 0, 0));
    auto* right = new PointSkeleton();
    right->setPosition(QVector3D(0.15f, 0, 0));
    SkeletalModel* shown = addModel(left, {ruleA, ruleB}, false);
    SkeletalModel* hidden = addModel(right, {ruleA}, false);
    hidden->setVisible(false);
    // Counts left from an earlier application; a rule of the batch starts again from zero.
    for (int i = 0; i < 5; ++i)
        ruleB->addCreatedElement();

    manager->reapplyRule(ruleA);

    // Which rule of a group acts on an element is drawn by probability, so only the totals and
    // the limits are fixed.
    const QSet<SceneRuleElement*> placed = shown->getElements(nullptr);
    EXPECT_GE(placed.size(), 1);
    EXPECT_EQ(countNamed(placed, QStringLiteral("A")), ruleA->getCreatedCount());
    EXPECT_EQ(countNamed(placed, QStringLiteral("B")), ruleB->getCreatedCount());
    EXPECT_LE(ruleA->getCreatedCount(), 3);
    EXPECT_LE(ruleB->getCreatedCount(), 2);
    EXPECT_TRUE(hidden->getElements(nullptr).isEmpty());
    expectNoProteinCollides(1.0f);
}

TEST_F(RulesEngineGLTest, ApplyingTheSelectedRuleReplacesWhatItPlaced)
{
    ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), 0);
    addRelation(rule, 0.03f);
    rule->setMaxCount(4);
    SkeletalModel* model = addModel(new PointSkeleton(), {rule});
    ASSERT_EQ(placedBy(rule, model).size(), 4);
    const int instancesAfterFirstRun = renderer->getInstancesCount();

    manager->setSelectedRule(rule);
    manager->applyRule();
    manager->applyRule();

    EXPECT_EQ(placedBy(rule, model).size(), 4);
    EXPECT_EQ(renderer->getInstancesCount(), instancesAfterFirstRun);
    EXPECT_TRUE(manager->areGPUUpdatesEnabled());
}

TEST_F(RulesEngineGLTest, SiblingRulesStartFromTheSelectionWhenThereIsOne)
{
    SkeletalModel* scene = addModel(new PointSkeleton(), {});
    SceneRuleElement* selectedParent = placeProtein(referenceA, QVector3D(-0.1f, 0, 0), scene);
    placeProtein(referenceA, QVector3D(0.1f, 0, 0), scene);
    QList<SceneRuleElement*> selection{selectedParent};
    manager->setSelectedElements(&selection);
    ModelingRule* rule = makeRule(QStringLiteral("A"), QStringLiteral("B"), 1);
    addRelation(rule, 0.0f)->setTranslation(QVector4D(0, 0.03f, 0, 0));
    SkeletalModel* host = addModel(nullptr, {rule});

    const QSet<SceneRuleElement*> placed = placedBy(rule, host);
    ASSERT_EQ(placed.size(), 1);
    EXPECT_LT(((*placed.begin())->getPosition() - QVector3D(-0.1f, 0.03f, 0)).length(), 1e-5f);
    manager->setSelectedElements(nullptr);
}
