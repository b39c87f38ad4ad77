// The dialog of caller-supplied widgets: its form, where added widgets go, null widgets, and the
// results of OK and Cancel.
#include "gui/ButtonsDialog.h"

#include "support/QtPrinters.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Finds the content area by its object name "widget". Tests compare this pointer with layout cells
// and with the parents of added widgets, so a renamed area yields null and fails those checks.
QWidget* contentArea(const ButtonsDialog& dialog)
{
    return dialog.findChild<QWidget*>("widget");
}

// Checks the fixed form: name, title, size, a horizontal box with just Ok and Cancel, and an outer
// grid holding the content area in row 0 above the buttons in row 1.
TEST(ButtonsDialogTest, FormHasTheContentAreaAboveOkAndCancel)
{
    ButtonsDialog dialog;
    EXPECT_EQ(QString("ButtonsDialog"), dialog.objectName());
    EXPECT_EQ(QString("Dialog"), dialog.windowTitle());
    EXPECT_EQ(QSize(400, 300), dialog.size());
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(nullptr, buttons);
    EXPECT_EQ(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, buttons->standardButtons());
    EXPECT_EQ(Qt::Horizontal, buttons->orientation());
    auto* outer = dialog.findChild<QGridLayout*>("gridLayout");
    ASSERT_NE(nullptr, outer);
    EXPECT_EQ(contentArea(dialog), outer->itemAtPosition(0, 0)->widget());
    EXPECT_EQ(buttons, outer->itemAtPosition(1, 0)->widget());
}

TEST(ButtonsDialogTest, NamedDialogKeepsItsName)
{
    class NamedDialog : public ButtonsDialog
    {
    public:
        // The subclass constructor runs after the base one, so the name it sets must survive
        // whatever name the base gave.
        NamedDialog() { setObjectName("pickColours"); }
    };
    NamedDialog dialog;
    EXPECT_EQ(QString("pickColours"), dialog.objectName());
}

TEST(ButtonsDialogTest, AddedWidgetsGoIntoTheContentAreaAndDieWithTheDialog)
{
    // QPointer turns null when its label is deleted, which lets the check after the dialog's scope
    // see whether the dialog took ownership.
    QPointer<QLabel> label = new QLabel("first");
    QPointer<QLabel> second = new QLabel("second");
    {
        ButtonsDialog dialog;
        auto* content = dialog.findChild<QGridLayout*>("gridLayout_2");
        const int itemsBefore = content->count();
        // A null widget is skipped: the content grid keeps its item count.
        dialog.addWidget(nullptr);
        EXPECT_EQ(itemsBefore, content->count());
        dialog.addWidget(label);
        dialog.addWidget(second);
        EXPECT_EQ(itemsBefore + 2, content->count());
        EXPECT_EQ(contentArea(dialog), label->parentWidget());
        EXPECT_EQ(contentArea(dialog), second->parentWidget());
        // Added widgets land in "gridLayout_2", not in "verticalLayout", which stays empty.
        EXPECT_EQ(0, dialog.findChild<QVBoxLayout*>("verticalLayout")->count());
    }
    EXPECT_TRUE(label.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST(ButtonsDialogTest, OkAcceptsAndCancelRejects)
{
    struct Case
    {
        QDialogButtonBox::StandardButton button;
        int result;
    };
    const Case cases[] = {{QDialogButtonBox::Ok, QDialog::Accepted}, {QDialogButtonBox::Cancel, QDialog::Rejected}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        ButtonsDialog dialog;
        // The default result of 0 equals Rejected, so -1 makes sure the Cancel row sees a result
        // the click really set.
        dialog.setResult(-1);
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(c.button)->click();
        EXPECT_EQ(c.result, dialog.result());
    }
}

} // namespace
