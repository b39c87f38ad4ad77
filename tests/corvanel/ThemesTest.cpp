/*
 * Tests Themes, which offers two checkable MenuActions, Light and Dark, under the Themes menu
 * path, and sets the application's style and palette when one is triggered. The fixture saves the
 * application style name and palette when it is constructed and restores them in TearDown, so each
 * test starts from the same state. Tests trigger the actions, then read QApplication::style and
 * the palette.
 */
#include "Themes.h"
#include "core/MenuAction.h"

#include <QApplication>
#include <QStyle>
#include <gtest/gtest.h>

namespace {
// Themes change application-wide state; every test puts it back.
class ThemesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QApplication::setStyle(startStyle);
        QApplication::setPalette(startPalette);
    }

    // Lowered so that comparisons do not depend on the case of style names.
    QString styleName() const { return QApplication::style()->objectName().toLower(); }
    QColor windowColour() const { return QGuiApplication::palette().color(QPalette::Window); }

    // Initialised when the fixture is built, before any Themes object exists, so these are the
    // application's own starting values.
    const QPalette startPalette = QGuiApplication::palette();
    const QString startStyle = QApplication::style()->objectName();
};
}

TEST_F(ThemesTest, ActionsStartLightCheckedInMenuOrder)
{
    Themes themes;
    const QList<MenuAction*> actions = themes.actions();
    ASSERT_EQ(2, actions.size());
    EXPECT_EQ("Light", actions[0]->text());
    EXPECT_EQ("Themes/Light", actions[0]->getMenuPath());
    EXPECT_TRUE(actions[0]->isCheckable());
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_EQ("Dark", actions[1]->text());
    EXPECT_EQ("Themes/Dark", actions[1]->getMenuPath());
    EXPECT_TRUE(actions[1]->isCheckable());
    EXPECT_FALSE(actions[1]->isChecked());
}

TEST_F(ThemesTest, DarkThenLightSwitchesStyleAndPaletteBack)
{
    Themes themes;
    themes.darkAction()->trigger();
    EXPECT_TRUE(themes.darkAction()->isChecked());
    EXPECT_FALSE(themes.lightAction()->isChecked());
    EXPECT_EQ("fusion", styleName());
    // Dark sets fixed palette colours on the fusion style, and these are checked exactly.
    EXPECT_EQ(QColor(53, 53, 53), windowColour());
    EXPECT_EQ(QColor(25, 25, 25), QGuiApplication::palette().color(QPalette::Base));
    EXPECT_EQ(QColor(42, 130, 218), QGuiApplication::palette().color(QPalette::Highlight));
    EXPECT_EQ(QColor(Qt::black), QGuiApplication::palette().color(QPalette::HighlightedText));

    themes.lightAction()->trigger();
    EXPECT_TRUE(themes.lightAction()->isChecked());
    EXPECT_FALSE(themes.darkAction()->isChecked());
    // Light brings back the style named by lightStyleName and the palette the application started
    // with.
    EXPECT_EQ(themes.lightStyleName().toLower(), styleName());
    EXPECT_EQ(startPalette.color(QPalette::Window), windowColour());
    EXPECT_EQ(startPalette.color(QPalette::Text), QGuiApplication::palette().color(QPalette::Text));
}

TEST_F(ThemesTest, ClickingTheCheckedThemeOnlyUnchecksIt)
{
    Themes themes;
    themes.darkAction()->trigger();
    // The second trigger of the already checked Dark action unchecks it but leaves the dark style
    // and palette in place, so neither action is checked.
    themes.darkAction()->trigger();
    EXPECT_FALSE(themes.darkAction()->isChecked());
    EXPECT_FALSE(themes.lightAction()->isChecked());
    EXPECT_EQ("fusion", styleName());
    EXPECT_EQ(QColor(53, 53, 53), windowColour());
}

// There is no "windowsvista" here: Light falls back to the style the application started with.
TEST_F(ThemesTest, LightStyleFallsBackToStartStyle)
{
    Themes themes;
    EXPECT_EQ(startStyle.toLower(), themes.lightStyleName().toLower());
}
