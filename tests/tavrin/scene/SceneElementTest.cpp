// Scene elements without a scene graph: world matrices against a point transformed step by step
// (scale, rotate, translate per level, innermost first), the partial compositions, copies and moves.

#include "scene/FiberModel.h"
#include "scene/Group.h"
#include "scene/MeshModel.h"
#include "scene/MolecularModel.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Compares the vectors component by component with an absolute tolerance, 1e-5 unless a caller
// passes a looser one.
void expectNear(const QVector3D& expected, const QVector3D& actual, float within = 1e-5f)
{
    EXPECT_NEAR(expected.x(), actual.x(), within);
    EXPECT_NEAR(expected.y(), actual.y(), within);
    EXPECT_NEAR(expected.z(), actual.z(), within);
}

// The reference: apply each level's scale, rotation and translation to the point, from the
// element up to the root.
QVector3D transformStepByStep(const SceneElement* element, QVector3D point)
{
    // Walks from the element up through getParent until the parent is null. At each level the
    // point is scaled component-wise, rotated, then translated, so the innermost local transform
    // is applied first.
    for (const SceneElement* level = element; level; level = level->getParent())
        point = level->getRotation().rotatedVector(point * level->getScale()) + level->getPosition();
    return point;
}

} // namespace

// A default Group has unit scale, the identity rotation, the origin as position, no parent, no
// children and an empty name.
TEST(SceneElement, DefaultAndRootGroupHaveIdentityWorldMatrix)
{
    Group root;
    EXPECT_TRUE(root.getTransformationMatrix().isIdentity());
    EXPECT_EQ(QVector3D(1, 1, 1), root.getScale());
    EXPECT_EQ(QQuaternion(), root.getRotation());
    EXPECT_EQ(QVector3D(), root.getPosition());
    EXPECT_EQ(nullptr, root.getParent());
    EXPECT_TRUE(root.getChildren().empty());
    EXPECT_EQ("", root.getName());
}

TEST(SceneElement, ChildOfARotatedParent)
{
    // The parent turns 90 degrees about z, and the child sits at (1, 0, 0). Mapping the origin
    // gives (1, 0, 0) from the child's translation, which the parent's rotation then turns to (0,
    // 1, 0).
    MolecularModel parent("parent", {0, 0, 0}, QQuaternion::fromAxisAndAngle(0, 0, 1, 90), QVector3D(1, 1, 1));
    MolecularModel child("child", {1, 0, 0}, QQuaternion(), QVector3D(1, 1, 1));
    child.setParent(&parent);
    expectNear(QVector3D(0, 1, 0), child.getTransformationMatrix().map(QVector3D(0, 0, 0)));
    // The partial composition only sums positions.
    expectNear(QVector3D(1, 0, 0), child.getAbsPosition());
    // The child's own rotation is the identity, so the composed rotation must equal the parent's
    // 90 degrees about z.
    const QQuaternion absRotation = child.getAbsRotation();
    EXPECT_TRUE(qFuzzyCompare(QQuaternion::fromAxisAndAngle(0, 0, 1, 90), absRotation));
}

TEST(SceneElement, AbsScaleMultipliesComponentwise)
{
    MeshModel parent("parent", {}, {}, QVector3D(3, 1, 1));
    MeshModel child("child", {}, {}, QVector3D(2, 2, 2));
    child.setParent(&parent);
    // (3, 1, 1) times (2, 2, 2), component by component, gives (6, 2, 2).
    EXPECT_EQ(QVector3D(6, 2, 2), child.getAbsScale());
}

TEST(SceneElement, LocalMatrixScalesThenRotatesThenTranslates)
{
    FiberModel element("fibre", {1, 2, 3}, QQuaternion::fromAxisAndAngle(0, 1, 0, 90), QVector3D(2, 2, 2));
    // (1, 0, 0) scaled to (2, 0, 0), turned about y to (0, 0, -2), moved to (1, 2, 1).
    expectNear(QVector3D(1, 2, 1), element.getTransformationMatrix().map(QVector3D(1, 0, 0)));
}

