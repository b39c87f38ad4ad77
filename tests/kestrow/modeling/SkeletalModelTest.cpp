// The skeletal model: identity and names, pose through the skeleton, bounding sphere, the element
// tree with sub-elements, rule batches, element names, clones and stored poses.
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/SkeletalModel.h"
#include "library/ElementsLibrary.h"
#include "modeling/skeletons/LineSkeleton.h"
#include "modeling/skeletons/PolyLineSkeleton.h"
#include "modeling/skeletons/spatial/CustomTriangleSkeleton.h"

#include "NamedElementFixture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"

#include <QSignalSpy>
#include <functional>
#include <ostream>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Equal rotations up to rounding (qFuzzyCompare fails on components that should be 0).
bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    // The abs makes q and -q count as equal. The 1e-6 threshold allows a difference of about 0.003
    // rad, some 0.16 degrees.
    return std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 1.0f - 1e-6f;
}

class SkeletalModelTest : public ::testing::Test
{
protected:
    // Model ids come from a static counter, so each test resets it and its first model gets id 1.
    void SetUp() override { SkeletalModel::resetIdCounter(); }

    // A firstClosestIndex of -2 means no relation is added. Any other value adds one relation with
    // the identity rotation, 0.1 and that index.
    ModelingRule* rule(int type, QString parentName, int firstClosestIndex)
    {
        auto* created = new ModelingRule(parentName, QStringLiteral("child"), type);
        if (firstClosestIndex != -2)
            created->addRelation(new ModelingRuleRelation(QQuaternion(), 0.1f, firstClosestIndex));
        // The fixture owns every rule it makes. The rules are freed with the fixture, after the
        // models declared in the test body are gone.
        rules.emplace_back(created);
        return created;
    }

    std::vector<std::unique_ptr<ModelingRule>> rules;
};

TEST_F(SkeletalModelTest, IdNameAndLabel)
{
    SkeletalModel first(nullptr, QString());
    EXPECT_EQ(first.getId(), 1);
    EXPECT_EQ(first.getType(), 2);
    // Without a name, the name is built from the id padded to four digits plus .model.json. The
    // label pads the id to five digits.
    EXPECT_EQ(first.getName(), QStringLiteral("0001.model.json"));
    EXPECT_EQ(first.getLabel(), QStringLiteral("Model [0001.model.json]: 00001"));

    SkeletalModel named(nullptr, QStringLiteral("cell"));
    EXPECT_EQ(named.getId(), 2);
    EXPECT_EQ(named.getName(), QStringLiteral("cell"));
    // An empty name falls back to the id-based name, and that name follows later id changes:
    // 123456 gives 123456.model.json.
    named.setName(QString());
    EXPECT_EQ(named.getName(), QStringLiteral("0002.model.json"));
    named.setId(123456);
    EXPECT_EQ(named.getName(), QStringLiteral("123456.model.json"));
    EXPECT_EQ(named.getLabel(), QStringLiteral("Model [123456.model.json]: 123456"));

    SkeletalModel::resetIdCounter();
    EXPECT_EQ(SkeletalModel(nullptr, QString()).getId(), 1);
}

TEST_F(SkeletalModelTest, WithoutSkeletonPoseIsNeutral)
{
    SkeletalModel model(nullptr, QString());
    // Without a skeleton the setters change nothing, and the getters return zeros, the identity
    // and the base frame.
    model.setPosition(QVector3D(1, 2, 3), true);
    model.setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 90), true);
    EXPECT_EQ(model.getPosition(), QVector3D(0, 0, 0));
    EXPECT_EQ(model.getPosition4D(), QVector4D(0, 0, 0, 0));
    EXPECT_TRUE(model.getRotation().isIdentity());
    EXPECT_EQ(model.getBoundingSphere(), QVector4D(0, 0, 0, 0));
    EXPECT_EQ(model.getNormal(), QVector3D(0, 1, 0));
    EXPECT_EQ(model.getAxis(), QVector3D(0, 0, 1));
    EXPECT_EQ(model.getScale(), QVector3D(1, 1, 1));
}

