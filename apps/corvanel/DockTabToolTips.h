#pragma once

#include <QObject>

class QMainWindow;
class QTabBar;

// Gives every tab of the window's dock stacks its full title as a tool tip. A narrow column cuts
// the titles of its tabs ("Mo…", "Se…"), and the main window's layout makes and remakes the tab
// bars of its stacks as docks are moved, so each tab bar is looked after as it appears, and each
// tab's tip is taken from its text when the pointer rests on it.
class DockTabToolTips : public QObject
{
    Q_OBJECT
public:
    explicit DockTabToolTips(QMainWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QTabBar* tabBar);
    static void giveTabItsTitle(QTabBar* tabBar, int index);

    QMainWindow* window;
};
