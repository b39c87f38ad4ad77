// The selections layer makes its selections panel once and feeds it every frame while the panel is
// shown and something is selected: the mean position and the Euler angles of the normalised sum
// of the rotations.
#include "../selection/SelectionSceneGLFixture.h"

#include "modeling/DisplayUnits.h"
#include "panels/SelectionsWidget.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <gtest/gtest.h>

namespace {

class SelectionsManagerPanelsGLTest : public SelectionSceneGLFixture
{
protected:
    void TearDown() override
    {
        delete manager->getSelectionsWidget();
        SelectionSceneGLFixture::TearDown();
    }

    double field(const char* name)
    {
        return manager->getSelectionsWidget()->findChild<QDoubleSpinBox*>(name)->value();
    }
};

TEST_F(SelectionsManagerPanelsGLTest, PanelIsMadeOnce)
{
    EXPECT_EQ(nullptr, manager->getSelectionsWidget());
    manager->createWidget();
    SelectionsWidget* first = manager->getSelectionsWidget();
    ASSERT_NE(nullptr, first);
    manager->createWidget();
    EXPECT_EQ(first, manager->getSelectionsWidget());
}

TEST_F(SelectionsManagerPanelsGLTest, VisiblePanelShowsMeanPositionAndNormalisedRotationSum)
{
    manager->createWidget();
    protein(2)->setRotation(QQuaternion::fromEulerAngles(0, 60, 0), false);
    protein(7)->setRotation(QQuaternion::fromEulerAngles(0, 120, 0), false);
    manager->selectElements({protein(2), protein(7)}); // mean (0.75, 1, 1.75)

    manager->render();
    EXPECT_EQ(0.0, field("posY")) << "a hidden panel is not fed";
    EXPECT_EQ(0.0, field("rotY"));

    manager->getSelectionsWidget()->show();
    manager->render();
    EXPECT_NEAR(toDisplayUnits(1.0f), field("posY"), 1e-3);
    // The sum of the two turns halves the way between them; their product would give 180.
    EXPECT_NEAR(90.0, field("rotY"), 1e-2);

    manager->selectElements({});
    manager->getSelectionsWidget()->findChild<QDoubleSpinBox*>("posY")->setValue(0.0);
    manager->render();
    EXPECT_EQ(0.0, field("posY")) << "an empty selection feeds nothing";
}

} // namespace
