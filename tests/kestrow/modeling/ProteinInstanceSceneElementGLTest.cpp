// The protein-instance element over a real protein renderer: its pose lives in the renderer's
// instance arrays, with the orientation as a constant frame correction in between.
#include "modeling/ModelingRule.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "plugins/views/ProteinRenderer.h"
#include "support/CoreGLTest.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// SetUp gives type t a bounding-sphere radius of typeRadius * (t + 1), so type 1 gets 40 units and
// type 5 gets 120.
constexpr float typeRadius = 20.0f;
// The renderer gets this as its molecular scaling, and it appears as a factor in the expected
// renderer radius of the bounding-sphere test: 40 * 0.001 * 0.7 = 0.028.
constexpr float scaling = 0.001f;

// The inputs are normalized first, so quaternions that are not unit length still compare. A dot
// product above 1 - 1e-5 lets the two rotations differ by about 0.009 rad, roughly half a degree.
bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    // q and -q are the same rotation.
    return std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 1.0f - 1e-5f;
}

bool nearlyEqual(const QVector3D& a, const QVector3D& b)
{
    // The tolerance is absolute, not relative to the length of the vectors.
    return (a - b).length() < 1e-5f;
}

// Each test gets a fresh renderer on the shared core, with six type radii registered.
class ProteinInstanceSceneElementGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the core exists before the renderer is built from
        // core.get().
        CoreGLTest::SetUp();
        renderer = new ProteinRenderer(core.get());
        renderer->setMolecularScaling(scaling);
        // Types 0 to 5 get radii 20, 40, ..., 120. The vector is indexed by the type stored in the
        // instance info, and one test uses type 5, so it must reach that far.
        for (int type = 0; type < 6; ++type)
            renderer->proteinBoundingSpheresRadii.push_back(typeRadius * float(type + 1));
    }

    void TearDown() override
    {
        // Elements made in a test body are unique_ptr locals. They are destroyed when the body
        // returns, which is before TearDown, so no element outlives the renderer it points at.
        delete renderer;
        CoreGLTest::TearDown();
    }

    // Appends an instance and returns its element.
    std::unique_ptr<ProteinInstanceSceneElement> addInstance(QVector4D position, int type,
                                                             QString name = QStringLiteral("1ABC"))
    {
        // Each instance starts with the identity rotation and the type in the x of its info
        // vector. The returned index is what the element is built from.
        const int index = renderer->addProteinInstance(position, QQuaternion(), QVector4D(float(type), 0, 1, 0));
        return std::make_unique<ProteinInstanceSceneElement>(index, name, renderer);
    }

    ProteinRenderer* renderer = nullptr;
};

// The three earlier instances take indices 0 to 2, so this one gets index 3. A protein element
// reports type 1, while skeletal models report 2.
TEST_F(ProteinInstanceSceneElementGLTest, NewElementReadsItsIndexAndTypeFromTheRenderer)
{
    for (int i = 0; i < 3; ++i)
        addInstance(QVector4D(), 0);
    const auto element = addInstance(QVector4D(1, 2, 3, 1), 5);
    EXPECT_EQ(element->getId(), 3);
    EXPECT_EQ(element->getProteinTypeId(), 5);
    EXPECT_EQ(element->getType(), 1);
    EXPECT_TRUE(element->isVisible());
    EXPECT_EQ(element->getScale(), QVector3D(1, 1, 1));
    EXPECT_EQ(element->getPlacementIndex(), -1);
    EXPECT_EQ(element->getPosition(), QVector3D(1, 2, 3));
    EXPECT_EQ(element->getPosition4D(), QVector4D(1, 2, 3, 1));
    // The type is cached: a later change of the renderer's info does not reach it.
    renderer->proteinInstanceInfos[3].setX(2.0f);
    EXPECT_EQ(element->getProteinTypeId(), 5);
}

TEST_F(ProteinInstanceSceneElementGLTest, LabelPadsTheIdToFiveDigits)
{
    const auto element = addInstance(QVector4D(), 0);
    // Ids are zero-padded to five digits but not cut, so 123456 keeps all six digits.
    const struct {
        int id;
        const char* label;
    } cases[] = {{42, "PI [1ABC]: 00042"}, {0, "PI [1ABC]: 00000"}, {123456, "PI [1ABC]: 123456"}};
    for (const auto& c : cases) {
        element->setId(c.id);
        EXPECT_EQ(element->getLabel(), QString::fromLatin1(c.label));
    }
}

