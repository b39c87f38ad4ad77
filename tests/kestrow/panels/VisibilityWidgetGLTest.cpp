// The visibility panel over the selections layer of a small scene: "All" and "None", the header
// switches, a user's click on a row, the custom-colour switch, the colour buttons, and the panel
// that the layer makes and refills from a colour file.
#include "../selection/SelectionSceneGLFixture.h"

#include "panels/ProteinTypeVisibilityWidget.h"
#include "panels/VisibilityWidget.h"
#include "support/MessageCapture.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class VisibilityWidgetGLTest : public SelectionSceneGLFixture
{
protected:
    void SetUp() override
    {
        SelectionSceneGLFixture::SetUp();
        // A second call on the same manager hands back this same panel rather than a new one, as
        // the first test checks, so tests may call it again freely.
        manager->createVisibilityWidget();
        panel = manager->getVisibilityWidget();
        ASSERT_NE(nullptr, panel);
        // The panel's outgoing commands are only recorded here, never carried out, so a test can
        // check what the panel would send and that outside commands are not echoed back.
        QObject::connect(panel, &VisibilityWidget::sendCommand, [this](const Command& command) {
            sent.append(command);
            return QVariant();
        });
    }

    void TearDown() override
    {
        // One test deletes the panel itself and sets it to null first, so this delete then does
        // nothing.
        delete panel;
        SelectionSceneGLFixture::TearDown();
    }

    QVariant command(const QString& verb, const QString& key, const QVariant& value = QVariant(),
                     const QString& receiver = QStringLiteral("selections"))
    {
        // The sender is null and the receiver defaults to "selections"; the returned QVariant is
        // the panel's reply, invalid for verbs it does not handle.
        return panel->processCommand(Command(nullptr, verb, receiver, key, value));
    }

    // Returns null when the row has no switch of that name, as for the y sides.
    QCheckBox* rowSwitch(int typeId, const char* name) { return panel->getRow(typeId)->findChild<QCheckBox*>(name); }

    // The side flags (info z) of the placed instances 2 to 7, as uploaded.
    QVector<float> placedFlags()
    {
        QVector<float> flags;
        // Six values, for instances 2 to 7; instance 0 is checked on its own where needed.
        for (int i = 2; i < 8; ++i)
            flags << gpuInstanceInfo(i).z();
        return flags;
    }

    // A click gives keyboard focus only in the active window.
    void showActive()
    {
        panel->show();
        QApplication::setActiveWindow(panel);
        QApplication::processEvents();
    }

    VisibilityWidget* panel = nullptr;
    QList<Command> sent;
};

TEST_F(VisibilityWidgetGLTest, LayerMakesOneRowPerIngredientWithItsColour)
{
    // Calling it again must not replace the panel: the manager hands back the same pointer.
    manager->createVisibilityWidget();
    EXPECT_EQ(panel, manager->getVisibilityWidget());
    ASSERT_NE(nullptr, panel->getRow(0));
    ASSERT_NE(nullptr, panel->getRow(1));
    // Only ingredient types 0 and 1 exist, so there is no row for type 2.
    EXPECT_EQ(nullptr, panel->getRow(2));
    EXPECT_EQ(QColor::fromRgbF(0.1, 0.5, 1.0), panel->getRow(0)->getColor());
    auto* button = panel->getRow(1)->findChild<QPushButton*>("typeColor");
    // The button's colour is written as hex bytes: 0x33, 0x80 and 0xff are 51, 128 and 255.
    EXPECT_EQ(QStringLiteral("background-color: #3380ff; border: 1px solid gray;"), button->styleSheet());
}

