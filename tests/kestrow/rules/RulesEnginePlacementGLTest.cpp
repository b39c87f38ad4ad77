// Rules growing models on real skeletons: every scenario checks that the rule stays within
// MaxCount, that no two placed proteins overlap under the rule's compensation, and where the
// children must lie.
#include "RulesEngineGLFixture.h"

#include "modeling/skeletons/LineSkeleton.h"
#include "modeling/skeletons/PointSkeleton.h"
#include "modeling/skeletons/PolyLineSkeleton.h"
#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QtMath>
#include <algorithm>
#include <functional>

namespace {

constexpr float tolerance = 1e-4f;
constexpr float boxHalfEdge = 0.05f;
constexpr float childDistance = 0.012f;

// Euclidean distance from p to an axis-aligned cube; 0 inside.
float distanceToBox(QVector3D p, QVector3D centre, float halfEdge)
{
    QVector3D outside;
    for (int axis = 0; axis < 3; ++axis)
        outside[axis] = std::max(std::abs(p[axis] - centre[axis]) - halfEdge, 0.0f);
    return outside.length();
}

bool insideBox(QVector3D p, QVector3D centre, float halfEdge)
{
    const QVector3D local = p - centre;
    return std::abs(local.x()) <= halfEdge + tolerance && std::abs(local.y()) <= halfEdge + tolerance
        && std::abs(local.z()) <= halfEdge + tolerance;
}

// The box whose half edge the checks above are given.
Skeleton* makeCheckedBox()
{
    return makeBox(2 * boxHalfEdge);
}

Skeleton* makeIcosahedron()
{
    auto* icosahedron = new IcosaSkeleton();
    icosahedron->setParams(QVector4D(0.1f, 0, 0, 0));
    icosahedron->update();
    return icosahedron;
}

float circumradius(Skeleton* s)
{
    float radius = 0.0f;
    for (int i = 0; i < s->getVerticesCount(); ++i)
        radius = std::max(radius, s->getVertex(i).distanceToPoint(s->getPosition()));
    return radius;
}

// For a convex skeleton around its position: a point outside lies farther from the centre than
// its closest point on the surface, a point inside nearer.
bool outsideConvex(Skeleton* s, QVector3D p)
{
    return p.distanceToPoint(s->getPosition()) > s->getClosestPoint(p).distanceToPoint(s->getPosition());
}

Skeleton* makeLine()
{
    return new LineSkeleton(QVector3D(-0.05f, 0, 0), QVector3D(0.05f, 0, 0));
}

Skeleton* makePoint()
{
    return new PointSkeleton();
}

// A straight chain of count points, spaced wider than two A proteins collide.
QList<QVector3D> chainPoints(int count)
{
    QList<QVector3D> points;
    for (int i = 0; i < count; ++i)
        points.append(QVector3D(-0.29f + 0.0145f * float(i), 0.0f, 0.0f));
    return points;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Distance rules (type 0)

struct DistanceCase {
    const char* name;
    std::function<Skeleton*()> makeSkeleton;
    int normalSide;
    // Whether a child at p lies on the requested side of the skeleton s.
    std::function<bool(Skeleton* s, QVector3D p)> onRequestedSide;
    // The box turns its direction by a small random vector, which may turn children that start
    // next to a face to the wrong side: there only most of them are checked.
    double shareOnSide;
};

void PrintTo(const DistanceCase& row, std::ostream* out) {
    *out << row.name;
}

class RulesEngineDistanceGLTest : public RulesEngineGLTest, public ::testing::WithParamInterface<DistanceCase>
{
};

TEST_P(RulesEngineDistanceGLTest, PlacesChildrenOnTheRequestedSideWithoutOverlaps)
{
    const DistanceCase& c = GetParam();
    ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), 0);
    addRelation(rule, childDistance);
    rule->setMaxCount(12);
    rule->setNormalSide(c.normalSide);
    SkeletalModel* model = addModel(c.makeSkeleton(), {rule});

