// FbosWidget over a core object with frame buffers of 1, 2 and 7 colour textures.
//   - attachment buttons per frame buffer
//   - one fboChanged per change of frame buffer or attachment
//   - label mode and full-list mode
#include "core/Tavrin.h"
#include "gui/FbosWidget.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList comboEntries(FbosWidget& widget)
{
    // Looked up by object name, so these helpers depend on the names checked in
    // FormHasTheNamedWidgets.
    auto* combo = widget.findChild<QComboBox*>("fbo");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

QList<QRadioButton*> attachmentButtons(FbosWidget& widget)
{
    // Only radio buttons inside the attachments group count, in the order findChildren returns
    // them.
    return widget.findChild<QGroupBox*>("attachmentsGroup")->findChildren<QRadioButton*>();
}

QStringList buttonTexts(FbosWidget& widget)
{
    QStringList texts;
    for (QRadioButton* button : attachmentButtons(widget))
        texts << button->text();
    return texts;
}

QRadioButton* button(FbosWidget& widget, const QString& text)
{
    for (QRadioButton* candidate : attachmentButtons(widget)) {
        if (candidate->text() == text)
            return candidate;
    }
    // Null when no button carries that text, which callers assert against before using the result.
    return nullptr;
}

QPair<QString, int> signalArguments(const QSignalSpy& spy, int index)
{
    // Each fboChanged emission is read back as its frame buffer name and attachment index.
    return {spy.at(index).at(0).toString(), spy.at(index).at(1).toInt()};
}

} // namespace

class FbosWidgetGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        core->resizeGL(32, 32);
        addFbo("one", 1);
        addFbo("two", 2);
        addFbo("seven", 7);
        // The capital letter sorts "Alpha" ahead of the lower-case names, so it is the first entry
        // in every full list and the one a refill selects.
        addFbo("Alpha", 1);
    }

    void addFbo(const QString& name, int colourTextures)
    {
        core->addFbo(name);
        // core->addFbo already gives one colour texture, so n textures need n - 1 extra
        // attachments: "seven" gets 6 more, which show as buttons "0" to "6".
        for (int extra = 1; extra < colourTextures; ++extra)
            core->addColorAttachment(name, GL_RGBA8);
    }

    // Labels map to frame buffer names, and the map's key order gives the combo order Colour,
    // Missing, Normals. "gone" is never added, so "Missing" points at an absent frame buffer.
    const QMap<QString, QString> labels{{"Normals", "two"}, {"Colour", "seven"}, {"Missing", "gone"}};
};

TEST_F(FbosWidgetGLTest, ShowsOneButtonPerColourTexture)
{
    FbosWidget widget(core.get(), {});
    struct Case
    {
        QString fbo;
        QStringList buttons;
    };
    // The order 1, 7, 2, 7, 1 makes the button count both grow and shrink, so leftover buttons
    // from a larger frame buffer would show up in the comparison.
    for (const Case& c : {Case{"one", {"0"}}, Case{"seven", {"0", "1", "2", "3", "4", "5", "6"}},
                          Case{"two", {"0", "1"}}, Case{"seven", {"0", "1", "2", "3", "4", "5", "6"}},
                          Case{"one", {"0"}}}) {
        SCOPED_TRACE(c.fbo.toStdString());
        widget.setFbo(c.fbo);
        EXPECT_EQ(c.buttons, buttonTexts(widget));
        ASSERT_NE(nullptr, button(widget, "0"));
        EXPECT_TRUE(button(widget, "0")->isChecked());
        for (QRadioButton* other : attachmentButtons(widget))
            EXPECT_EQ(other->text() == "0", other->isChecked());
    }
}

TEST_F(FbosWidgetGLTest, EmitsOncePerChange)
{
    FbosWidget widget(core.get(), {});
    QSignalSpy changed(&widget, &FbosWidget::fboChanged);

    widget.setFbo("seven");
    ASSERT_EQ(1, changed.count());
    EXPECT_EQ(qMakePair(QString("seven"), 0), signalArguments(changed, 0));

    // Choosing the entry that is already selected, or a name that is not in the combo, emits
    // nothing.
    widget.setFbo("seven");
    widget.setFbo("no such entry");
    EXPECT_EQ(1, changed.count());

    // Checking a button from code emits as well, not only a user click.
    button(widget, "3")->setChecked(true);
    ASSERT_EQ(2, changed.count());
    EXPECT_EQ(qMakePair(QString("seven"), 3), signalArguments(changed, 1));
    button(widget, "5")->click();
    ASSERT_EQ(3, changed.count());
    EXPECT_EQ(qMakePair(QString("seven"), 5), signalArguments(changed, 2));

    // Switching frame buffers starts again at attachment 0.
    widget.setFbo("two");
    ASSERT_EQ(4, changed.count());
    EXPECT_EQ(qMakePair(QString("two"), 0), signalArguments(changed, 3));

    // A refill selects the first entry and announces it once, also when that entry was already shown
    // (the attachment starts again at 0).
    widget.refresh();
    ASSERT_EQ(5, changed.count());
    EXPECT_EQ(qMakePair(QString("Alpha"), 0), signalArguments(changed, 4));
    widget.refresh();
    ASSERT_EQ(6, changed.count());
    EXPECT_EQ(qMakePair(QString("Alpha"), 0), signalArguments(changed, 5));
}

