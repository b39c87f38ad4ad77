// The base element: its defaults, the frame helpers and the tree of children per rule, over a stub
// element that keeps its pose in plain fields.
#include "modeling/ModelingRule.h"
#include "modeling/SceneRuleElement.h"
#include "PlacedElementFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// The stub returns zeros for id, position and sphere, and null from clone. Only the rotation and
// the last upload flag are stored, which is enough to see what the base class passes to
// setRotation.
class StubElement : public SceneRuleElement
{
public:
    StubElement(int type, QString elementName)
        : SceneRuleElement(type)
    {
        // The name is set through the base setter after the base is built with the type.
        setName(elementName);
    }

    int getId() const override { return 0; }
    void setId(int) override {}
    QString getLabel() const override { return getName(); }
    QVector3D getPosition() const override { return QVector3D(); }
    QVector4D getPosition4D() const override { return QVector4D(); }
    void setPosition(QVector3D, bool) override {}
    QQuaternion getRotation() const override { return rotation; }
    // Both the quaternion and the flag are kept, so a test can check what the base class passed to
    // this override.
    void setRotation(QQuaternion q, bool upload) override
    {
        rotation = q;
        lastUpload = upload;
    }
    QVector4D getBoundingSphere() const override { return QVector4D(); }
    SceneRuleElement* clone() override { return nullptr; }

    QQuaternion rotation;
    bool lastUpload = false;
};

using ElementSet = QSet<SceneRuleElement*>;

// root (model) --first--> p1 (protein), m1 (model); --second--> p2 (protein)
// p1 --third--> m2 (model): a protein instance that carries a model
// m1 --first--> p3 (protein); m2 --fourth--> p4 (protein)
class SceneRuleElementTree : public ::testing::Test
{
protected:
    // Every link is made before each test, and each test gets a fresh fixture, so removals in one
    // test do not reach another.
    void SetUp() override
    {
        root.addChild(&first, &p1);
        root.addChild(&first, &m1);
        root.addChild(&second, &p2);
        p1.addChild(&third, &m2);
        m1.addChild(&first, &p3);
        m2.addChild(&fourth, &p4);
    }

    // The parent and child names in these rules are never matched against the elements. Only the
    // pointers passed to addChild decide the tree, and unused is never linked.
    ModelingRule first{QStringLiteral("root"), QStringLiteral("a"), 0};
    ModelingRule second{QStringLiteral("root"), QStringLiteral("b"), 0};
    ModelingRule third{QStringLiteral("p1"), QStringLiteral("c"), 0};
    ModelingRule fourth{QStringLiteral("m2"), QStringLiteral("d"), 0};
    ModelingRule unused{QStringLiteral("x"), QStringLiteral("y"), 0};
    StubElement root{2, QStringLiteral("root")};
    StubElement p1{1, QStringLiteral("p1")};
    StubElement p2{1, QStringLiteral("p2")};
    StubElement p3{1, QStringLiteral("p3")};
    StubElement p4{1, QStringLiteral("p4")};
    StubElement m1{2, QStringLiteral("m1")};
    StubElement m2{2, QStringLiteral("m2")};
};

// A default-constructed element, with only type and name given.
TEST(SceneRuleElementTest, ConstructionGivesTheDefaults)
{
    const StubElement element(2, QStringLiteral("model"));
    EXPECT_EQ(element.getType(), 2);
    EXPECT_EQ(element.getName(), QStringLiteral("model"));
    EXPECT_TRUE(element.isVisible());
    EXPECT_EQ(element.getScale(), QVector3D(1, 1, 1));
    EXPECT_EQ(element.getPlacementIndex(), -1);
    EXPECT_FALSE(element.isCollisionExcluded());
    EXPECT_TRUE(element.getCustomBoundingSphere().isNull());
    EXPECT_TRUE(element.getOrientation().isIdentity());
    EXPECT_EQ(element.getParent(), nullptr);
    EXPECT_TRUE(element.getSubelements().isEmpty());
    EXPECT_TRUE(element.getChildren(3).isEmpty());
    EXPECT_EQ(element.getProteinTypeId(), 0);
    // The element is also a QObject, and construction gives it no QObject parent.
    EXPECT_EQ(element.QObject::parent(), nullptr);
}

TEST(SceneRuleElementTest, BaseFrameIsUpForwardAndTheirCrossProduct)
{
    const StubElement element(1, QStringLiteral("e"));
    // The side is normal × axis: +Y × +Z = +X.
    EXPECT_EQ(element.getLocalNormal(), QVector3D(0, 1, 0));
    EXPECT_EQ(element.getNormal(), QVector3D(0, 1, 0));
    EXPECT_EQ(element.getAxis(), QVector3D(0, 0, 1));
    EXPECT_EQ(element.getSide(), QVector3D(1, 0, 0));
}

TEST(SceneRuleElementTest, SetOrientationStoresItAndRotatesByItsInverse)
{
    StubElement element(2, QStringLiteral("e"));
    const QQuaternion orientation = QQuaternion::fromAxisAndAngle(1.0f, 2.0f, 3.0f, 40.0f);
    // The flag true is passed through to the setRotation override, which receives the inverse of
    // the orientation.
    element.setOrientation(orientation, true);
    EXPECT_EQ(element.getOrientation(), orientation);
    EXPECT_TRUE(qFuzzyCompare(element.rotation, orientation.inverted()));
    EXPECT_TRUE(element.lastUpload);
}