    const QSet<SceneRuleElement*> placed = placedBy(rule, model);
    EXPECT_GE(placed.size(), 1);
    EXPECT_LE(placed.size(), rule->getMaxCount());
    EXPECT_EQ(rule->getCreatedCount(), placed.size());
    expectNoProteinCollides(rule->getCollisionCompensation());
    int onSide = 0;
    for (SceneRuleElement* child : placed) {
        EXPECT_EQ(child->getName(), QStringLiteral("A"));
        EXPECT_EQ(child->getParent(), model);
        const bool sideKept = c.onRequestedSide(model->getSkeleton(), child->getPosition());
        onSide += sideKept ? 1 : 0;
        if (c.shareOnSide >= 1.0) {
            EXPECT_TRUE(sideKept) << ::testing::PrintToString(child->getPosition());
        }
    }
    EXPECT_GE(double(onSide), c.shareOnSide * double(placed.size()));
    EXPECT_FALSE(model->isCollisionExcluded());
    // The template is parked again after the run.
    EXPECT_EQ(referenceA->getPosition(), QVector3D(100, 100, 100));
}

const auto alongNormal = [](Skeleton* s, QVector3D p) {
    return QVector3D::dotProduct(p - s->getClosestPoint(p), s->getNormal()) >= -tolerance;
};
const auto againstNormal = [](Skeleton* s, QVector3D p) {
    return QVector3D::dotProduct(p - s->getClosestPoint(p), s->getNormal()) <= tolerance;
};

INSTANTIATE_TEST_SUITE_P(
    Skeletons, RulesEngineDistanceGLTest,
    ::testing::Values(
        DistanceCase{"PointNormalSide", makePoint, 0, alongNormal, 1.0},
        DistanceCase{"PointOppositeSide", makePoint, 1, againstNormal, 1.0},
        DistanceCase{"LineNormalSide", makeLine, 0, alongNormal, 1.0},
        DistanceCase{"LineOppositeSide", makeLine, 1, againstNormal, 1.0},
        DistanceCase{"BoxOutside", makeCheckedBox, 0,
                     [](Skeleton* s, QVector3D p) { return distanceToBox(p, s->getPosition(), boxHalfEdge) > 0.0f; },
                     0.75},
        DistanceCase{"BoxInside", makeCheckedBox, 1,
                     [](Skeleton* s, QVector3D p) { return insideBox(p, s->getPosition(), boxHalfEdge); }, 0.75},
        DistanceCase{"IcosahedronOutside", makeIcosahedron, 0, outsideConvex, 1.0},
        DistanceCase{"IcosahedronInside", makeIcosahedron, 1,
                     [](Skeleton* s, QVector3D p) { return !outsideConvex(s, p); }, 1.0}),
    [](const ::testing::TestParamInfo<DistanceCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Distance rules with a closest index (type 0): measured from the model they place on

// Each relation's translation moves the point the skeleton is measured from; the children land on
// the skeleton at the relation's distance, one point per relation, wherever the skeleton stands.
struct RelativeDistanceCase {
    const char* name;
    std::function<Skeleton*()> makeSkeleton;
    // Where the child of the relation with translation t goes, for a skeleton centred at c.
    std::function<QVector3D(QVector3D c, QVector3D t)> expectedPosition;
};

void PrintTo(const RelativeDistanceCase& row, std::ostream* out) {
    *out << row.name;
}

class RulesEngineRelativeDistanceGLTest : public RulesEngineGLTest,
                                          public ::testing::WithParamInterface<RelativeDistanceCase>
{
};

TEST_P(RulesEngineRelativeDistanceGLTest, ChildrenLieOnTheSkeletonNextToTheModelOnePerRelation)
{
    const RelativeDistanceCase& c = GetParam();
    const QVector3D centre(0.1f, 0.05f, -0.05f);
    const QList<QVector3D> translations{QVector3D(-0.03f, 0, 0), QVector3D(0, 0.02f, 0), QVector3D(0.03f, 0, 0)};
    ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), 0);
    for (const QVector3D& translation : translations)
        addRelation(rule, childDistance, 0)->setTranslation(QVector4D(translation, 0));
    Skeleton* skeleton = c.makeSkeleton();
    skeleton->setPosition(centre);
    SkeletalModel* model = addModel(skeleton, {rule});

    const QSet<SceneRuleElement*> placed = placedBy(rule, model);
    ASSERT_EQ(placed.size(), translations.size());
    QSet<int> relationsPlaced;
    for (SceneRuleElement* child : placed) {
        const QVector3D p = child->getPosition();
        EXPECT_NEAR(p.distanceToPoint(skeleton->getClosestPoint(p)), childDistance, tolerance)
            << ::testing::PrintToString(p);
        for (int k = 0; k < translations.size(); ++k) {
            if (p.distanceToPoint(c.expectedPosition(centre, translations[k])) < tolerance)
                relationsPlaced.insert(k);
        }
    }
    EXPECT_EQ(relationsPlaced.size(), translations.size());
    expectNoProteinCollides(rule->getCollisionCompensation());
}