TEST(SceneElement, WorldMatrixOfAThreeLevelChainMatchesStepByStepTransform)
{
    // Non-uniform scales and rotations about skewed axes make the order of scale, rotation and
    // translation matter at every level.
    const struct {
        const char* name;
        QVector3D position;
        QQuaternion rotation;
        QVector3D scale;
    } levels[] = {
        {"root", {1, -2, 0.5f}, QQuaternion::fromAxisAndAngle(1, 1, 0, 30), {2, 1, 0.5f}},
        {"middle", {0, 3, -1}, QQuaternion::fromAxisAndAngle(0, 0, 1, -70), {1, 1, 1}},
        {"leaf", {0.25f, 0, 4}, QQuaternion::fromAxisAndAngle(0.2f, 1, 0.3f, 125), {0.5f, 3, 1}},
    };
    // The vector owns the elements. Each element after the first gets the previous one as parent,
    // through setParent only. That is enough here because the world matrix and the reference both
    // walk getParent.
    std::vector<std::unique_ptr<MolecularModel>> chain;
    for (const auto& level : levels) {
        chain.push_back(std::make_unique<MolecularModel>(level.name, level.position, level.rotation, level.scale));
        if (chain.size() > 1)
            chain.back()->setParent(chain[chain.size() - 2].get());
    }
    const QVector3D points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-2, 0.5f, 3}};
    for (const auto& element : chain) {
        SCOPED_TRACE(element->getName());
        const QMatrix4x4 world = element->getTransformationMatrix();
        for (const QVector3D& point : points)
            expectNear(transformStepByStep(element.get(), point), world.map(point), 1e-4f);
    }
    // The world matrix is the product of the local matrices, root first.
    const QMatrix4x4 rootWorld = chain[0]->getTransformationMatrix();
    // Multiplying by the inverse of the root's world matrix cancels the root's part, leaving only
    // the middle's local matrix. The middle scale is (1, 1, 1), so the expected local matrix is
    // just a translation followed by a rotation, with no scale call.
    const QMatrix4x4 middleLocal = rootWorld.inverted() * chain[1]->getTransformationMatrix();
    QMatrix4x4 expectedMiddleLocal;
    expectedMiddleLocal.translate(levels[1].position);
    expectedMiddleLocal.rotate(levels[1].rotation);
    for (int element = 0; element < 16; ++element)
        EXPECT_NEAR(expectedMiddleLocal.constData()[element], middleLocal.constData()[element], 1e-5f) << element;
    // getAbsPosition is a plain sum of the three positions: no rotation or scale is applied to
    // them.
    expectNear(levels[0].position + levels[1].position + levels[2].position, chain[2]->getAbsPosition());
}

TEST(SceneElement, UniformScaleConstructor)
{
    // A local subclass reaches the constructor that takes a single float scale. Its type code 99
    // is distinct from the codes 0, 3, 4 and 5 checked in TypeNamesAndCodes.
    struct Uniform : SceneElement
    {
        Uniform() : SceneElement("uniform", {1, 2, 3}, QQuaternion(), 0.5f) {}
        std::string getElementTypeName() override { return "Uniform"; }
        int getElementType() override { return 99; }
    } element;
    EXPECT_EQ(QVector3D(0.5f, 0.5f, 0.5f), element.getScale());
    EXPECT_EQ(QVector3D(1, 2, 3), element.getPosition());
    EXPECT_EQ("uniform", element.getName());
}

TEST(SceneElement, AddChildAndSetParentChangeOneSideOnly)
{
    Group parent;
    Group child;
    // Adding the same child twice stores it twice. Neither call sets the child's parent.
    parent.addChild(&child);
    parent.addChild(&child);
    EXPECT_EQ((std::vector<SceneElement*>{&child, &child}), parent.getChildren());
    EXPECT_EQ(nullptr, child.getParent());

    Group other;
    // setParent changes only the child's side; other's child list stays empty.
    child.setParent(&other);
    EXPECT_EQ(&other, child.getParent());
    EXPECT_TRUE(other.getChildren().empty());
}

TEST(SceneElement, CopySharesIdentifierParentAndChildren)
{
    Group parent;
    Group grandchild;
    MolecularModel element("model", {1, 0, 0}, {}, QVector3D(1, 1, 1));
    element.setGlobalID(42);
    element.setParent(&parent);
    parent.addChild(&element);
    element.addChild(&grandchild);

    // The copy shares the identifier, the parent pointer and the child pointers. The parent still
    // lists only the original element.
    const MolecularModel copy(element);
    EXPECT_EQ(42u, copy.getGlobalID());
    EXPECT_EQ(&parent, copy.getParent());
    EXPECT_EQ(element.getChildren(), copy.getChildren());
    EXPECT_EQ("model", copy.getName());
    EXPECT_EQ(std::vector<SceneElement*>{&element}, parent.getChildren());
}

TEST(SceneElement, MoveEmptiesTheSourcesNameAndChildren)
{
    Group parent;
    Group grandchild;
    MeshModel element("mesh", {}, {}, QVector3D(1, 1, 1));
    element.setGlobalID(7);
    element.setParent(&parent);
    element.addChild(&grandchild);

    // The moved-to element takes the name, identifier, parent and children. The source is left
    // with an empty name and no children.
    const MeshModel moved(std::move(element));
    EXPECT_EQ("mesh", moved.getName());
    EXPECT_EQ(7u, moved.getGlobalID());
    EXPECT_EQ(&parent, moved.getParent());
    EXPECT_EQ(std::vector<SceneElement*>{&grandchild}, moved.getChildren());
    EXPECT_EQ("", element.getName());
    EXPECT_TRUE(element.getChildren().empty());
}

TEST(SceneElement, TypeNamesAndCodes)
{
    Group group;
    MolecularModel molecular("m", {}, {}, QVector3D(1, 1, 1));
    MeshModel mesh("m", {}, {}, QVector3D(1, 1, 1));
    FiberModel fibre("f", {}, {}, QVector3D(1, 1, 1));
    const struct {
        SceneElement* element;
        const char* name;
        int code;
    } cases[] = {{&group, "Group", 0}, {&molecular, "MolecularModel", 3}, {&mesh, "MeshModel", 4}, {&fibre, "FiberModel", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, c.element->getElementTypeName());
        EXPECT_EQ(c.code, c.element->getElementType());
    }
}
