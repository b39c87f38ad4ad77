// The molecule renderer's settings form: its controls and initial state, the answers to each
// verb and receiver, the values written back without sending, and what user edits send.
#include "plugins/views/MoleculeRendererWidget.h"

#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Args = QMap<QString, QVariant>;

class MoleculeRendererWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registering Command first lets QSignalSpy store the Command argument of sendCommand, so
        // the tests can take it back out with value<Command>().
        qRegisterMetaType<Command>();
        form = std::make_unique<MoleculeRendererWidget>();
    }

    // Wraps the arguments in a Command with a null sender and returns the form's answer unchanged;
    // the tests read a null QVariant as "not answered".
    QVariant send(const QString& verb, const QString& receiver, const Args& args)
    {
        return form->processCommand(Command(nullptr, verb, receiver, args));
    }

    // Looks up a child by object name and type. When the child is missing, a non-fatal failure
    // naming it is recorded and nullptr comes back, so a caller that goes on to use the pointer
    // needs an ASSERT first to stop the test.
    template <typename T>
    T* control(const char* name)
    {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(nullptr, found) << name;
        return found;
    }

    std::unique_ptr<MoleculeRendererWidget> form;
};

TEST_F(MoleculeRendererWidgetTest, FormHoldsTheBoundControlsInTheirInitialState)
{
    EXPECT_EQ("MoleculeRendererWidget", form->objectName());
    EXPECT_EQ("Form", form->windowTitle());
    EXPECT_EQ("moleculerenderer", form->getName());
    // The combo starts on its first item, so the initial style is "Don't Render"; indices 1 and 2
    // hold the other two styles, which the edit test uses again.
    QComboBox* style = control<QComboBox>("style");
    ASSERT_NE(nullptr, style);
    EXPECT_EQ(3, style->count());
    EXPECT_EQ("Don't Render", style->currentText());
    EXPECT_EQ("Ghosting", style->itemText(1));
    EXPECT_EQ("Contours", style->itemText(2));
    // These seven checkboxes start unchecked; only enableSSAO and enableTransparency below start
    // checked.
    for (const char* name : {"newDrawcall", "computeOcclusionColling", "useOcclusionCulling", "copyAllMoleculesToFbo",
                             "ghosting", "showDepth", "showOcclusionBuffer"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(nullptr, control<QCheckBox>(name));
        EXPECT_FALSE(control<QCheckBox>(name)->isChecked());
    }
    EXPECT_TRUE(control<QCheckBox>("enableSSAO")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("enableTransparency")->isChecked());
    // The spin box runs up to 99 and starts at 1. The cut plane takes three decimals in 0 to 16
    // with step 1, starts at 0 and is enabled, as is its label.
    EXPECT_EQ(1, control<QSpinBox>("visibilityFlagToCull")->value());
    EXPECT_EQ(99, control<QSpinBox>("visibilityFlagToCull")->maximum());
    EXPECT_EQ(3, control<QDoubleSpinBox>("cutPlane")->decimals());
    EXPECT_DOUBLE_EQ(16.0, control<QDoubleSpinBox>("cutPlane")->maximum());
    EXPECT_DOUBLE_EQ(0.0, control<QDoubleSpinBox>("cutPlane")->minimum());
    EXPECT_DOUBLE_EQ(1.0, control<QDoubleSpinBox>("cutPlane")->singleStep());
    EXPECT_DOUBLE_EQ(0.0, control<QDoubleSpinBox>("cutPlane")->value());
    EXPECT_TRUE(control<QDoubleSpinBox>("cutPlane")->isEnabled());
    EXPECT_TRUE(control<QLabel>("label_13")->isEnabled());
    EXPECT_TRUE(control<QDoubleSpinBox>("cutPlane")->toolTip().isEmpty());
    EXPECT_EQ("Statuses", control<QGroupBox>("statusesGroup")->title());
    EXPECT_EQ("Enable per-instance transparency", control<QLabel>("enableAlphaLabel")->text());
    // Every status label stays empty until updateStatuses fills it.
    for (const char* status : {"mFadeCurrentAlpha", "cutPlanePosition", "cutPlaneNormal", "mCutPlaneCurrentPerc",
                               "proteinInstancesCount", "sphereBatchesNum"})
        EXPECT_TRUE(control<QLabel>(status)->text().isEmpty()) << status;
}

TEST_F(MoleculeRendererWidgetTest, ListAnswersOnlyWhenAddressed)
{
    // An empty receiver gets the same twelve lines as the form's own name, and any other receiver
    // gets a null answer.
    const QStringList lines = send("list", "", Args()).toStringList();
    EXPECT_EQ(lines, send("list", "moleculerenderer", Args()).toStringList());
    EXPECT_EQ(12, lines.size()) << lines.join("\n").toStdString();
    EXPECT_TRUE(send("list", "modeling", Args()).isNull());
}

TEST_F(MoleculeRendererWidgetTest, GetAnswersWithTheFirstNamedControl)
{
    // The control is set directly so the answer can be checked against a known value; it comes
    // back as a double, not as text.
    control<QDoubleSpinBox>("cutPlane")->setValue(2.5);
    const QVariant cut = send("get", "moleculerenderer", Args{{"cutPlane", QVariant()}});
    EXPECT_EQ(QMetaType::Double, int(cut.type()));
    EXPECT_DOUBLE_EQ(2.5, cut.toDouble());
    // A key naming no control of the form gets a null answer, and so does any receiver other than
    // moleculerenderer.
    EXPECT_TRUE(send("get", "moleculerenderer", Args{{"useCustomColors", QVariant()}}).isNull());
    EXPECT_TRUE(send("get", "modeling", Args{{"cutPlane", QVariant()}}).isNull());
}

TEST_F(MoleculeRendererWidgetTest, SetWritesControlsWithoutSendingAndIgnoresOtherKeys)
{
    // The spy counts sendCommand emissions; set writes values into the controls without emitting,
    // so the count must stay zero.
    QSignalSpy sent(form.get(), &MoleculeRendererWidget::sendCommand);
    // Keys with no matching control (useCustomColors, enableContours, enableSecondaryParts) are
    // skipped, and the combo is matched by its item text.
    EXPECT_TRUE(send("set", "moleculerenderer",
                     Args{{"enableSSAO", false}, {"style", "Contours"}, {"useCustomColors", true},
                          {"enableContours", false}, {"enableSecondaryParts", false}})
                    .isNull());
    EXPECT_FALSE(control<QCheckBox>("enableSSAO")->isChecked());
    EXPECT_EQ("Contours", control<QComboBox>("style")->currentText());
    EXPECT_EQ(0, sent.count());

    // Neither a set addressed to another receiver nor the action verb changes enableSSAO, which
    // stays false from the earlier set, and neither sends anything.
    send("set", "modeling", Args{{"enableSSAO", true}});
    send("action", "moleculerenderer", Args{{"exportData", QVariant()}});
    EXPECT_FALSE(control<QCheckBox>("enableSSAO")->isChecked());
    EXPECT_EQ(0, sent.count());
}

TEST_F(MoleculeRendererWidgetTest, UserEditsSendSetCommandsNamedByTheControl)
{
    QSignalSpy sent(form.get(), &MoleculeRendererWidget::sendCommand);
    // Changing the controls from code counts as an edit here: each change sends exactly one
    // command, in the order the changes were made.
    control<QCheckBox>("showOcclusionBuffer")->setChecked(true);
    control<QComboBox>("style")->setCurrentIndex(1);
    ASSERT_EQ(2, sent.count());
    const Command toggled = sent.at(0).at(0).value<Command>();
    EXPECT_EQ("set", toggled.command);
    EXPECT_EQ("moleculerenderer", toggled.receiver);
    EXPECT_EQ(Args({{"showOcclusionBuffer", true}}), toggled.args);
    // The sender is compared after a cast to ICommand*, because converting the form to that base
    // may move the pointer, so the raw form address could differ.
    EXPECT_EQ(static_cast<void*>(static_cast<ICommand*>(form.get())), toggled.sender);
    // The combo sends the new item's text, not its index: index 1 reads "Ghosting".
    EXPECT_EQ(Args({{"style", QString("Ghosting")}}), sent.at(1).at(0).value<Command>().args);
}

TEST_F(MoleculeRendererWidgetTest, StatusesFillTheValueLabels)
{
    // The values keep their own types: a float, a quint64 and an unsigned int.
    form->updateStatuses(Args{{"mFadeCurrentAlpha", 0.5f},
                              {"proteinInstancesCount", quint64(12345)},
                              {"sphereBatchesNum", 7u}});
    EXPECT_EQ("0.5", control<QLabel>("mFadeCurrentAlpha")->text());
    // The 64-bit count is shown in exponent form with four significant digits, so 12345 becomes
    // 1.235e+04, while the small unsigned value stays plain.
    EXPECT_EQ("1.235e+04", control<QLabel>("proteinInstancesCount")->text());
    EXPECT_EQ("7", control<QLabel>("sphereBatchesNum")->text());
}

} // namespace