TEST_F(SkeletalModelTest, PoseAndScaleLiveInTheSkeleton)
{
    LineSkeleton skeleton;
    SkeletalModel model(&skeleton, QString());
    model.setPosition(QVector3D(1, 2, 3), false);
    EXPECT_EQ(skeleton.getPosition(), QVector3D(1, 2, 3));
    // Unlike the protein instance, the 4D position here has w 0.
    EXPECT_EQ(model.getPosition4D(), QVector4D(1, 2, 3, 0));

    const QQuaternion orientation = QQuaternion::fromAxisAndAngle(1, 0, 0, 90);
    model.setOrientation(orientation, false);
    EXPECT_TRUE(sameRotation(skeleton.getRotation(), QQuaternion()));
    EXPECT_TRUE(sameRotation(model.getRotation(), orientation.inverted()));
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0, 1, 0, 30);
    model.setRotation(turn, false);
    // The skeleton holds turn * orientation, while the model reports the turn alone.
    EXPECT_TRUE(sameRotation(skeleton.getRotation(), turn * orientation));
    EXPECT_TRUE(sameRotation(model.getRotation(), turn));

    model.setScale(QVector3D(2, 2, 2));
    EXPECT_EQ(skeleton.getScale(), QVector3D(2, 2, 2));
    model.setVisible(false);
    EXPECT_FALSE(skeleton.isVisible());
    EXPECT_FALSE(model.isVisible());
}

