// Skeletons and relations made in code bypass the checks of the documents. A pose they compute
// that is not finite must never enter the scene: it counts as a failed placement, the rule is named
// once, and no instance stands at NaN or infinity.
#include "RulesEngineGLFixture.h"

#include "modeling/skeletons/PointSkeleton.h"
#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "support/MessageCapture.h"

#include <cmath>
#include <functional>
#include <ostream>

namespace {

// A float holds it; the icosahedron's edges (twice the radius and more) do not.
constexpr float hugeLength = 3e38f;

struct NonFinitePoseCase
{
    const char* name;
    int ruleType;
    // The skeleton of the model that carries the rule; none for a sibling rule.
    std::function<Skeleton*()> makeSkeleton;
    std::function<void(ModelingRuleRelation*)> shapeRelation;
};

void PrintTo(const NonFinitePoseCase& row, std::ostream* out)
{
    *out << row.name;
}

Skeleton* makeHugeIcosahedron()
{
    auto* icosahedron = new IcosaSkeleton();
    icosahedron->setParams(QVector4D(hugeLength, 0, 0, 0));
    icosahedron->update();
    return icosahedron;
}

bool isFinite(QVector3D p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

class RulesEngineNonFinitePoseGLTest : public RulesEngineGLTest,
                                       public ::testing::WithParamInterface<NonFinitePoseCase>
{
};

TEST_P(RulesEngineNonFinitePoseGLTest, IsNeverPlacedAndNamesTheRuleOnce)
{
    const NonFinitePoseCase& c = GetParam();
    SkeletalModel* scene = addModel(new PointSkeleton(), {});
    // The parent of the sibling rule, turned so that a huge offset along x and y overflows in y.
    SceneRuleElement* parent = placeProtein(referenceA, QVector3D(0.1f, 0, 0), scene);
    parent->setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 45), false);
    ModelingRule* rule = makeRule(c.ruleType == ModelingRule::siblings ? QStringLiteral("A") : QString(),
                                  QStringLiteral("B"), c.ruleType);
    c.shapeRelation(addRelation(rule, 0.012f));
    rule->setMaxCount(5);
    rule->setMaxErrors(20);
    MessageCapture log;

    SkeletalModel* host = addModel(c.makeSkeleton ? c.makeSkeleton() : nullptr, {rule});

    int nonFinite = 0;
    for (SceneRuleElement* element : manager->getCollisionDetection()->getElements(3, nullptr))
        nonFinite += isFinite(element->getPosition()) ? 0 : 1;
    EXPECT_EQ(0, nonFinite) << "instances or models at NaN or infinity";
    EXPECT_TRUE(host->getElements(rule).isEmpty());
    EXPECT_GT(rule->getErrorCount(), 0);
    EXPECT_EQ(1, log.countContaining(QtWarningMsg,
                                    QStringLiteral("RulesManager: rule %1 computed a pose that is not finite")
                                         .arg(rule->getName())))
        << log.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Routines, RulesEngineNonFinitePoseGLTest,
    ::testing::Values(
        // A random point of a face plus its normal, which an infinite edge turns into NaN.
        NonFinitePoseCase{"DistanceOnAHugeIcosahedron", ModelingRule::parentChildDistance, makeHugeIcosahedron,
                          [](ModelingRuleRelation*) {}},
        // A point of the run along the faces, from the same NaN normal.
        NonFinitePoseCase{"RelativeRunOnAHugeIcosahedron", ModelingRule::parentChildRelative, makeHugeIcosahedron,
                          [](ModelingRuleRelation* relation) { relation->setClosestIndex(0); }},
        // The parent's position plus the turned offset, whose y is 3e38 * sqrt(2).
        NonFinitePoseCase{"SiblingAtAHugeOffset", ModelingRule::siblings, nullptr,
                          [](ModelingRuleRelation* relation) {
                              relation->setTranslation(QVector4D(hugeLength, hugeLength, 0, 0));
                          }}),
    [](const ::testing::TestParamInfo<NonFinitePoseCase>& info) { return std::string(info.param.name); });

} // namespace
