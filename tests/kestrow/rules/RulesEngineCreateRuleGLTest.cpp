// Rules built from the selection: the rule type decides the parent, the host model and the
// relation recorded from the child's pose.
#include "RulesEngineGLFixture.h"

#include "modeling/skeletons/PointSkeleton.h"
#include "modeling/skeletons/PolyLineSkeleton.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <cfloat>
#include <cmath>
#include <functional>

namespace {

constexpr float tolerance = 1e-5f;
const QString sceneModelName = QStringLiteral("0001.model.json");

// A scene model on a point at the origin, a B instance at (0.03, 0, 0) and an A instance at
// (0.05, 0, 0), both under the model.
class RulesEngineCreateRuleGLTest : public RulesEngineGLTest
{
protected:
    void SetUp() override
    {
        RulesEngineGLTest::SetUp();
        manager->setSelectedElements(&selection);
        scene = addModel(new PointSkeleton(), {});
        childB = placeProtein(referenceB, QVector3D(0.03f, 0, 0), scene);
        parentA = placeProtein(referenceA, QVector3D(0.05f, 0, 0), scene);
    }

    ModelingRule* createRule(int ruleType, QList<SceneRuleElement*> selected)
    {
        manager->setRuleType(ruleType);
        selection = selected;
        const QSet<ModelingRule*> before = manager->getRules();
        manager->createRule();
        const QSet<ModelingRule*> added = manager->getRules() - before;
        for (ModelingRule* rule : added)
            ownedRules.push_back(rule);
        return added.size() == 1 ? *added.begin() : nullptr;
    }

    // A skeleton's model of its own, away from the scene model and turned by `turn`.
    SkeletalModel* addSkeletonModel(Skeleton* skeleton, const QQuaternion& turn = QQuaternion())
    {
        skeleton->setPosition(skeletonCentre);
        skeleton->setRotation(turn);
        return addModel(skeleton, {}, false);
    }

    // What applying the rule places under the host.
    QSet<SceneRuleElement*> applyRule(ModelingRule* rule, SkeletalModel* host)
    {
        manager->setSelectedRule(rule);
        manager->applyRule();
        return placedBy(rule, host);
    }

    static inline const QVector3D skeletonCentre{0.15f, 0.1f, 0.0f};

    QList<SceneRuleElement*> selection;
    SkeletalModel* scene = nullptr;
    SceneRuleElement* childB = nullptr;
    SceneRuleElement* parentA = nullptr;
};

struct CreateRuleCase {
    const char* name;
    int ruleType;
    bool parentSelected;
    QString parentName;
    QString childName;
    int relations;
    int maxErrors;
    int maxCount;
    int rotationType;
    // Empty: the rule has no host model.
    QString hostName;
    // Of the recorded relation, when there is one; a negative distance is not checked.
    float distance;
    QVector3D translation;
};

void PrintTo(const CreateRuleCase& row, std::ostream* out) {
    *out << row.name;
}

class RulesEngineCreateRuleTableGLTest : public RulesEngineCreateRuleGLTest,
                                         public ::testing::WithParamInterface<CreateRuleCase>
{
};

} // namespace

TEST_P(RulesEngineCreateRuleTableGLTest, FindsParentHostAndRelation)
{
    const CreateRuleCase& c = GetParam();
    QList<SceneRuleElement*> selected{childB};
    if (c.parentSelected)
        selected.append(parentA);
    ModelingRule* rule = createRule(c.ruleType, selected);

    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->getType(), c.ruleType);
    EXPECT_EQ(rule->getParentName(), c.parentName);
    EXPECT_EQ(rule->getChildName(), c.childName);
    EXPECT_EQ(rule->getMaxErrors(), c.maxErrors);
    EXPECT_EQ(rule->getMaxCount(), c.maxCount);
    EXPECT_EQ(rule->getElementRotationType(), c.rotationType);
    const QList<SkeletalModel*> hosts = manager->getModelsWithRule(rule);
    if (c.hostName.isEmpty()) {
        EXPECT_TRUE(hosts.isEmpty());
    } else {
        ASSERT_EQ(hosts.size(), 1);
        EXPECT_EQ(hosts.first()->getName(), c.hostName);
    }
    ASSERT_EQ(rule->getRelations().size(), c.relations);
    if (c.relations == 0)
        return;
    ModelingRuleRelation* relation = rule->getRelations().first();
    if (c.distance >= 0.0f) {
        EXPECT_NEAR(relation->getDistance(), c.distance, tolerance);
    }
    EXPECT_LT((relation->getTranslation().toVector3D() - c.translation).length(), tolerance)
        << ::testing::PrintToString(relation->getTranslation());
}