INSTANTIATE_TEST_SUITE_P(
    Skeletons, RulesEngineRelativeDistanceGLTest,
    ::testing::Values(
        // From the box's centre moved by t to the nearest face (-X, +Y, +X), then out of the box.
        RelativeDistanceCase{"Box", makeCheckedBox,
                             [](QVector3D c, QVector3D t) {
                                 return c + t.normalized() * (boxHalfEdge + childDistance);
                             }},
        // Below the face (against its +Y normal), under the moved centre projected onto the face.
        RelativeDistanceCase{"Rectangle", [] { return makeRectangle(0.1f); },
                             [](QVector3D c, QVector3D t) {
                                 return c + QVector3D(t.x(), 0, t.z()) - QVector3D(0, childDistance, 0);
                             }}),
    [](const ::testing::TestParamInfo<RelativeDistanceCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Sibling rules (types 1 and 2)

struct SiblingsCase {
    const char* name;
    bool chooseRandom;
    bool executeAll;
    int relationNumber;
    int expectedPerParent;
};

void PrintTo(const SiblingsCase& row, std::ostream* out) {
    *out << row.name;
}

class RulesEngineSiblingsGLTest : public RulesEngineGLTest, public ::testing::WithParamInterface<SiblingsCase>
{
};

TEST_P(RulesEngineSiblingsGLTest, PlacesOneSiblingPerRelationWithoutRepeatingARelation)
{
    const SiblingsCase& c = GetParam();
    SkeletalModel* scene = addModel(new PointSkeleton(), {});
    const QList<SceneRuleElement*> parents{placeProtein(referenceA, QVector3D(-0.1f, 0, 0), scene),
                                           placeProtein(referenceA, QVector3D(0.1f, 0, 0), scene)};
    const QList<QVector3D> offsets{QVector3D(0.03f, 0, 0), QVector3D(0, 0.03f, 0), QVector3D(0, 0, 0.03f)};
    ModelingRule* rule = makeRule(QStringLiteral("A"), QStringLiteral("B"), 1);
    for (const QVector3D& offset : offsets)
        addRelation(rule, 0.0f)->setTranslation(QVector4D(offset, 0));
    rule->setChooseRandom(c.chooseRandom);
    rule->setExecuteAll(c.executeAll);
    rule->setRelationsNumber(c.relationNumber);
    SkeletalModel* host = addModel(nullptr, {rule});

    const QSet<SceneRuleElement*> placed = placedBy(rule, host);
    EXPECT_EQ(placed.size(), c.expectedPerParent * parents.size());
    for (SceneRuleElement* parent : parents) {
        QSet<int> usedOffsets;
        for (SceneRuleElement* sibling : placed) {
            for (int k = 0; k < offsets.size(); ++k) {
                if ((sibling->getPosition() - parent->getPosition() - offsets[k]).length() < tolerance)
                    usedOffsets.insert(k);
            }
        }
        EXPECT_EQ(usedOffsets.size(), c.expectedPerParent) << ::testing::PrintToString(parent->getPosition());
    }
    for (SceneRuleElement* sibling : placed)
        EXPECT_EQ(sibling->getName(), QStringLiteral("B"));
    expectNoProteinCollides(rule->getCollisionCompensation());
    // Placed siblings are queued too, but a sibling named like the child is no parent: no failure.
    EXPECT_EQ(rule->getErrorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Relations, RulesEngineSiblingsGLTest,
                         ::testing::Values(SiblingsCase{"ExecuteAllInOrder", false, true, 1, 3},
                                           SiblingsCase{"ExecuteAllRandomOrder", true, true, 1, 3},
                                           SiblingsCase{"TwoRandomWithoutRepetition", true, false, 2, 2}),
                         [](const ::testing::TestParamInfo<SiblingsCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RulesEngineGLTest, SiblingsParentRuleClonesAParkedPrototypeOfTheChildModel)
{
    SkeletalModel* source = addModel(new PointSkeleton(), {}, false, QStringLiteral("sub.model.json"));
    source->setPosition(QVector3D(0.2f, 0.2f, 0), false);
    SkeletalModel* scene = addModel(new PointSkeleton(), {});
    SceneRuleElement* parent = placeProtein(referenceA, QVector3D(0.05f, 0, 0), scene);
    ModelingRule* rule = makeRule(QStringLiteral("A"), QStringLiteral("sub.model.json"), 2);
    addRelation(rule, 0.05f)->setNormalRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 90));
    SkeletalModel* host = addModel(new PointSkeleton(), {rule});

    const QSet<SceneRuleElement*> placed = placedBy(rule, host);
    ASSERT_EQ(placed.size(), 1);
    auto* child = qobject_cast<SkeletalModel*>(*placed.begin());
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child, source);
    EXPECT_EQ(child->getName(), QStringLiteral("sub.model.json"));
    ASSERT_NE(child->getSkeleton(), nullptr);
    EXPECT_NE(child->getSkeleton(), source->getSkeleton());
    // At the relation's distance from the host's point, turned away from the parent.
    EXPECT_NEAR(child->getPosition().length(), 0.05f, tolerance);
    EXPECT_GT(child->getPosition().distanceToPoint(parent->getPosition()), 0.05f);
    EXPECT_EQ(source->getPosition(), QVector3D(0.2f, 0.2f, 0));
    // The prototype itself stays parked and unregistered.
    for (SkeletalModel* model : manager->getModels())
        EXPECT_LE(model->getPosition().x(), 50.0f);
}

// ---------------------------------------------------------------------------------------------
// Relative rules along a chain (type 4)

struct ChainCase {
    const char* name;
    int maxCount;
    QList<float> relationDistances;
    int expectedPlaced;
};

void PrintTo(const ChainCase& row, std::ostream* out) {
    *out << row.name;
}

class RulesEngineChainGLTest : public RulesEngineGLTest, public ::testing::WithParamInterface<ChainCase>
{
};

TEST_P(RulesEngineChainGLTest, PlacesARunOfChildrenOnTheChainPoints)
{
    const ChainCase& c = GetParam();
    const QList<QVector3D> points = chainPoints(40);
    auto* chain = new PolyLineSkeleton(points);
    ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), 4);
    for (float distance : c.relationDistances)
        addRelation(rule, distance, 0);
    rule->setMaxCount(c.maxCount);
    SkeletalModel* model = addModel(chain, {rule});

    const QSet<SceneRuleElement*> placed = placedBy(rule, model);
    EXPECT_EQ(placed.size(), c.expectedPlaced);
    if (c.maxCount > 0) {
        EXPECT_LE(placed.size(), c.maxCount);
    }
    expectNoProteinCollides(rule->getCollisionCompensation());
    for (SceneRuleElement* child : placed) {
        float nearest = 1e9f;
        for (const QVector3D& point : points)
            nearest = std::min(nearest, point.distanceToPoint(child->getPosition()));
        const bool onARelationDistance =
            std::any_of(c.relationDistances.begin(), c.relationDistances.end(),
                        [&](float distance) { return std::abs(nearest - distance) < tolerance; });
        EXPECT_TRUE(onARelationDistance) << ::testing::PrintToString(child->getPosition());
    }
}

