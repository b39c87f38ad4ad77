// The selections layer on the real rules engine: the shared selection list, reference instances
// that text never selects, and elements that leave the scene by the engine's own ways (a removal,
// a cleared scene) leaving the selection, the hovered element and the measurements.
#include "../rules/RulesManagerFixture.h"

#include "selection/SelectionsManager.h"
#include "support/MessageCapture.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Fixture with a reference insulin instance at the origin and three placed ones at x 0.1, 0.2 and
// 0.3, all of type 0, plus a selections layer built last, over the fixture's core, renderer and
// manager.
class SelectionsManagerRulesGLTest : public RulesManagerGLTest
{
protected:
    void SetUp() override
    {
        RulesManagerGLTest::SetUp();
        // Maps type id 0 to the name every instance here is registered under; the tests below look
        // up the reference and the type's instances by id 0.
        manager->setTypeNames({{0, QStringLiteral("insulin")}});
        // Registered first, at the origin, so it is the instance the tests expect
        // getReferenceByType(0) to return.
        reference = registerProtein("insulin", QVector3D(), 0);
        first = registerPlacedProtein("insulin", QVector3D(0.1f, 0, 0));
        second = registerPlacedProtein("insulin", QVector3D(0.2f, 0, 0));
        third = registerPlacedProtein("insulin", QVector3D(0.3f, 0, 0));
        selections = std::make_unique<SelectionsManager>(core.get(), renderer.get(), manager.get(), nullptr, nullptr,
                                                         nullptr, &gizmo);
    }

    void TearDown() override
    {
        // Dropped before the base teardown runs, so the layer is gone before anything the base
        // fixture tears down.
        selections.reset();
        RulesManagerGLTest::TearDown();
    }

    void select(QList<SceneRuleElement*> elements)
    {
        // Selects through the typed text command, as a user would; the result is not asserted here
        // because one test expects the layer to drop some of the given elements.
        selections->processCommand(Command(nullptr, "action", "selections", "select",
                                           selections->getSelectionString(elements)));
    }

    SceneRuleElement* reference = nullptr;
    SceneRuleElement* first = nullptr;
    SceneRuleElement* second = nullptr;
    SceneRuleElement* third = nullptr;
    std::unique_ptr<SelectionsManager> selections;
};

TEST_F(SelectionsManagerRulesGLTest, EngineReadsTheLayersSelectionList)
{
    select({first, third});
    ASSERT_NE(nullptr, manager->getSelectedElements());
    // The engine sees the layer's selection in the order it was given.
    EXPECT_EQ((QList<SceneRuleElement*>{first, third}), *manager->getSelectedElements());
    EXPECT_EQ(manager.get(), selections->getRulesManager());
}

TEST_F(SelectionsManagerRulesGLTest, ReferenceInstanceIsNeverSelectedByText)
{
    ASSERT_EQ(reference, manager->getReferenceByType(0));
    select({reference, second});
    EXPECT_EQ((QList<SceneRuleElement*>{second}), selections->getSelectedElements());
    // Selecting by type id 0 takes the three placed instances and leaves the reference out.
    selections->processCommand(Command(nullptr, "action", "selections", "selectTypeId", 0));
    EXPECT_FALSE(selections->getSelectedElements().contains(reference));
    EXPECT_EQ(3, selections->getSelectedElements().size());
}

TEST_F(SelectionsManagerRulesGLTest, ElementsRemovedByTheEngineLeaveTheLayer)
{
    select({first, second, third});
    selections->setHoveredElement(second->getId(), -1);
    ASSERT_EQ(second, selections->getHoveredElement());
    selections->measureDistance(); // first and second
    select({third, first});
    selections->measureDistance(); // third and first

    // Removing second drops it from the selection, clears the hover that pointed at it and drops
    // the first-second measurement, keeping third-first.
    manager->removeElements({second});
    EXPECT_EQ((QList<SceneRuleElement*>{third, first}), selections->getSelectedElements());
    EXPECT_EQ(nullptr, selections->getHoveredElement());
    EXPECT_EQ(1, selections->getMeasurementCount());

    // Clearing the scene empties both the selection and the remaining measurement.
    manager->clearScene();
    EXPECT_TRUE(selections->getSelectedElements().isEmpty());
    EXPECT_EQ(0, selections->getMeasurementCount());
}

TEST_F(SelectionsManagerRulesGLTest, RemoveSelectedTakesElementsOutOfTheEngine)
{
    select({first, third});
    selections->processCommand(Command(nullptr, "action", "selections", "removeSelected", QVariant()));
    EXPECT_TRUE(selections->getSelectedElements().isEmpty());
    const QSet<ProteinInstanceSceneElement*> remaining = manager->getProteins();
    // getProteins includes the reference instance, hence two rather than one.
    EXPECT_EQ(2, remaining.size()) << "the reference and the second instance remain";
    EXPECT_TRUE(remaining.contains(static_cast<ProteinInstanceSceneElement*>(second)));
}

TEST_F(SelectionsManagerRulesGLTest, MouseEventsReachTheEngine)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    MessageCapture messages; // no picking frame buffers in this scene
    selections->mousePressEvent(&press);
    // The press passes from the layer to the engine, which records the held left button until the
    // release, with no buttons held, reaches it.
    EXPECT_TRUE(manager->isLeftButtonDown());
    selections->mouseReleaseEvent(&release);
    EXPECT_FALSE(manager->isLeftButtonDown());
}

} // namespace