INSTANTIATE_TEST_SUITE_P(
    RuleTypes, RulesEngineCreateRuleTableGLTest,
    ::testing::Values(
        // The nearest skeleton's model is the parent; the relation is to the skeleton.
        CreateRuleCase{"DistanceToNearestSkeleton", 0, false, sceneModelName, "B", 1, 50, 0, 0, sceneModelName,
                       0.03f, QVector3D()},
        // A protein parent and a protein child leave the rule without host, so nothing is recorded.
        CreateRuleCase{"DistanceToSelectedProtein", 0, true, "A", "B", 0, 50, 0, 0, "", 0, QVector3D()},
        CreateRuleCase{"RelativeToNearestSkeleton", 4, false, sceneModelName, "B", 1, 50, 0, 3, sceneModelName,
                       0.03f, QVector3D()},
        // A fill keeps no relation but gets its own limits and random rotations.
        CreateRuleCase{"Fill", 5, false, sceneModelName, "B", 0, 5, 30, 1, sceneModelName, 0, QVector3D()},
        CreateRuleCase{"SiblingsOfSelectedPair", 1, true, "B", "A", 1, 5, 30, 0, "0002.model.json", 0,
                       QVector3D(0.02f, 0, 0)},
        CreateRuleCase{"SiblingsParentNearestElement", 2, false, "A", "B", 1, 5, 30, 0, sceneModelName, 0.03f,
                       QVector3D(-0.02f, 0, 0)},
        CreateRuleCase{"Connection", 3, false, "B", "B", 1, 5, 30, 0, "model.B.connections.json", -1.0f,
                       QVector3D()}),
    [](const ::testing::TestParamInfo<CreateRuleCase>& info) { return std::string(info.param.name); });

// The Modeling dock's default path: a protein and a skeleton's model selected, Create Rule with the
// rule type the dock starts with, Apply. The children lie next to the skeleton wherever it stands.
struct DefaultRuleCase {
    const char* name;
    std::function<Skeleton*()> makeSkeleton;
    // Height of the skeleton's top above its centre.
    float top;
};

void PrintTo(const DefaultRuleCase& row, std::ostream* out) {
    *out << row.name;
}

class RulesEngineDefaultRuleGLTest : public RulesEngineCreateRuleGLTest,
                                     public ::testing::WithParamInterface<DefaultRuleCase>
{
};

