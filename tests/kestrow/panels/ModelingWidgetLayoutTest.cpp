// The modeling panel's layout as shown: the Apply, Revert, Edit and Remove buttons of the "Rules"
// group keep at least their natural height, whatever the number of rules and the panel's height.
#include "panels/ModelingWidget.h"

#include "modeling/ModelingRule.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

TEST(ModelingWidgetLayoutTest, RuleButtonsKeepTheirNaturalHeight)
{
    struct Case
    {
        const char* name;
        int ruleCount;
        int panelHeight;
    };
    // Width stays at 348 in every case; the third case pairs twenty rules with a 200-pixel panel,
    // which leaves the buttons the least height per rule of the three.
    const Case cases[] = {
        {"no rules, initial size", 0, 584},
        {"many rules, initial size", 20, 584},
        {"many rules, short panel", 20, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelingWidget panel(nullptr);
        // The vector owns the rules and the panel gets only raw pointers; it is declared after the
        // panel, so it is destroyed first, which is why every rule is taken out of the panel at
        // the end of the iteration.
        std::vector<std::unique_ptr<ModelingRule>> rules;
        for (int index = 0; index < c.ruleCount; ++index) {
            rules.push_back(std::make_unique<ModelingRule>(QStringLiteral("parent%1").arg(index),
                                                           QStringLiteral("child"), ModelingRule::parentChildDistance));
            panel.addRule(rules.back().get());
        }
        panel.resize(348, c.panelHeight);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        // Processing the pending events after exposure lets the layout settle, so the sizes read
        // below are the ones shown.
        QApplication::processEvents();

        for (const char* name : {"applyRuleAction", "revertRuleAction", "editRuleAction", "removeRuleAction"}) {
            SCOPED_TRACE(name);
            auto* button = panel.findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(nullptr, button);
            EXPECT_TRUE(button->isVisible());
            EXPECT_GE(button->height(), button->sizeHint().height());
            EXPECT_GE(button->width(), 60);
        }
        for (const auto& rule : rules)
            panel.removeRule(rule.get());
    }
}

} // namespace