INSTANTIATE_TEST_SUITE_P(
    MaxCount, RulesEngineChainGLTest,
    // MaxCount 0 is no limit: each relation runs along the whole chain. The fortieth point has no
    // segment of its own to be measured from and falls on the chain's middle, taken already.
    ::testing::Values(ChainCase{"TenOfFortyPoints", 10, {0.0f}, 10},
                      ChainCase{"NoLimitPlacesTheWholeRun", 0, {0.0f}, 39},
                      ChainCase{"NoLimitTwoRelations", 0, {0.0f, 0.03f}, 78},
                      // MaxCount bounds the whole rule: the second relation places nothing.
                      ChainCase{"LimitEndsEveryRelation", 3, {0.0f, 0.03f}, 3}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Fill rules (type 5)

struct FillCase {
    const char* name;
    std::function<Skeleton*()> makeSkeleton;
    std::function<bool(Skeleton* s, QVector3D p)> inside;
};

void PrintTo(const FillCase& row, std::ostream* out) {
    *out << row.name;
}

class RulesEngineFillGLTest : public RulesEngineGLTest, public ::testing::WithParamInterface<FillCase>
{
};

TEST_P(RulesEngineFillGLTest, FillsTheVolumeUntilJammed)
{
    const FillCase& c = GetParam();
    ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), 5);
    rule->setMaxErrors(20);
    SkeletalModel* model = addModel(c.makeSkeleton(), {rule}, false);
    // A fill rule has no relations, so no rule batch of the model holds it: it is applied directly.
    manager->applyRuleToModel(rule, model);

    const QSet<SceneRuleElement*> placed = placedBy(rule, model);
    EXPECT_GE(placed.size(), 5);
    EXPECT_EQ(rule->getCreatedCount(), placed.size());
    EXPECT_GE(rule->getErrorCount(), rule->getMaxErrors());
    expectNoProteinCollides(rule->getCollisionCompensation());
    for (SceneRuleElement* child : placed)
        EXPECT_TRUE(c.inside(model->getSkeleton(), child->getPosition()))
            << ::testing::PrintToString(child->getPosition());
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, RulesEngineFillGLTest,
    ::testing::Values(FillCase{"Box", makeCheckedBox,
                               [](Skeleton* s, QVector3D p) { return insideBox(p, s->getPosition(), boxHalfEdge); }},
                      FillCase{"Icosahedron", makeIcosahedron,
                               [](Skeleton* s, QVector3D p) {
                                   return p.distanceToPoint(s->getPosition()) < circumradius(s) + tolerance;
                               }}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST_F(RulesEngineGLTest, FillOnASkeletonWithoutVolumeCountsOneErrorAndStops)
{
    ModelingRule* rule = makeRule(QString(), QStringLiteral("A"), 5);
    rule->setMaxErrors(1000000);
    SkeletalModel* model = addModel(new PointSkeleton(), {rule}, false);
    manager->applyRuleToModel(rule, model);
    EXPECT_TRUE(placedBy(rule, model).isEmpty());
    EXPECT_EQ(rule->getErrorCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Elements sequence

TEST_F(RulesEngineGLTest, ElementsSequenceGivesThePlacedModelsTheirElementsInTurn)
{
    addModel(new PointSkeleton(), {}, false, QStringLiteral("unit.model.json"))
        ->setPosition(QVector3D(0.25f, 0.25f, 0.25f), false);
    ModelingRule* rule = makeRule(QString(), QStringLiteral("unit.model.json"), 0);
    addRelation(rule, 0.05f);
    rule->setMaxCount(6);
    rule->setElementsSequence(QStringLiteral("ABBA"));
    SkeletalModel* host = addModel(new PointSkeleton(), {rule});

    QList<SkeletalModel*> units;
    for (SceneRuleElement* element : host->getElements(rule)) {
        if (auto* unit = qobject_cast<SkeletalModel*>(element))
            units.append(unit);
    }
    ASSERT_EQ(units.size(), 6);
    std::sort(units.begin(), units.end(), [](SkeletalModel* a, SkeletalModel* b) {
        return a->getPlacementIndex() < b->getPlacementIndex();
    });
    const QStringList expected{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A")};
    for (int i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(units[i]->getPlacementIndex(), i);
        const QSet<SceneRuleElement*> children = units[i]->getChildren(1) - QSet<SceneRuleElement*>{units[i]};
        if (i >= expected.size()) {
            EXPECT_TRUE(children.isEmpty());
            continue;
        }
        ASSERT_EQ(children.size(), 1);
        SceneRuleElement* element = *children.begin();
        EXPECT_EQ(element->getName(), expected[i]);
        EXPECT_EQ(element->getPosition(), units[i]->getPosition());
        EXPECT_EQ(element->getPlacementIndex(), i);
        // The model keeps its sphere where it stands.
        EXPECT_LT((units[i]->getBoundingSphere().toVector3D() - units[i]->getPosition()).length(), tolerance);
    }
}

// ---------------------------------------------------------------------------------------------
// Ingredients without a structure

// An ingredient whose structure file could not be read keeps its type, without atoms: rules do
// not place it (each copy would be an invisible instance of no size), and say so.
TEST_F(RulesEngineGLTest, IngredientWithoutAtomsIsNotPlaced)
{
    renderer->proteinAtomCount = {12, 0};
    ModelingRule* ruleA = makeRule(QString(), QStringLiteral("A"), 0);
    addRelation(ruleA, 0.03f);
    ruleA->setMaxCount(3);
    ModelingRule* ruleB = makeRule(QString(), QStringLiteral("B"), 0);
    addRelation(ruleB, 0.03f);
    ruleB->setMaxCount(3);

    MessageCapture log;
    SkeletalModel* model = addModel(new PointSkeleton(), {ruleA, ruleB});
    EXPECT_EQ(placedBy(ruleA, model).size(), 3);
    EXPECT_TRUE(placedBy(ruleB, model).isEmpty());
    EXPECT_FALSE(log.texts().filter("ingredient B has no structure loaded").isEmpty()) << log.texts().join('\n').toStdString();
}