TEST_F(SkeletalModelTest, BoundingSphere)
{
    LineSkeleton skeleton;
    skeleton.setPosition(QVector3D(1, 0, 0));
    SkeletalModel model(&skeleton, QString());
    // With no custom sphere, the centre is the skeleton position and the radius is 0.001 for this
    // default line skeleton.
    EXPECT_EQ(model.getBoundingSphere(), QVector4D(1, 0, 0, 0.001f));

    model.setCustomBoundingSphere(QVector4D(0, 0, 0, 0));
    // An all-zero custom sphere gives the skeleton's params x as the radius, not 0.001.
    EXPECT_EQ(model.getBoundingSphere(), QVector4D(1, 0, 0, skeleton.getParams().x()));

    // The offset turns with the skeleton; the radius is taken as stored, also when negative.
    skeleton.setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 90));
    // The offset (0, 1, 0) turned 90 degrees about Z becomes (-1, 0, 0). Added to the centre (1,
    // 0, 0), it gives x 0 and y 0.
    model.setCustomBoundingSphere(QVector4D(0, 1, 0, -0.5f));
    const QVector4D sphere = model.getBoundingSphere();
    EXPECT_NEAR(sphere.x(), 0.0f, 1e-6f);
    EXPECT_NEAR(sphere.y(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(sphere.w(), -0.5f);
}

TEST_F(SkeletalModelTest, TreeWithSubelements)
{
    SkeletalModel model(nullptr, QString());
    // With masks 1 and 2 the model lists itself among its children.
    EXPECT_EQ(model.getChildren(1), QSet<SceneRuleElement*>({&model}));

    ModelingRule* placing = rule(0, QString(), -1);
    NamedElement instance(7, QStringLiteral("A"));
    SkeletalModel subModel(nullptr, QStringLiteral("sub.json"));
    // Each addChild emits subelementAdded once, with the added element as the first argument.
    QSignalSpy added(&model, &SkeletalModel::subelementAdded);
    model.addChild(placing, &instance);
    model.addChild(placing, &subModel);
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(added[0][0].value<SceneRuleElement*>(), &instance);
    EXPECT_EQ(model.getSubelements(), QSet<SceneRuleElement*>({&instance, &subModel}));
    EXPECT_EQ(model.getElements(placing).contains(&instance), true);
    EXPECT_EQ(instance.getParent(), &model);
    // Mask 1 lists the model, the instance and the sub-model. Mask 2 leaves the instance out.
    EXPECT_EQ(model.getChildren(1), QSet<SceneRuleElement*>({&model, &instance, &subModel}));
    EXPECT_EQ(model.getChildren(2), QSet<SceneRuleElement*>({&model, &subModel}));

    model.removeChild(&instance);
    // Removal clears the direct link, the sub-element entry and the instance's parent, and leaves
    // the sibling sub-model in place.
    EXPECT_FALSE(model.containsChild(&instance));
    EXPECT_FALSE(model.getSubelements().contains(&instance));
    EXPECT_EQ(instance.getParent(), nullptr);
    EXPECT_TRUE(model.containsChild(&subModel));
}

// Model ids and instance ids are numbered apart: a lookup by id never answers with a model.
TEST_F(SkeletalModelTest, ProteinInstanceLookupIgnoresModels)
{
    SkeletalModel model(nullptr, QString());
    SkeletalModel subModel(nullptr, QString());
    ModelingRule* placing = rule(0, QString(), -1);
    NamedElement one(1, QStringLiteral("A"));
    NamedElement five(5, QStringLiteral("A"));
    model.addChild(placing, &subModel);
    // Ids 1 and 2 belong to the two models here, yet neither is returned.
    EXPECT_EQ(model.getProteinInstance(1), nullptr);
    EXPECT_EQ(model.getProteinInstance(2), nullptr);
    model.addChild(placing, &one);
    subModel.addChild(placing, &five);
    EXPECT_EQ(model.getProteinInstance(1), &one);
    // The lookup reaches into the sub-model for id 5.
    EXPECT_EQ(model.getProteinInstance(5), &five);
    EXPECT_EQ(model.getProteinInstance(9), nullptr);
}

TEST_F(SkeletalModelTest, RuleBatchesAndOrder)
{
    SkeletalModel model(nullptr, QString());
    // a has type 1 and no relation. b has a parent name. c has a relation with index 2. d and e
    // have relations with index -1. none has type 0, no relation and no parent.
    ModelingRule* a = rule(1, QString(), -2);
    ModelingRule* b = rule(0, QStringLiteral("parent"), -1);
    ModelingRule* c = rule(0, QString(), 2);
    ModelingRule* d = rule(0, QString(), -1);
    ModelingRule* e = rule(0, QString(), -1);
    ModelingRule* none = rule(0, QString(), -2);
    model.setRules({a, b, c, d, e, none});

    const QList<QList<ModelingRule*>> batches = model.getRuleBatches();
    ASSERT_EQ(batches.size(), 5);
    EXPECT_EQ(batches[0], QList<ModelingRule*>({a}));
    EXPECT_EQ(batches[1], QList<ModelingRule*>({b}));
    EXPECT_EQ(batches[2], QList<ModelingRule*>({c}));
    // The order inside the d and e batch is not fixed, so they are compared as a set.
    EXPECT_EQ(QSet<ModelingRule*>(batches[3].begin(), batches[3].end()), QSet<ModelingRule*>({d, e}));
    // A rule without relations and parent (a fill rule) still gets a batch: the last one.
    EXPECT_EQ(batches[4], QList<ModelingRule*>({none}));

    const QList<ModelingRule*> ordered = model.getOrderedRules();
    ASSERT_EQ(ordered.size(), 6);
    // The flat list follows the batches: a, b and c first, none last, with d and e in between in
    // either order.
    EXPECT_EQ(ordered.mid(0, 3), QList<ModelingRule*>({a, b, c}));
    EXPECT_EQ(ordered.last(), none);

    // Everything in the first three passes: the last batch is still there, empty.
    model.setRules({a, b, c});
    // With three rules there are four batches: a, b, c and an empty fourth one.
    const QList<QList<ModelingRule*>> early = model.getRuleBatches();
    ASSERT_EQ(early.size(), 4);
    EXPECT_TRUE(early[3].isEmpty());

    // Only fill rules: every one of them is registered and applied, together, after the empty batch.
    ModelingRule* fillA = rule(5, QString(), -2);
    ModelingRule* fillB = rule(5, QString(), -2);
    model.setRules({fillA, fillB});
    const QList<QList<ModelingRule*>> fills = model.getRuleBatches();
    ASSERT_EQ(fills.size(), 2);
    EXPECT_TRUE(fills[0].isEmpty());
    // The two fill rules share one batch, so they are compared as a set.
    EXPECT_EQ(QSet<ModelingRule*>(fills[1].begin(), fills[1].end()), QSet<ModelingRule*>({fillA, fillB}));
}

TEST_F(SkeletalModelTest, RuleSetOperations)
{
    SkeletalModel model(nullptr, QString());
    ModelingRule* a = rule(0, QString(), -1);
    EXPECT_FALSE(model.containsRule(a));
    model.addRule(a);
    EXPECT_TRUE(model.containsRule(a));
    EXPECT_TRUE(model.removeRule(a));
    // A second removal of the same rule reports false.
    EXPECT_FALSE(model.removeRule(a));
}

TEST_F(SkeletalModelTest, ElementNamesLeaveOutCompositeNames)
{
    SkeletalModel model(nullptr, QString());
    // Each rule made here is owned by the fixture and registered on the model.
    auto add = [&](QString parent, QString child) {
        auto* created = new ModelingRule(parent, child, 0);
        rules.emplace_back(created);
        model.addRule(created);
    };
    add(QStringLiteral("membrane"), QStringLiteral("spike"));
    add(QStringLiteral("a+b"), QStringLiteral("sub.model.json"));
    add(QString(), QStringLiteral("c+d"));
    add(QStringLiteral("core.json"), QString());
    EXPECT_EQ(model.getElementNames(false),
              QSet<QString>({"membrane", "spike", "sub.model.json", "core.json"}));
    // With true only the parent names remain, here membrane and core.json.
    EXPECT_EQ(model.getElementNames(true), QSet<QString>({"membrane", "core.json"}));
}

TEST_F(SkeletalModelTest, CloneCopiesSkeletonPoseSphereAndRules)
{
    auto* skeleton = new LineSkeleton();
    skeleton->setParams(QVector4D(0.3f, 0.2f, 0.1f, 0.0f));
    skeleton->setScaling(0.5f);
    SkeletalModel model(skeleton, QStringLiteral("cell"));
    model.setPosition(QVector3D(1, 2, 3), false);
    model.setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 45), false);
    model.setCustomBoundingSphere(QVector4D(0, 0, 1, 2));
    ModelingRule* a = rule(0, QString(), -1);
    model.addRule(a);
    NamedElement instance(3, QStringLiteral("A"));
    model.addChild(a, &instance);
    model.setStoredPosition(QStringLiteral("A"), QVector3D(1, 1, 1));

    // Both the copy and its skeleton are freed by the test itself.
    const std::unique_ptr<SkeletalModel> copy(static_cast<SkeletalModel*>(model.clone()));
    const std::unique_ptr<Skeleton> copiedSkeleton(copy->getSkeleton());
    // The copy takes the next id from the counter.
    EXPECT_EQ(copy->getId(), model.getId() + 1);
    EXPECT_EQ(copy->getName(), QStringLiteral("cell"));
    ASSERT_NE(copiedSkeleton, nullptr);
    EXPECT_NE(copiedSkeleton.get(), skeleton);
    EXPECT_EQ(copiedSkeleton->getName(), QStringLiteral("LineSkeleton"));
    EXPECT_EQ(copiedSkeleton->getParams(), skeleton->getParams());
    EXPECT_FLOAT_EQ(copiedSkeleton->getScaling(), 0.5f);
    EXPECT_EQ(copy->getPosition(), QVector3D(1, 2, 3));
    EXPECT_TRUE(sameRotation(copy->getRotation(), model.getRotation()));
    EXPECT_EQ(copy->getCustomBoundingSphere(), QVector4D(0, 0, 1, 2));
    // The copy holds the same rule pointer, while children and stored positions stay with the
    // original.
    EXPECT_EQ(copy->getRules(), QSet<ModelingRule*>({a}));
    EXPECT_TRUE(copy->getSubelements().isEmpty());
    EXPECT_FALSE(copy->containsChild(&instance));
    EXPECT_TRUE(copy->getStoredPositions().isEmpty());
    delete skeleton;

    SkeletalModel bare(nullptr, QString());
    const std::unique_ptr<SkeletalModel> bareCopy(static_cast<SkeletalModel*>(bare.clone()));
    EXPECT_EQ(bareCopy->getSkeleton(), nullptr);
}

