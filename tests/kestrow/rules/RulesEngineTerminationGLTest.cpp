// Rules that can never place anything, or that fail on every attempt, must end: a call that
// cannot attempt a placement counts as a failure and is not retried, and every run stops after
// 100,000 queue entries.
#include "RulesEngineGLFixture.h"

#include "modeling/skeletons/PointSkeleton.h"
#include "modeling/skeletons/PolyLineSkeleton.h"
#include "support/MessageCapture.h"

#include <functional>

namespace {

struct TerminationCase {
    const char* name;
    std::function<Skeleton*()> makeSkeleton;
    bool withRelation;
    int closestIndex;
    int expectedErrors;
    int expectedPlaced;
};

void PrintTo(const TerminationCase& row, std::ostream* out) {
    *out << row.name;
}

class RulesEngineTerminationGLTest : public RulesEngineGLTest, public ::testing::WithParamInterface<TerminationCase>
{
};

} // namespace

TEST_P(RulesEngineTerminationGLTest, RunEndsWithTheFailuresCounted)
{
    const TerminationCase& c = GetParam();
    ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), 0);
    if (c.withRelation)
        addRelation(rule, 0.0f, c.closestIndex);
    rule->setMaxErrors(1000000000);
    SkeletalModel* model = addModel(c.makeSkeleton ? c.makeSkeleton() : nullptr, {rule}, false);

    manager->applyRuleToModel(rule, model);

    EXPECT_EQ(rule->getCreatedCount(), c.expectedPlaced);
    EXPECT_EQ(placedBy(rule, model).size(), c.expectedPlaced);
    EXPECT_EQ(rule->getErrorCount(), c.expectedErrors);
    EXPECT_FALSE(model->isCollisionExcluded());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RulesEngineTerminationGLTest,
    ::testing::Values(
        TerminationCase{"NoRelations", [] { return new PointSkeleton(); }, false, -1, 1, 0},
        TerminationCase{"AlwaysFailingRelativePosition",
                        [] {
                            // A chain of no length has no position to walk to.
                            return new PolyLineSkeleton({QVector3D(0.01f, 0, 0), QVector3D(0.01f, 0, 0)});
                        },
                        true, 0, 1, 0},
        TerminationCase{"ModelWithoutSkeleton", nullptr, true, -1, 1, 0},
        // Every child lands on the point itself: the first fits, every later attempt collides and
        // is retried until the queue limit; the first entry was the successful one.
        TerminationCase{"EveryRetryCollides", [] { return new PointSkeleton(); }, true, -1, 99999, 1}),
    [](const ::testing::TestParamInfo<TerminationCase>& info) { return std::string(info.param.name); });

TEST_F(RulesEngineGLTest, QueueLimitIsReported)
{
    ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), 0);
    addRelation(rule, 0.0f);
    rule->setMaxErrors(1000000000);
    SkeletalModel* model = addModel(new PointSkeleton(), {rule}, false);
    MessageCapture capture;
    manager->applyRuleToModel(rule, model);
    EXPECT_TRUE(capture.contains(
        QStringLiteral("RulesManager: rule application stopped after 100000 queue entries and 1 placements")))
        << capture.texts().join('\n').toStdString();
}

TEST_F(RulesEngineGLTest, MissingChildTemplateIsLoggedOncePerQueueEntryAndPlacesNothing)
{
    ModelingRule* rule = makeRule(QString(), QStringLiteral("Z"), 0);
    addRelation(rule, 0.01f);
    SkeletalModel* model = addModel(new PointSkeleton(), {rule}, false);
    MessageCapture capture;
    manager->applyRuleToModel(rule, model);
    // Without a reference element of the child, the model is the only seed.
    EXPECT_EQ(capture.count(QStringLiteral("Candidate 'Z' not found!")), 1);
    EXPECT_EQ(rule->getCreatedCount(), 0);
    EXPECT_EQ(model->getElements(nullptr).size(), 0);
}

TEST_F(RulesEngineGLTest, ProbabilityZeroRuleIsNeverApplied)
{
    ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), 0);
    addRelation(rule, 0.012f);
    rule->setProbability(0.0f);
    SkeletalModel* model = addModel(new PointSkeleton(), {rule});
    EXPECT_EQ(rule->getCreatedCount(), 0);
    EXPECT_EQ(rule->getErrorCount(), 0);
    EXPECT_TRUE(placedBy(rule, model).isEmpty());
}
