// Typed moves and turns of the selections layer (commands, align, "normal to" an axis) on the real
// rules engine: afterwards the collision structure finds the element at its new place, and no
// longer at its old one.
#include "../rules/RulesManagerFixture.h"

#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "modeling/DisplayUnits.h"
#include "panels/SelectionsWidget.h"
#include "selection/SelectionsManager.h"

#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TypedMoveCase
{
    const char* name;
    const char* verb;
    const char* key;
    // Filled in with the display-unit text of the target where the command takes a position.
    QString value;
    QVector3D start;
    // Offset of the element's own bounding sphere from its centre (null: the protein's sphere).
    QVector4D customSphere;
    // Where the element's bounding sphere lies after the command (hand-computed).
    QVector3D sphereAfter;
};

QString positionText(QVector3D scenePosition)
{
    const QVector3D shown = toDisplayUnits(scenePosition);
    return QStringLiteral("x=%1;y=%2;z=%3").arg(double(shown.x())).arg(double(shown.y())).arg(double(shown.z()));
}

class SelectionsManagerMovesGLTest : public RulesManagerGLTest
{
protected:
    void SetUp() override
    {
        RulesManagerGLTest::SetUp();
        makeSelections();
    }

    void makeSelections()
    {
        selections = std::make_unique<SelectionsManager>(core.get(), renderer.get(), manager.get(), nullptr, nullptr,
                                                         nullptr, &gizmo);
    }

    void restartScene()
    {
        selections.reset();
        restart();
        makeSelections();
    }

    void TearDown() override
    {
        selections.reset();
        RulesManagerGLTest::TearDown();
    }

    void select(QList<SceneRuleElement*> elements)
    {
        selections->processCommand(Command(nullptr, "action", "selections", "select",
                                           selections->getSelectionString(elements)));
        ASSERT_EQ(elements, selections->getSelectedElements());
    }

    // A probe, not registered itself, whose collision query answers what lies at place.
    SceneRuleElement* elementAt(QVector3D place)
    {
        ProteinInstanceSceneElement* probe = addProtein("PROBE", place);
        return manager->getCollisionDetection()->isInCollision(probe, 1.0f);
    }

    std::unique_ptr<SelectionsManager> selections;
};

TEST_F(SelectionsManagerMovesGLTest, TypedMovesAndTurnsAreSeenByTheCollisionTests)
{
    const QVector4D offCentre(0.2f, 0.0f, 0.0f, 0.02f);
    const TypedMoveCase cases[] = {
        {"set position", "set", "position", positionText(QVector3D(-0.2f, 0.0f, 0.0f)), QVector3D(0.2f, 0.2f, 0.2f),
         QVector4D(), QVector3D(-0.2f, 0.0f, 0.0f)},
        {"reset position", "action", "resetPosition", QString(), QVector3D(0.2f, 0.2f, 0.2f), QVector4D(),
         QVector3D(0.0f, 0.0f, 0.0f)},
        // Half a turn about z takes the sphere from the centre's +x side to its -x side.
        {"set rotation", "set", "rotation", QStringLiteral("x=0;y=0;z=180"), QVector3D(0.0f, 0.2f, 0.0f), offCentre,
         QVector3D(-0.2f, 0.2f, 0.0f)},
        // Turning the element's up axis (y) onto +x turns its own +x onto -y.
        {"normal to +x", "action", "normPosX", QString(), QVector3D(0.0f, 0.2f, 0.0f), offCentre,
         QVector3D(0.0f, 0.0f, 0.0f)},
    };
    for (const TypedMoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        restartScene();
        ProteinInstanceSceneElement* moved = registerPlacedProtein("ACTIN", c.start);
        if (!c.customSphere.isNull()) {
            moved->setCustomBoundingSphere(c.customSphere);
            manager->elementMoved(moved);
        }
        const QVector3D sphereBefore = moved->getBoundingSphere().toVector3D();
        ASSERT_EQ(nullptr, elementAt(c.sphereAfter));
        ASSERT_EQ(moved, elementAt(sphereBefore));
        select({moved});

        selections->processCommand(Command(nullptr, c.verb, "selections", c.key, c.value));

        EXPECT_LT((moved->getBoundingSphere().toVector3D() - c.sphereAfter).length(), 1e-4f);
        EXPECT_EQ(moved, elementAt(c.sphereAfter));
        EXPECT_EQ(nullptr, elementAt(sphereBefore));
    }
}

TEST_F(SelectionsManagerMovesGLTest, AlignedElementsAreSeenAtTheirNewPlace)
{
    ProteinInstanceSceneElement* anchor = registerPlacedProtein("ACTIN", QVector3D(-0.2f, -0.25f, -0.25f));
    ProteinInstanceSceneElement* moved = registerPlacedProtein("ACTIN", QVector3D(0.2f, 0.2f, 0.2f));
    const QVector3D aligned(-0.2f, 0.2f, 0.2f);
    ASSERT_EQ(nullptr, elementAt(aligned));
    select({anchor, moved});

    selections->processCommand(Command(nullptr, "action", "selections", "alignX", QString()));

    EXPECT_EQ(aligned, moved->getPosition());
    EXPECT_EQ(moved, elementAt(aligned));
    EXPECT_EQ(nullptr, elementAt(QVector3D(0.2f, 0.2f, 0.2f)));
}

// What the Selections panel sends when a position field changes, echoed by the console and typed
// back, moves the selection exactly as the panel's own command did.
TEST_F(SelectionsManagerMovesGLTest, EchoedPanelMoveTypedBackMovesTheSameWay)
{
    ProteinInstanceSceneElement* moved = registerPlacedProtein("ACTIN", QVector3D(0.2f, 0.2f, 0.2f));
    ProteinInstanceSceneElement* typed = registerPlacedProtein("ACTIN", QVector3D(0.2f, -0.2f, 0.2f));
    const Command panelMove(nullptr, "set", "selections", "position",
                            SelectionsWidget::vectorToText(toDisplayUnits(QVector3D(-0.1f, 0.05f, 0.15f))));
    select({moved});
    selections->processCommand(panelMove);

    CommandLine commandLine(core.get());
    commandLine.init();
    commandLine.registerICommand(selections.get());
    std::unique_ptr<CommandLineWidget> console(commandLine.getWidget());
    auto* text = console->findChild<QTextEdit*>("textEdit");
    ASSERT_NE(nullptr, text);
    select({typed});
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(CommandLine::echoText(panelMove) + "\n");

    EXPECT_LT((typed->getPosition() - moved->getPosition()).length(), 1e-6f)
        << "typed " << CommandLine::echoText(panelMove).toStdString();
    EXPECT_LT((moved->getPosition() - QVector3D(-0.1f, 0.05f, 0.15f)).length(), 1e-5f);
}

} // namespace