TEST_F(SkeletalModelTest, StoredTransformPosesByName)
{
    SkeletalModel model(nullptr, QString());
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0, 1, 0, 60);
    model.setStoredPosition(QStringLiteral("A"), QVector3D(1, 2, 3));
    model.setStoredRotation(QStringLiteral("A"), turn);
    model.setStoredPosition(QStringLiteral("B"), QVector3D(4, 5, 6));
    NamedElement a(1, QStringLiteral("A"));
    NamedElement b(2, QStringLiteral("B"), QVector3D(), QQuaternion::fromAxisAndAngle(1, 0, 0, 10));
    NamedElement c(3, QStringLiteral("C"), QVector3D(9, 9, 9));
    // Poses are matched by the element's name. A gets both stored values. B has only a stored
    // position and keeps its own 10 degree turn. C has nothing stored and keeps its position.
    model.applyStoredTransform(&a);
    model.applyStoredTransform(&b);
    model.applyStoredTransform(&c);
    EXPECT_EQ(a.location, QVector3D(1, 2, 3));
    EXPECT_EQ(a.turn, turn);
    EXPECT_EQ(b.location, QVector3D(4, 5, 6));
    EXPECT_EQ(b.turn, QQuaternion::fromAxisAndAngle(1, 0, 0, 10));
    EXPECT_EQ(c.location, QVector3D(9, 9, 9));
}