TEST_F(ProteinInstanceSceneElementGLTest, NameIsFixedAtConstruction)
{
    const auto element = addInstance(QVector4D(), 0, QStringLiteral("2XYZ"));
    // setName has no effect on this element: the name given at construction stays.
    element->setName(QStringLiteral("other"));
    EXPECT_EQ(element->getName(), QStringLiteral("2XYZ"));
}

TEST_F(ProteinInstanceSceneElementGLTest, PositionIsWrittenIntoTheRendererKeepingW)
{
    const auto element = addInstance(QVector4D(1, 2, 3, 0.5f), 0);
    // The second argument is false, yet the renderer's position array already holds the new
    // position, as the next line checks.
    element->setPosition(QVector3D(4, 5, 6), false);
    // The w of 0.5 given at creation survives the 3D setter.
    EXPECT_EQ(renderer->getProteinInstancePosition(element->getId()), QVector4D(4, 5, 6, 0.5f));
    EXPECT_EQ(element->getPosition(), QVector3D(4, 5, 6));
}

TEST_F(ProteinInstanceSceneElementGLTest, OrientationIsTheInverseOfTheRotationItLeaves)
{
    const auto element = addInstance(QVector4D(), 0);
    const QQuaternion orientation = QQuaternion::fromAxisAndAngle(1.0f, 1.0f, 0.0f, 70.0f);
    // The element's rotation becomes the inverse of the orientation, so the renderer's product
    // rotation * orientation is the identity: both facts are checked below.
    element->setOrientation(orientation, false);
    EXPECT_TRUE(sameRotation(element->getRotation(), orientation.inverted()));
    EXPECT_TRUE(sameRotation(renderer->getProteinInstanceRotation(element->getId()), QQuaternion()));
    EXPECT_EQ(element->getOrientation(), orientation);
}

TEST_F(ProteinInstanceSceneElementGLTest, RotationComesBackThroughTheOrientation)
{
    const auto element = addInstance(QVector4D(), 0);
    // A 90 degree turn about Z as the correction, with an unrelated rotation on top, so a wrong
    // order of multiplication would show.
    const QQuaternion orientation = QQuaternion::fromAxisAndAngle(0.0f, 0.0f, 1.0f, 90.0f);
    const QQuaternion rotation = QQuaternion::fromAxisAndAngle(0.3f, -1.0f, 0.2f, 125.0f);
    element->setOrientation(orientation, false);
    element->setRotation(rotation, false);
    EXPECT_TRUE(sameRotation(element->getRotation(), rotation));
    // The renderer draws the rotation with the correction applied first.
    EXPECT_TRUE(sameRotation(renderer->getProteinInstanceRotation(element->getId()), rotation * orientation));
}

TEST_F(ProteinInstanceSceneElementGLTest, FrameFollowsTheRotation)
{
    const auto element = addInstance(QVector4D(), 0);
    // A quarter turn about X takes the base frame (normal +Y, axis +Z, side +X) to normal +Z, axis
    // -Y, and side +X unchanged.
    element->setRotation(QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, 90.0f), false);
    EXPECT_TRUE(nearlyEqual(element->getNormal(), QVector3D(0, 0, 1)));
    EXPECT_TRUE(nearlyEqual(element->getAxis(), QVector3D(0, -1, 0)));
    EXPECT_TRUE(nearlyEqual(element->getSide(), QVector3D(1, 0, 0)));
}

