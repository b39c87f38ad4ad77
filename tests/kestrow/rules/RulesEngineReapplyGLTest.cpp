// Applying a rule again gives what the first application gave: every skeleton kind starts its walk,
// its face walk and its vertex marks afresh, so apply, revert and apply again place as many
// elements (with the default seeds). A chain that kept its walk placed its run once, then nothing.
#include "RulesEngineGLFixture.h"

#include "library/ElementsLibrary.h"

#include <ostream>

namespace {

struct ReapplyCase
{
    const char* skeletonType;
    // The rule type and the relation's closest index: -1 places at random distances, 0 or more
    // walks along the skeleton from an element already placed.
    int ruleType;
    int closestIndex;
};

void PrintTo(const ReapplyCase& row, std::ostream* out)
{
    *out << row.skeletonType << " type " << row.ruleType << " index " << row.closestIndex;
}

class RulesEngineReapplyGLTest : public RulesEngineGLTest, public ::testing::WithParamInterface<ReapplyCase>
{
protected:
    // A rule without collisions, so only the skeleton decides how many elements fit.
    ModelingRule* walkingRule(const ReapplyCase& row)
    {
        ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), row.ruleType);
        ModelingRuleRelation* relation = addRelation(rule, 0.02f, row.closestIndex);
        relation->setTranslation(QVector4D(0.01f, 0.0f, 0.0f, 0.0f));
        relation->setRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, 40));
        rule->setCollisionDetection(false);
        rule->setMaxCount(60);
        rule->setMaxErrors(5);
        return rule;
    }
};

TEST_P(RulesEngineReapplyGLTest, ApplyRevertApplyPlacesTheSameCount)
{
    const ReapplyCase row = GetParam();
    Skeleton* skeleton = ElementsLibrary::createSkeleton(QString::fromLatin1(row.skeletonType));
    ASSERT_NE(skeleton, nullptr);
    ModelingRule* rule = walkingRule(row);
    SkeletalModel* model = addModel(skeleton, {rule});
    const int first = placedBy(rule, model).size();
    ASSERT_GT(first, 0);

    manager->revertRule(rule, nullptr, false);
    ASSERT_EQ(placedBy(rule, model).size(), 0);
    manager->reapplyRule(rule);
    EXPECT_EQ(placedBy(rule, model).size(), first);

    // The "Apply" button: revert and apply in one go, twice.
    manager->setSelectedRule(rule);
    manager->applyRule();
    manager->applyRule();
    EXPECT_EQ(placedBy(rule, model).size(), first);
}

// The relative rule walks every skeleton's points; the distance rule with a closest index walks a
// chain, turns about a point, or follows the nearest face.
const ReapplyCase reapplyCases[] = {
    {"PointSkeleton", 0, 0},      {"LineSkeleton", 0, 0},      {"HelixSkeleton", 0, 0},
    {"TriangleSkeleton", 0, 0},   {"PolygonSkeleton", 0, 0},   {"IcosaSkeleton", 0, 0},
    {"BoxSkeleton", 0, 0},        {"LineSkeleton", 4, 0},      {"HelixSkeleton", 4, 0},
    {"PolygonSkeleton", 4, 0},    {"IcosaSkeleton", 4, 0},     {"RectangleSkeleton", 4, 0},
    {"PointSkeleton", 0, -1},     {"BoxSkeleton", 0, -1},      {"RectangleSkeleton", 0, -1},
};

INSTANTIATE_TEST_SUITE_P(EverySkeletonKind, RulesEngineReapplyGLTest, ::testing::ValuesIn(reapplyCases),
                         [](const ::testing::TestParamInfo<ReapplyCase>& info) {
                             return std::string(info.param.skeletonType) + "Type" + std::to_string(info.param.ruleType)
                                 + (info.param.closestIndex < 0 ? "Random" : "Walk");
                         });

} // namespace