// ---------------------------------------------------------------------------------------------
// Clones keep the skeleton's shape: "copySelected" and every model prototype of a rule are clones,
// so a mesh model copied without its mesh file, or a poly-line copied without its points, lost
// its geometry.

// A tetrahedron of 0.02 in OBJ text.
const char* const tetrahedronObj = "v 0 0 0\nv 0.02 0 0\nv 0 0.02 0\nv 0 0 0.02\n"
                                   "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

struct CloneCase
{
    // The name is used for printing and as the test-name suffix.
    const char* name;
    // Makes the source skeleton; folder holds files the skeleton may read.
    std::function<Skeleton*(const QString& folder)> make;
};

void PrintTo(const CloneCase& row, std::ostream* out)
{
    *out << row.name;
}

class SkeletalModelCloneTest : public ::testing::TestWithParam<CloneCase>
{
protected:
    // The mesh file is rewritten into the temporary folder before each case. The mesh case reads
    // it through the folder's path.
    void SetUp() override
    {
        SkeletalModel::resetIdCounter();
        folder.write(QStringLiteral("tetrahedron.obj"), tetrahedronObj);
    }

    const TemporaryFolder folder;
};

// Vertices are compared index by index, so the same points in another order count as different.
bool sameVertices(const Skeleton& a, const Skeleton& b)
{
    if (a.getVerticesCount() != b.getVerticesCount())
        return false;
    for (int i = 0; i < a.getVerticesCount(); ++i) {
        if (a.getVertex(i).distanceToPoint(b.getVertex(i)) > 1e-6f)
            return false;
    }
    return true;
}

