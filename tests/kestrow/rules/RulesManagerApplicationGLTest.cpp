// The rules manager's paths that apply rules: registering a model, and re-applying while and after
// a model is dragged with the handles.
#include "RulesManagerFixture.h"

#include "modeling/ModelingRuleRelation.h"
#include "support/QtPrinters.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// maxCount caps each application at three, and with collisions off all three always fit, so every
// application should place exactly this many.
constexpr int placedPerApplication = 3;

// The button is passed both as the event's button and as the held buttons; for the move event this
// is NoButton.
QMouseEvent mouseEvent(QEvent::Type type, Qt::MouseButton button)
{
    return QMouseEvent(type, QPointF(5, 5), button, button, Qt::NoModifier);
}

class RulesManagerApplicationGLTest : public RulesManagerGLTest
{
protected:
    void SetUp() override
    {
        RulesManagerGLTest::SetUp();
        // Three instances of A around the model's skeleton, 0.01 away, without collision tests.
        rule.addRelation(new ModelingRuleRelation(QQuaternion(), 0.01f, -1));
        rule.setMaxCount(placedPerApplication);
        rule.setCollisionDetection(false);
        // The reference protein A at the origin is counted in the manager's proteins, which is why
        // the counts below are 1 + placedPerApplication.
        registerProtein("A", QVector3D());
    }

    SkeletalModel* newModel()
    {
        // A skeleton 0.1 long along x, centred on the origin; each call gives a new model holding
        // the fixture's rule.
        auto* model = new SkeletalModel(new LineSkeleton(QVector3D(-0.05f, 0, 0), QVector3D(0.05f, 0, 0)), "");
        model->addRule(&rule);
        return model;
    }

    // The elements the rule placed under the model, each registered.
    QSet<SceneRuleElement*> placedUnder(SkeletalModel* model)
    {
        const QSet<SceneRuleElement*> placed = model->getElements(&rule);
        for (SceneRuleElement* element : placed)
            EXPECT_TRUE(isRegistered(element));
        return placed;
    }

    // Owned by the fixture, so it outlives every model that holds a pointer to it.
    ModelingRule rule{"", "A", ModelingRule::parentChildDistance};
};

TEST_F(RulesManagerApplicationGLTest, ModelRegisteredTwiceAppliesItsRulesOnce)
{
    SkeletalModel* model = newModel();
    manager->registerElement(model, true, nullptr);
    const QSet<SceneRuleElement*> first = placedUnder(model);
    ASSERT_EQ(first.size(), placedPerApplication);
    // A second registration of a model already registered must not apply the rule again: the
    // placed set stays the same and no extra proteins appear.
    manager->registerElement(model, true, nullptr);
    EXPECT_EQ(placedUnder(model), first);
    EXPECT_EQ(manager->getProteins().size(), 1 + placedPerApplication);
}

TEST_F(RulesManagerApplicationGLTest, ReleaseAfterADragPlacesTheModelsElementsAgainAroundItsNewPose)
{
    SkeletalModel* model = newModel();
    manager->registerElement(model, true, nullptr);
    const QSet<SceneRuleElement*> before = placedUnder(model);
    ASSERT_EQ(before.size(), placedPerApplication);
    selection = {model};
    manager->setReapplyOnMouse(true);
    // The handle is in use when the button goes down, so the release below ends a handle drag.
    gizmo.usingHandle = true;
    auto press = mouseEvent(QEvent::MouseButtonPress, Qt::LeftButton);
    manager->processMousePress(&press);

    // The model is moved between press and release, as a drag would move it.
    model->setPosition(QVector3D(0.2f, 0, 0), false);
    auto release = mouseEvent(QEvent::MouseButtonRelease, Qt::LeftButton);
    manager->processMouseRelease(&release);

    const QSet<SceneRuleElement*> after = placedUnder(model);
    EXPECT_EQ(after.size(), placedPerApplication);
    for (SceneRuleElement* old : before)
        EXPECT_FALSE(isRegistered(old));
    for (SceneRuleElement* element : after) {
        const QVector3D position = element->getPosition();
        // Each new element lies 0.01 from the moved skeleton, which now runs from x = 0.15 to
        // 0.25; an element placed around the old pose would miss by about 0.15 or more.
        EXPECT_NEAR((model->getSkeleton()->getClosestPoint(position) - position).length(), 0.01f, 1e-4f)
            << "placed around the dragged skeleton";
        EXPECT_EQ(renderer->getProteinInstancePosition(element->getId()).toVector3D(), position);
    }
    // Only the reference protein and the three new elements remain in the renderer; the old ones
    // are gone from it too.
    EXPECT_EQ(int(renderer->getProteinInstancePositions().size()), 1 + placedPerApplication);
    // GPU updates must be on again once the drag has ended.
    EXPECT_TRUE(manager->areGPUUpdatesEnabled());
}

TEST_F(RulesManagerApplicationGLTest, DragWithReapplicationPlacesEveryRuleAgainOnEachMove)
{
    SkeletalModel* model = newModel();
    manager->registerElement(model, true, nullptr);
    const QSet<SceneRuleElement*> before = placedUnder(model);
    selection = {model};
    manager->setReapplyOnMouse(true);
    // Here the pointer is only over the gizmo at press; the reapplication must follow the mouse
    // move, not a release.
    gizmo.over = true;
    auto press = mouseEvent(QEvent::MouseButtonPress, Qt::LeftButton);
    manager->processMousePress(&press);
    model->setPosition(QVector3D(0.0f, 0.1f, 0), false);
    auto move = mouseEvent(QEvent::MouseMove, Qt::NoButton);
    manager->processMouseMove(&move);

    const QSet<SceneRuleElement*> after = placedUnder(model);
    EXPECT_EQ(after.size(), placedPerApplication);
    // None of the old elements survive; each move replaces them all.
    EXPECT_FALSE(after.intersects(before));
}

} // namespace
