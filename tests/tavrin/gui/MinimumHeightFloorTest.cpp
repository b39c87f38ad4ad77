// A container a form gives "at least N pixels" keeps its controls whole inside a scroll area that
// is lower than the container needs: the area scrolls instead of squeezing the buttons.
#include "gui/MinimumHeightFloor.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// One row per scroll-area setup: formMinimum is the group box's own minimum height, buttonsAtStart
// are laid out before installBelow runs and buttonsAddedLater after it, so the "rows added after
// the floor" row checks that the floor still counts rows that appear after it was installed.
struct FloorCase
{
    const char* name;
    int formMinimum;
    int buttonsAtStart;
    int buttonsAddedLater;
};

// Lets gtest print a failing parameter as its readable name instead of the struct's raw bytes.
void PrintTo(const FloorCase& c, std::ostream* out)
{
    *out << c.name;
}

class MinimumHeightFloorTest : public ::testing::TestWithParam<FloorCase>
{
};

// The area resizes its content to the viewport, so only a floor on the group stops the layout from
// squeezing the buttons into the 40-pixel height set below.
TEST_P(MinimumHeightFloorTest, ButtonsKeepTheirHeightAndTheAreaScrolls)
{
    const FloorCase c = GetParam();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    auto* group = new QGroupBox("Library");
    group->setMinimumHeight(c.formMinimum);
    auto* groupLayout = new QVBoxLayout(group);
    QList<QPushButton*> buttons;
    for (int i = 0; i < c.buttonsAtStart; ++i) {
        buttons.append(new QPushButton(QString("Button %1").arg(i)));
        groupLayout->addWidget(buttons.last());
    }
    contentLayout->addWidget(group);
    contentLayout->addStretch();
    area.setWidget(content);

    // Runs after setWidget and before the later buttons, so the floor sees the finished content
    // tree but not every row it must end up covering.
    MinimumHeightFloor::installBelow(content);
    for (int i = 0; i < c.buttonsAddedLater; ++i) {
        buttons.append(new QPushButton(QString("Later %1").arg(i)));
        groupLayout->addWidget(buttons.last());
    }
    // A 40-pixel-tall area is lower than the 50-pixel minimum of three rows, so the content has to
    // overflow into a scroll bar range.
    area.resize(200, 40);
    area.show();
    // Processes the pending show and layout requests, so sizes and the scroll bar's maximum are
    // real before anything is measured.
    QApplication::processEvents();

    EXPECT_GE(group->height(), c.formMinimum) << "the form's minimum still holds";
    for (QPushButton* button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->height(), button->sizeHint().height());
        // A button is reachable when its bottom in content coordinates is within viewport height
        // plus scroll maximum: with a 38-pixel viewport and a maximum of 70, a bottom at 100
        // passes and one at 110 fails.
        const QRect inContent(button->mapTo(content, QPoint()), button->size());
        EXPECT_LE(inContent.bottom(), area.viewport()->height() + area.verticalScrollBar()->maximum())
            << "the scroll bar reaches the button";
    }
}

// Rows are named case0 to case3 by index because their descriptive names hold spaces, which gtest
// does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Containers, MinimumHeightFloorTest,
    ::testing::Values(FloorCase{"one row needs more than the form's minimum", 20, 1, 0},
                      FloorCase{"three rows", 50, 3, 0}, FloorCase{"rows added after the floor", 50, 1, 3},
                      FloorCase{"empty container keeps the form's minimum", 50, 0, 0}),
    [](const ::testing::TestParamInfo<FloorCase>& info) { return "case" + std::to_string(info.index); });

// Three siblings separate the two conditions: a group with a minimum and a layout, a group with a
// layout and no minimum, and a button with a minimum and no layout; installBelow runs twice so a
// second floor under the first group would show up.
TEST(MinimumHeightFloorInstallTest, OnlyContainersWithAMinimumOfTheirOwnGetAFloorAndOnlyOne)
{
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* floored = new QGroupBox;
    floored->setMinimumHeight(30);
    new QVBoxLayout(floored);
    auto* free = new QGroupBox;
    new QVBoxLayout(free);
    auto* plainButton = new QPushButton("no layout");
    plainButton->setMinimumHeight(10);
    layout->addWidget(floored);
    layout->addWidget(free);
    layout->addWidget(plainButton);

    MinimumHeightFloor::installBelow(&root);
    MinimumHeightFloor::installBelow(&root);
    EXPECT_EQ(1, floored->findChildren<MinimumHeightFloor*>().size());
    EXPECT_TRUE(free->findChildren<MinimumHeightFloor*>().isEmpty());
    EXPECT_TRUE(plainButton->findChildren<MinimumHeightFloor*>().isEmpty());
    EXPECT_EQ(0, free->minimumHeight()) << "a container without a minimum of its own is left alone";
}

} // namespace