TEST_P(SkeletalModelCloneTest, CloneKeepsTheGeometry)
{
    std::unique_ptr<Skeleton> skeleton(GetParam().make(folder.path()));
    ASSERT_NE(skeleton, nullptr);
    // One scaling for all kinds, so that the copied scaling can be compared.
    skeleton->setScaling(0.0003f);
    SkeletalModel model(skeleton.get(), QStringLiteral("cell.json"));
    model.setPosition(QVector3D(0.01f, 0.02f, -0.03f), false);
    model.setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 30), false);

    const std::unique_ptr<SkeletalModel> copy(static_cast<SkeletalModel*>(model.clone()));
    const std::unique_ptr<Skeleton> copiedSkeleton(copy->getSkeleton());
    ASSERT_NE(copiedSkeleton, nullptr);
    EXPECT_EQ(copiedSkeleton->getName(), skeleton->getName());
    EXPECT_EQ(copiedSkeleton->getParams(), skeleton->getParams());
    EXPECT_FLOAT_EQ(copiedSkeleton->getScaling(), skeleton->getScaling());
    // Without vertices, sameVertices would pass trivially.
    EXPECT_GT(skeleton->getVerticesCount(), 0);
    EXPECT_TRUE(sameVertices(*copiedSkeleton, *skeleton));
    // The closest points to off-vertex probes check the shape between the vertices as well.
    for (const QVector3D probe : {QVector3D(0, 0, 0), QVector3D(0.05f, 0.01f, 0), QVector3D(-0.02f, 0.03f, 0.04f)}) {
        EXPECT_LT(copiedSkeleton->getClosestPoint(probe).distanceToPoint(skeleton->getClosestPoint(probe)), 1e-6f)
            << ::testing::PrintToString(probe);
    }
    // Mesh and poly-line skeletons also have their source path or point list compared.
    if (const auto* mesh = dynamic_cast<const CustomTriangleSkeleton*>(skeleton.get())) {
        EXPECT_EQ(static_cast<CustomTriangleSkeleton*>(copiedSkeleton.get())->getMeshPath(), mesh->getMeshPath());
    }
    if (const auto* chain = dynamic_cast<const PolyLineSkeleton*>(skeleton.get())) {
        EXPECT_EQ(static_cast<PolyLineSkeleton*>(copiedSkeleton.get())->getPoints(), chain->getPoints());
    }
}

Skeleton* fromFactory(const char* typeName, QVector4D params)
{
    // The skeleton comes from the library by type name. A null result passes through and is caught
    // by the assertion in the test.
    Skeleton* skeleton = ElementsLibrary::createSkeleton(QString::fromLatin1(typeName));
    // An all-zero params vector keeps the factory's default params.
    if (skeleton && !params.isNull())
        skeleton->setParams(params);
    return skeleton;
}

// Only the mesh case reads the folder. The others build their skeleton directly.
const CloneCase cloneCases[] = {
    {"Mesh",
     [](const QString& folder) {
         auto* mesh = new CustomTriangleSkeleton();
         mesh->setMeshPath(folder + QStringLiteral("/tetrahedron.obj"));
         return mesh;
     }},
    {"PolyLine",
     [](const QString&) {
         return new PolyLineSkeleton(QList<QVector3D>{QVector3D(0, 0, 0), QVector3D(0.03f, 0.01f, 0),
                                                      QVector3D(0.05f, 0.04f, 0.02f)});
     }},
    {"Point", [](const QString&) { return fromFactory("PointSkeleton", QVector4D(0.02f, 0, 0, 0)); }},
    {"Line", [](const QString&) { return fromFactory("LineSkeleton", QVector4D(0.07f, 0.01f, 0, 0)); }},
    {"Helix", [](const QString&) { return fromFactory("HelixSkeleton", QVector4D()); }},
    {"Rectangle", [](const QString&) { return fromFactory("RectangleSkeleton", QVector4D(0.04f, 0.02f, 0, 0)); }},
    {"Triangle", [](const QString&) { return fromFactory("TriangleSkeleton", QVector4D()); }},
    {"Polygon", [](const QString&) { return fromFactory("PolygonSkeleton", QVector4D()); }},
    {"Icosa", [](const QString&) { return fromFactory("IcosaSkeleton", QVector4D(0.03f, 0, 0, 0)); }},
    {"Box", [](const QString&) { return fromFactory("BoxSkeleton", QVector4D(0.03f, 0.02f, 0.01f, 0)); }},
};

// Each case runs as its own test, named after the case.
INSTANTIATE_TEST_SUITE_P(EverySkeletonKind, SkeletalModelCloneTest, ::testing::ValuesIn(cloneCases),
                         [](const ::testing::TestParamInfo<CloneCase>& info) { return std::string(info.param.name); });

} // namespace
