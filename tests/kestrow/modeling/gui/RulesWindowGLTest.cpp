// The rule editor on a real X screen: it opens as wide as its form needs, inside the screen's free
// area, so that no control is cut at the side and nothing scrolls sideways, on every tab.
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/gui/RulesWindow.h"
#include "modeling/gui/RulesWindowForm.h"
#include "support/QtPrinters.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The page itself (the distribution editors are drawn whole on theirs) and the controls a user
// reads or works among its visible widgets.
QList<QWidget*> pageAndVisibleControls(QWidget* page)
{
    QList<QWidget*> controls = {page};
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QAbstractButton*>(widget)
            || qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QLineEdit*>(widget)
            || qobject_cast<QComboBox*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QLabel*>(widget);
        if (control && widget->isVisibleTo(page) && !qobject_cast<QScrollBar*>(widget->parentWidget()))
            controls << widget;
    }
    return controls;
}

} // namespace

TEST(RulesWindowGLTest, OpensAsWideAsItsFormInsideTheScreen)
{
    ModelingRule rule("parent", "child", 0);
    for (float probability : {0.25f, 0.75f}) {
        auto* relation = new ModelingRuleRelation();
        relation->setProbability(probability);
        rule.addRelation(relation);
    }
    QPointer<RulesWindow> window = new RulesWindow();
    window->showRule(&rule, QString());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));

    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << ::testing::PrintToString(window->frameGeometry()) << " on " << ::testing::PrintToString(available);
    auto* area = qobject_cast<QScrollArea*>(window->centralWidget());
    ASSERT_NE(nullptr, area);
    QTabWidget* tabs = window->getForm()->tabWidget;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "the form scrolls sideways";
        const QList<QWidget*> controls = pageAndVisibleControls(tabs->currentWidget());
        for (QWidget* control : controls) {
            const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(shown.left() >= 0 && shown.right() < area->viewport()->width())
                << control->objectName().toStdString() << " at " << ::testing::PrintToString(shown) << " in a view "
                << area->viewport()->width() << " wide";
            EXPECT_GE(control->width(), control->minimumSizeHint().width())
                << control->objectName().toStdString() << " is narrower than its content";
        }
    }
    delete window.data();
}