TEST_F(FbosWidgetGLTest, LabelModeListsLabelsAndReportsTheirFrameBuffers)
{
    MessageCapture capture;
    FbosWidget widget(core.get(), labels);
    QSignalSpy changed(&widget, &FbosWidget::fboChanged);
    EXPECT_EQ((QStringList{"Colour", "Missing", "Normals"}), comboEntries(widget));
    // The constructor selects the first label, "Colour", which maps to "seven", hence 7 buttons.
    // The spy is attached only after construction, so that pick is not counted.
    EXPECT_EQ(7, buttonTexts(widget).size());

    widget.setFbo("Normals");
    ASSERT_EQ(1, changed.count());
    EXPECT_EQ(qMakePair(QString("two"), 0), signalArguments(changed, 0));
    // This emission is number 2 (index 1), so the pick of "Missing" is found at index 2.
    button(widget, "1")->setChecked(true);

    // A label whose frame buffer is missing keeps the previous buttons and still announces the pick.
    capture.clear();
    widget.setFbo("Missing");
    ASSERT_EQ(3, changed.count());
    // The attachment reported is the 1 still checked among the two buttons of "two".
    EXPECT_EQ(qMakePair(QString("gone"), 1), signalArguments(changed, 2));
    EXPECT_EQ((QStringList{"0", "1"}), buttonTexts(widget));
    // The capture is cleared first, so only the warning raised by picking "Missing" is matched.
    EXPECT_TRUE(capture.contains("\"gone\" no such fbo"));

    // Frame buffer names are not entries in label mode.
    widget.setFbo("one");
    // "one" is a frame buffer but not a label, so it is not a combo entry and nothing is emitted.
    EXPECT_EQ(3, changed.count());
}

TEST_F(FbosWidgetGLTest, ListAllShowsEveryFrameBufferSorted)
{
    FbosWidget widget(core.get(), labels);
    QSignalSpy changed(&widget, &FbosWidget::fboChanged);
    auto* listAll = widget.findChild<QCheckBox*>("listAllFbos");
    // Turning on "List All" refills the combo and announces its first entry once.
    listAll->setChecked(true);
    EXPECT_EQ((QStringList{"Alpha", "one", "seven", "two"}), comboEntries(widget));
    ASSERT_EQ(1, changed.count());
    EXPECT_EQ(qMakePair(QString("Alpha"), 0), signalArguments(changed, 0));

    // A frame buffer named like a label is reported under the name the label maps to.
    addFbo("Colour", 3);
    widget.refresh();
    EXPECT_EQ((QStringList{"Alpha", "Colour", "one", "seven", "two"}), comboEntries(widget));
    ASSERT_EQ(2, changed.count()) << "the refill is announced";
    widget.setFbo("Colour");
    ASSERT_EQ(3, changed.count());
    // The name is looked up in the label map even in full-list mode, so "Colour" is reported as
    // "seven", not as the new frame buffer.
    EXPECT_EQ(qMakePair(QString("seven"), 0), signalArguments(changed, 2));

    listAll->setChecked(false);
    // Unchecking brings back the label entries.
    EXPECT_EQ((QStringList{"Colour", "Missing", "Normals"}), comboEntries(widget));
}

TEST_F(FbosWidgetGLTest, EmptyLabelMapListsEveryFrameBuffer)
{
    FbosWidget widget(core.get(), {});
    // With no labels, every frame buffer is listed even though the checkbox stays unchecked.
    EXPECT_FALSE(widget.findChild<QCheckBox*>("listAllFbos")->isChecked());
    EXPECT_EQ((QStringList{"Alpha", "one", "seven", "two"}), comboEntries(widget));
    // The first entry, "Alpha", has one colour texture, so there is a single button.
    EXPECT_EQ(QStringList{"0"}, buttonTexts(widget));
}

TEST_F(FbosWidgetGLTest, FormHasTheNamedWidgets)
{
    FbosWidget widget(core.get(), labels);
    EXPECT_EQ("FbosWidget", widget.objectName());
    EXPECT_EQ("Form", widget.windowTitle());
    EXPECT_EQ(240, widget.minimumWidth());
    EXPECT_EQ("FBOs", widget.findChild<QGroupBox*>("fbosGroup")->title());
    EXPECT_EQ("Attachments", widget.findChild<QGroupBox*>("attachmentsGroup")->title());
    EXPECT_EQ(50, widget.findChild<QGroupBox*>("attachmentsGroup")->minimumHeight());
    EXPECT_EQ("List All", widget.findChild<QCheckBox*>("listAllFbos")->text());
    EXPECT_FALSE(widget.findChild<QComboBox*>("fbo")->isEditable());
    EXPECT_NE(nullptr, widget.findChild<QLayout*>("attachmentsLayout"));
}