TEST_F(VisibilityWidgetGLTest, AllAndNoneSetEveryRowAndEveryPlacedInstance)
{
    command("action", "noneVisible");
    for (int type : {0, 1}) {
        EXPECT_EQ(0, panel->getRow(type)->getVisibility());
        EXPECT_EQ(0, manager->getTypeVisibility(type));
    }
    // Hidden instances carry flag 1, while instance 0 keeps 0.
    EXPECT_EQ((QVector<float>{1, 1, 1, 1, 1, 1}), placedFlags());
    EXPECT_EQ(0.0f, gpuInstanceInfo(0).z());

    command("action", "allVisible");
    for (int type : {0, 1}) {
        EXPECT_EQ(15, panel->getRow(type)->getVisibility());
        // A row holds a four-side mask (all on is 15), the manager a wider one (all on is 63).
        EXPECT_EQ(63, manager->getTypeVisibility(type));
    }
    EXPECT_EQ((QVector<float>{0, 0, 0, 0, 0, 0}), placedFlags());
    // The header switches stay as they are.
    EXPECT_TRUE(panel->findChild<QCheckBox*>("xPosVisible")->isChecked());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(VisibilityWidgetGLTest, HeaderSwitchSetsThatSideInEveryRow)
{
    command("set", "xPosVisible", false);
    EXPECT_FALSE(panel->findChild<QCheckBox*>("xPosVisible")->isChecked());
    for (int type : {0, 1}) {
        EXPECT_FALSE(rowSwitch(type, "xPosVisible")->isChecked());
        // With xPos off, the manager reads 7 for both types, where it read 63 with every side on.
        EXPECT_EQ(7, manager->getTypeVisibility(type));
    }
    // Mask 7 keeps quadrants 1, 2 and 4: only the instance at (-0.5, 0, 0.5) is flagged.
    EXPECT_EQ((QVector<float>{0, 1, 0, 0, 0, 0}), placedFlags());

    // A y side has no switch in the rows, but still hands every row's unchanged mask over.
    manager->setTypeVisibility(0, 0, false);
    // Whatever the setTypeVisibility call changed is overwritten, because the y command passes row
    // 0's mask of 7 on to the manager again.
    command("set", "yPosVisible", false);
    EXPECT_EQ(7, manager->getTypeVisibility(0));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(VisibilityWidgetGLTest, OtherReceiversAndVerbsChangeNothing)
{
    command("action", "noneVisible", QVariant(), "modeling");
    EXPECT_EQ(15, panel->getRow(0)->getVisibility());
    // An unknown verb leaves the rows alone and returns an invalid QVariant.
    EXPECT_FALSE(command("render", "allVisible").isValid());
    EXPECT_EQ(15, panel->getRow(0)->getVisibility());
    // "get" answers with the current state of the header switch rather than changing it.
    EXPECT_TRUE(command("get", "xNegVisible").toBool());
    EXPECT_FALSE(command("list", "").toStringList().isEmpty());
}

TEST_F(VisibilityWidgetGLTest, UserClickOnARowSwitchReportsItsMask)
{
    QList<QList<QVariant>> reports;
    QObject::connect(panel->getRow(1), &ProteinTypeVisibilityWidget::visibilityChanged,
                     [&reports](int typeId, int mask, bool inverse) { reports.append({typeId, mask, inverse}); });
    // Without an active window the click would give no focus, and the row would not report it.
    showActive();
    QCheckBox* box = rowSwitch(1, "zPosVisible");
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    ASSERT_EQ(1, reports.size());
    // Row 1 had mask 15; turning zPos off leaves 13, i.e. the bit worth 2 is cleared. The manager
    // then holds 13 too, so the report reaches it.
    EXPECT_EQ((QList<QVariant>{1, 13, false}), reports[0]);
    EXPECT_EQ(13, manager->getTypeVisibility(1));

    // A change written by the program (no focus) reports nothing.
    rowSwitch(0, "zPosVisible")->setChecked(false);
    // Both writes come from the program, without focus, so the report count stays at 1.
    panel->getRow(0)->setVisibility(5);
    EXPECT_EQ(1, reports.size());
    EXPECT_EQ(5, panel->getRow(0)->getVisibility());
}

TEST_F(VisibilityWidgetGLTest, CustomColourSwitchTalksToTheMoleculeRenderer)
{
    showActive();
    auto* box = panel->findChild<QCheckBox*>("useCustomColors");
    box->click();
    ASSERT_EQ(1, sent.size());
    EXPECT_EQ(QStringLiteral("set"), sent[0].command);
    EXPECT_EQ(QStringLiteral("moleculerenderer"), sent[0].receiver);
    EXPECT_EQ(true, sent[0].args.value("useCustomColors"));

    sent.clear();
    // An incoming command for the renderer unchecks the box, and the panel still sends exactly one
    // command carrying the new value.
    command("useCustomColors", "useCustomColors", false, "moleculerenderer");
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(1, sent.size());
    EXPECT_EQ(false, sent[0].args.value("useCustomColors"));
}

TEST_F(VisibilityWidgetGLTest, HeaderSwitchAndButtonsSendToTheSelections)
{
    showActive();
    // The switch starts checked, so this click sends false for zNegVisible.
    panel->findChild<QCheckBox*>("zNegVisible")->click();
    panel->findChild<QPushButton*>("allVisibleAction")->click();
    ASSERT_EQ(2, sent.size());
    EXPECT_EQ(QStringLiteral("set"), sent[0].command);
    EXPECT_EQ(QStringLiteral("selections"), sent[0].receiver);
    EXPECT_EQ(false, sent[0].args.value("zNegVisible"));
    EXPECT_EQ(QStringLiteral("action"), sent[1].command);
    EXPECT_TRUE(sent[1].args.contains("allVisible"));
}

TEST_F(VisibilityWidgetGLTest, EqualColourKeepsTheButtonStyle)
{
    auto* button = panel->getRow(0)->findChild<QPushButton*>("typeColor");
    button->setStyleSheet("marker");
    // Row 0's own colour with a different alpha leaves the style untouched, and type 7, which has
    // no row, changes nothing.
    panel->setCustomColors({{0, QVector4D(0.1f, 0.5f, 1.0f, 0.3f)}, {7, QVector4D(1, 0, 0, 1)}});
    EXPECT_EQ(QStringLiteral("marker"), button->styleSheet());
    panel->setCustomColors({{0, QVector4D(1, 0, 0, 1)}});
    // A different colour rewrites the style: red becomes #ff0000.
    EXPECT_EQ(QStringLiteral("background-color: #ff0000; border: 1px solid gray;"), button->styleSheet());
}

TEST_F(VisibilityWidgetGLTest, LoadedColoursRecolourTheRows)
{
    const TemporaryFolder folder;
    // Only the "actin" entry is in the file, so row 1 turns red and row 0 keeps its colour.
    manager->loadColors(folder.write(QStringLiteral("colours.txt"), "actin:(1, 0, 0, 1)\n"));
    EXPECT_EQ(QColor(Qt::red), panel->getRow(1)->getColor());
    EXPECT_EQ(QColor::fromRgbF(0.1, 0.5, 1.0), panel->getRow(0)->getColor());
}

TEST_F(VisibilityWidgetGLTest, IngredientWithoutReferenceGetsNoRow)
{
    delete panel;
    panel = nullptr;
    // Type 5 has no reference element: it gets no row, and one message is logged for it.
    engine->ingredientTypeIds = {0, 1, 5};
    auto other = std::make_unique<SelectionsManager>(core.get(), renderer.get(),
                                                     std::make_unique<ScriptedRulesEngine>(*engine), nullptr, nullptr,
                                                     &gizmo);
    MessageCapture messages;
    other->createVisibilityWidget();
    EXPECT_EQ(1, messages.texts().size());
    // Fixture's manager still owns the panel pointer it made; the new one has its own.
    EXPECT_EQ(nullptr, other->getVisibilityWidget()->getRow(5));
    EXPECT_NE(nullptr, other->getVisibilityWidget()->getRow(1));
    // The fixture's TearDown deletes only `panel`, so this second panel is deleted here.
    delete other->getVisibilityWidget();
}

} // namespace