TEST_F(ProteinInstanceSceneElementGLTest, CustomBoundingSphereMovesTheCentreOrSetsTheRadius)
{
    // Type 1 gives a radius of 40 units before scaling.
    const auto element = addInstance(QVector4D(1, 2, 3, 0), 1);
    element->setRotation(QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, 90.0f), false);
    // 2 * 20 = 40 is the type-1 radius, and 40 * 0.001 * 0.7 = 0.028.
    const float rendererRadius = 2.0f * typeRadius * scaling * 0.7f;
    const struct {
        const char* label;
        QVector4D custom;
        QVector4D expected;
    } cases[] = {
        {"none set", QVector4D(), QVector4D(1, 2, 3, rendererRadius)},
        {"offset turned with the element", QVector4D(0, 0.01f, 0, 0), QVector4D(1, 2, 3.01f, rendererRadius)},
        {"radius only", QVector4D(0, 0, 0, 0.05f), QVector4D(1, 2, 3, 0.05f)},
        {"negative radius keeps the renderer's", QVector4D(0.5f, 0, 0, -1.0f), QVector4D(1.5f, 2, 3, rendererRadius)},
    };
    // The cases run in order on the same element, and each call to setCustomBoundingSphere
    // replaces the one before. The offset (0, 0.01, 0) turned a quarter about X becomes (0, 0,
    // 0.01), so the centre moves to z 3.01. The offset (0.5, 0, 0) lies on the rotation axis and
    // stays, so the centre moves to x 1.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        element->setCustomBoundingSphere(c.custom);
        const QVector4D sphere = element->getBoundingSphere();
        EXPECT_LT((sphere - c.expected).length(), 1e-5f) << sphere.x() << " " << sphere.y() << " " << sphere.z()
                                                         << " " << sphere.w();
    }
}

TEST_F(ProteinInstanceSceneElementGLTest, CloneStandsAtTheOriginWithANewIndex)
{
    // The original uses type 4 and its own name, so the copy can be checked against values that
    // differ from the defaults.
    auto original = addInstance(QVector4D(1, 2, 3, 0), 4, QStringLiteral("3DEF"));
    auto parent = addInstance(QVector4D(), 0);
    auto child = addInstance(QVector4D(), 0);
    // The same rule serves both links; only the tree structure matters here.
    ModelingRule rule(QStringLiteral("1ABC"), QStringLiteral("3DEF"), 0);
    parent->addChild(&rule, original.get());
    original->addChild(&rule, child.get());
    const QQuaternion orientation = QQuaternion::fromAxisAndAngle(0.0f, 1.0f, 0.0f, 30.0f);
    original->setOrientation(orientation, false);
    original->setRotation(QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, 45.0f), false);
    original->setCustomBoundingSphere(QVector4D(0, 0.01f, 0, 0.02f));
    original->setPlacementIndex(7);
    original->setVisible(false);
    original->setCollisionExcluded(true);
    original->setScale(QVector3D(2, 2, 2));
    // The count is taken right before clone(), so the new instance is expected at index
    // instancesBefore, the end of the renderer's arrays.
    const int instancesBefore = renderer->getInstancesCount();

    std::unique_ptr<SceneRuleElement> copy(original->clone());

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getId(), instancesBefore);
    EXPECT_EQ(renderer->getInstancesCount(), instancesBefore + 1);
    // The copy's w is 0 as well, and the original keeps its own position.
    EXPECT_EQ(copy->getPosition4D(), QVector4D(0, 0, 0, 0));
    EXPECT_EQ(original->getPosition(), QVector3D(1, 2, 3));
    // Equal info and equal stored renderer rotations mean that the type and the
    // orientation-corrected rotation were carried over together.
    EXPECT_EQ(renderer->getProteinInstanceInfo(copy->getId()), renderer->getProteinInstanceInfo(original->getId()));
    EXPECT_EQ(renderer->getProteinInstanceRotation(copy->getId()),
              renderer->getProteinInstanceRotation(original->getId()));
    EXPECT_TRUE(sameRotation(copy->getRotation(), original->getRotation()));
    EXPECT_EQ(copy->getName(), QStringLiteral("3DEF"));
    EXPECT_EQ(copy->getProteinTypeId(), 4);
    EXPECT_EQ(copy->getOrientation(), orientation);
    EXPECT_EQ(copy->getCustomBoundingSphere(), QVector4D(0, 0.01f, 0, 0.02f));
    // Links, flags and scale stay with the original.
    EXPECT_EQ(copy->getParent(), nullptr);
    // Mask 3 asks for children of both kinds.
    EXPECT_TRUE(copy->getChildren(3).isEmpty());
    EXPECT_EQ(copy->getPlacementIndex(), -1);
    EXPECT_TRUE(copy->isVisible());
    EXPECT_FALSE(copy->isCollisionExcluded());
    EXPECT_EQ(copy->getScale(), QVector3D(1, 1, 1));
}

} // namespace