TEST_P(RulesEngineDefaultRuleGLTest, CreateRuleThenApplyPlacesNextToTheSkeleton)
{
    const DefaultRuleCase& c = GetParam();
    Skeleton* skeleton = c.makeSkeleton();
    SkeletalModel* host = addSkeletonModel(skeleton);
    // 0.015 above the top, off its centre.
    SceneRuleElement* example =
        placeProtein(referenceB, skeletonCentre + QVector3D(0.01f, c.top + 0.015f, 0.005f), scene);

    ASSERT_EQ(manager->getRuleType(), ModelingRule::parentChildRelative);
    ModelingRule* rule = createRule(manager->getRuleType(), {example, host});
    ASSERT_NE(rule, nullptr);
    ASSERT_EQ(rule->getRelations().size(), 1);
    const float distance = std::abs(rule->getRelations().first()->getDistance());

    const QSet<SceneRuleElement*> placed = applyRule(rule, host);
    ASSERT_FALSE(placed.isEmpty());
    for (SceneRuleElement* child : placed) {
        const QVector3D p = child->getPosition();
        EXPECT_LE(p.distanceToPoint(skeleton->getClosestPoint(p)), distance + 1e-4f) << ::testing::PrintToString(p);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Skeletons, RulesEngineDefaultRuleGLTest,
    ::testing::Values(DefaultRuleCase{"Box", [] { return makeBox(0.06f); }, 0.03f},
                      DefaultRuleCase{"Rectangle", [] { return makeRectangle(0.06f); }, 0.0f}),
    [](const ::testing::TestParamInfo<DefaultRuleCase>& info) { return std::string(info.param.name); });

// Create Rule on a face records the example's place on the face triangle under it: one step of the
// rule's walk puts a copy back where the example is, and every copy stands at the example's height,
// over whichever quarter of the face (between its diagonals) or edge the example stands.
namespace {

enum class FaceOf
{
    DefaultBox,
    DefaultRectangle,
};

struct ExampleOnFaceCase {
    const char* name;
    FaceOf shape;
    float turnDegrees;
    // The example's place in the skeleton's frame, over (or under) its top face: x and z on the face,
    // height along the face normal.
    float x;
    float z;
    float height;
};

void PrintTo(const ExampleOnFaceCase& row, std::ostream* out) {
    *out << row.name;
}

class RulesEngineExampleOnFaceGLTest : public RulesEngineCreateRuleGLTest,
                                       public ::testing::WithParamInterface<ExampleOnFaceCase>
{
};

TEST_P(RulesEngineExampleOnFaceGLTest, CopyLandsWhereTheExampleIs)
{
    const ExampleOnFaceCase& c = GetParam();
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(1.0f, 2.0f, 0.5f, c.turnDegrees);
    Skeleton* skeleton = nullptr;
    float top = 0.0f;
    if (c.shape == FaceOf::DefaultBox) {
        skeleton = new BoxSkeleton();
        top = 0.055f;
    } else {
        skeleton = new RectangleSkeleton();
    }
    SkeletalModel* host = addSkeletonModel(skeleton, turn);
    const QVector3D at = skeletonCentre + turn.rotatedVector(QVector3D(c.x, top + c.height, c.z));
    SceneRuleElement* example = placeProtein(referenceB, at, scene);

    ModelingRule* rule = createRule(ModelingRule::parentChildRelative, {example, host});
    ASSERT_NE(rule, nullptr);
    ASSERT_EQ(rule->getRelations().size(), 1);
    ModelingRuleRelation* relation = rule->getRelations().first();
    EXPECT_NEAR(std::abs(relation->getDistance()), std::abs(c.height), tolerance);

    // The walk of the rule's application, without the collisions that keep a copy off the example.
    float nearest = FLT_MAX;
    const int first = relation->getClosestIndex();
    for (int i = first; i < first + skeleton->getPointsCount(); i += std::max(1, skeleton->getPointsStep()))
        nearest = std::min(nearest, skeleton->getRelationPosition(relation, i).distanceToPoint(at));
    EXPECT_LT(nearest, tolerance);

    const QSet<SceneRuleElement*> placed = applyRule(rule, host);
    ASSERT_FALSE(placed.isEmpty());
    for (SceneRuleElement* child : placed) {
        const QVector3D p = child->getPosition();
        EXPECT_NEAR(p.distanceToPoint(skeleton->getClosestPoint(p)), std::abs(c.height), 1e-4f)
            << ::testing::PrintToString(p);
    }
}

// The default box's top face spans x from -0.05 to 0.05 and z from -0.06 to 0.06; the default
// rectangle spans -0.01 to 0.01 in both.
const ExampleOnFaceCase examplesOnFaces[] = {
    {"BoxQuarterPlusX", FaceOf::DefaultBox, 0.0f, 0.03f, 0.005f, 0.015f},
    {"BoxQuarterMinusX", FaceOf::DefaultBox, 0.0f, -0.03f, -0.01f, 0.015f},
    {"BoxQuarterPlusZ", FaceOf::DefaultBox, 0.0f, 0.005f, 0.04f, 0.015f},
    {"BoxQuarterMinusZ", FaceOf::DefaultBox, 0.0f, -0.01f, -0.04f, 0.015f},
    {"BoxNearAnEdge", FaceOf::DefaultBox, 0.0f, 0.047f, -0.02f, 0.015f},
    {"BoxNearACorner", FaceOf::DefaultBox, 0.0f, -0.046f, 0.056f, 0.015f},
    {"TurnedBoxQuarterPlusX", FaceOf::DefaultBox, 40.0f, 0.03f, 0.005f, 0.015f},
    {"TurnedBoxQuarterMinusX", FaceOf::DefaultBox, 40.0f, -0.03f, -0.01f, 0.015f},
    {"TurnedBoxQuarterPlusZ", FaceOf::DefaultBox, 40.0f, 0.005f, 0.04f, 0.015f},
    {"TurnedBoxQuarterMinusZ", FaceOf::DefaultBox, 40.0f, -0.01f, -0.04f, 0.015f},
    {"TurnedBoxNearAnEdge", FaceOf::DefaultBox, 40.0f, 0.02f, -0.057f, 0.015f},
    {"TurnedBoxNearAnotherEdge", FaceOf::DefaultBox, 40.0f, -0.047f, 0.03f, 0.015f},
    {"RectangleQuarterPlusX", FaceOf::DefaultRectangle, 0.0f, 0.006f, 0.001f, 0.015f},
    {"RectangleQuarterMinusX", FaceOf::DefaultRectangle, 0.0f, -0.006f, 0.0f, 0.015f},
    {"RectangleQuarterPlusZ", FaceOf::DefaultRectangle, 0.0f, 0.001f, 0.007f, 0.015f},
    {"RectangleQuarterMinusZ", FaceOf::DefaultRectangle, 0.0f, 0.0f, -0.006f, 0.015f},
    {"RectangleNearAnEdge", FaceOf::DefaultRectangle, 0.0f, 0.009f, -0.004f, 0.015f},
    {"TurnedRectangleQuarterPlusZ", FaceOf::DefaultRectangle, 40.0f, 0.001f, 0.007f, 0.015f},
    {"TurnedRectangleNearAnEdge", FaceOf::DefaultRectangle, 40.0f, -0.004f, -0.009f, 0.015f},
    {"RectangleBelowItsFace", FaceOf::DefaultRectangle, 0.0f, 0.006f, 0.001f, -0.015f},
};

INSTANTIATE_TEST_SUITE_P(
    Examples, RulesEngineExampleOnFaceGLTest, ::testing::ValuesIn(examplesOnFaces),
    [](const ::testing::TestParamInfo<ExampleOnFaceCase>& info) { return std::string(info.param.name); });

} // namespace

TEST_F(RulesEngineCreateRuleGLTest, RepeatedCreationAddsARelationToTheSameRule)
{
    ModelingRule* rule = createRule(0, {childB});
    ASSERT_NE(rule, nullptr);
    childB->setPosition(QVector3D(0, 0.04f, 0), false);
    manager->createRule();
    EXPECT_EQ(manager->getRules().size(), 1);
    ASSERT_EQ(rule->getRelations().size(), 2);
    EXPECT_NEAR(rule->getRelations()[1]->getDistance(), 0.04f, tolerance);
    EXPECT_EQ(manager->getModelsWithRule(rule).size(), 1);
}

// A "Create Rule" that makes nothing says why, in the log (the console) and to the status bar.
TEST_F(RulesEngineCreateRuleGLTest, SiblingsRuleForALoneProteinHasNoParent)
{
    SceneRuleElement* lone = placeProtein(referenceB, QVector3D(0.25f, 0.25f, 0.25f), scene);
    const int modelsBefore = manager->getModels().size();
    QSignalSpy told(manager.get(), &RulesManager::userMessage);
    MessageCapture log;
    EXPECT_EQ(createRule(1, {lone}), nullptr);
    EXPECT_TRUE(manager->getRules().isEmpty());
    EXPECT_EQ(manager->getModels().size(), modelsBefore);
    const QString expected =
        "Create Rule: no siblings rule can be made for B: there is no parent element or skeleton near it.";
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told[0][0].toString(), expected);
    EXPECT_TRUE(log.contains(expected)) << log.texts().join('\n').toStdString();
}

TEST_F(RulesEngineCreateRuleGLTest, EmptySelectionCreatesNothing)
{
    QSignalSpy told(manager.get(), &RulesManager::userMessage);
    MessageCapture log;
    EXPECT_EQ(createRule(0, {}), nullptr);
    EXPECT_TRUE(manager->getRules().isEmpty());
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(told[0][0].toString().startsWith("Create Rule: nothing is selected."));
    EXPECT_EQ(log.texts().filter("Create Rule: nothing is selected.").size(), 1);
}