TEST_F(SceneRuleElementTree, ChildrenByTypeMaskRunThroughBothKinds)
{
    // Proteins are found at any depth, including p4 below the model m2 below the protein p1.
    EXPECT_EQ(root.getChildren(1), (ElementSet{&p1, &p2, &p3, &p4}));
    // m2 hangs below the protein p1, which itself does not pass the mask.
    EXPECT_EQ(root.getChildren(2), (ElementSet{&m1, &m2}));
    // Mask 3 is the union of masks 1 and 2.
    EXPECT_EQ(root.getChildren(3), (ElementSet{&p1, &p2, &p3, &p4, &m1, &m2}));
    // From p1 the search goes through m2 and reaches p4 for mask 1.
    EXPECT_EQ(p1.getChildren(2), ElementSet{&m2});
    EXPECT_EQ(p1.getChildren(1), ElementSet{&p4});
    EXPECT_TRUE(p4.getChildren(3).isEmpty());
}

TEST_F(SceneRuleElementTree, ElementsOfARuleIncludeTheirDescendants)
{
    // The rule only chooses the direct children, here p1 and m1. Their descendants come in through
    // any rule: m2 through third, p3 through first, p4 through fourth.
    EXPECT_EQ(root.getElements(&first), (ElementSet{&p1, &m1, &m2, &p3, &p4}));
    EXPECT_EQ(root.getElements(&second), ElementSet{&p2});
    // A null rule gives the same set as mask 3.
    EXPECT_EQ(root.getElements(nullptr), root.getChildren(3));
    EXPECT_TRUE(root.getElements(&unused).isEmpty());
}

TEST_F(SceneRuleElementTree, AddingSetsTheParentAndContainmentIsDirectOnly)
{
    EXPECT_EQ(p1.getParent(), &root);
    EXPECT_EQ(m2.getParent(), &p1);
    EXPECT_EQ(p4.getParent(), &m2);
    EXPECT_TRUE(root.containsChild(&p2));
    // p3 is a grandchild of root, so containsChild, which looks at direct children only, says no.
    EXPECT_FALSE(root.containsChild(&p3));
    EXPECT_TRUE(m1.containsChild(&p3));
}

TEST_F(SceneRuleElementTree, RemovingAnElementTwoLevelsDownUnlinksItFromItsParent)
{
    // p3 is m1's child, not root's, and removal through root still finds it.
    root.removeChild(&p3);
    EXPECT_EQ(p3.getParent(), nullptr);
    EXPECT_FALSE(m1.containsChild(&p3));
    EXPECT_EQ(m1.getParent(), &root);
    EXPECT_EQ(root.getChildren(1), (ElementSet{&p1, &p2, &p4}));
    EXPECT_TRUE(m1.getChildren(3).isEmpty());
}

TEST_F(SceneRuleElementTree, RemovingADirectChildKeepsItsOwnSubtree)
{
    // p1 is detached with its subtree, so root loses m2 and p4 as well, while p1 still reaches
    // them.
    root.removeChild(&p1);
    EXPECT_EQ(p1.getParent(), nullptr);
    EXPECT_EQ(root.getChildren(3), (ElementSet{&p2, &m1, &p3}));
    EXPECT_EQ(p1.getChildren(3), (ElementSet{&m2, &p4}));
}

TEST_F(SceneRuleElementTree, RemovingManyUnlinksThemAtEveryDepth)
{
    // The set holds elements at depths 1, 2 and 3.
    root.removeChildren(ElementSet{&p3, &p4, &p2});
    for (StubElement* removed : {&p2, &p3, &p4})
        EXPECT_EQ(removed->getParent(), nullptr) << removed->getName().toStdString();
    EXPECT_EQ(root.getChildren(3), (ElementSet{&p1, &m1, &m2}));
}

TEST_F(SceneRuleElementTree, AddingTheSameChildTwiceOnlyMovesItsParent)
{
    // Adding p2 to m1 and then adding it again to root through the same rule leaves the parent on
    // root, the last adder. Root still holds p2 only once for second, and m1 keeps p2 in its own
    // children.
    m1.addChild(&first, &p2);
    root.addChild(&second, &p2);
    EXPECT_EQ(p2.getParent(), &root);
    EXPECT_EQ(root.getElements(&second), ElementSet{&p2});
    EXPECT_TRUE(m1.containsChild(&p2));
}

// Only the parked mark decides, wherever the element stands: the engine parks its templates at
// (100, 100, 100), and the scene reaches a million units in every direction.
struct ParkingCase
{
    const char* name;
    QVector3D position;
};

// gtest prints the row's name in failure messages instead of raw bytes.
void PrintTo(const ParkingCase& row, std::ostream* out)
{
    *out << row.name;
}

class ParkedElementTest : public testing::TestWithParam<ParkingCase>
{
};

TEST_P(ParkedElementTest, ParkedOnlyWhenMarkedWhereverItStands)
{
    // A fresh element starts unparked at every one of these positions.
    PlacedElement element(GetParam().position);
    EXPECT_FALSE(element.isParked()) << "a placed element";
    element.setParked(true);
    EXPECT_TRUE(element.isParked()) << "a marked template";
    element.setParked(false);
    EXPECT_FALSE(element.isParked());
}

// The generator turns each row's name into the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Positions, ParkedElementTest,
    testing::Values(ParkingCase{"Origin", QVector3D()}, ParkingCase{"JustBeyondFifty", QVector3D(50.01f, 0.0f, 0.0f)},
                    ParkingCase{"ParkingPlace", QVector3D(100.0f, 100.0f, 100.0f)},
                    ParkingCase{"EdgeOfTheReach", QVector3D(1e6f, 0.0f, 0.0f)},
                    ParkingCase{"FarNegativeX", QVector3D(-100.0f, 0.0f, 0.0f)}),
    [](const testing::TestParamInfo<ParkingCase>& info) { return std::string(info.param.name); });

} // namespace
