#include "DockTabToolTips.h"

#include <QChildEvent>
#include <QHelpEvent>
#include <QMainWindow>
#include <QTabBar>

DockTabToolTips::DockTabToolTips(QMainWindow* window)
    : QObject(window)
    , window(window)
{
    window->installEventFilter(this);
    for (QTabBar* tabBar : window->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        watch(tabBar);
}

void DockTabToolTips::watch(QTabBar* tabBar)
{
    tabBar->removeEventFilter(this);
    tabBar->installEventFilter(this);
}

// The window's tab bars are its children, polished before they first show. The tip is set as the
// tool-tip event reaches the tab bar, which then shows it itself.
bool DockTabToolTips::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window && event->type() == QEvent::ChildPolished) {
        if (auto* tabBar = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(event)->child()))
            watch(tabBar);
    } else if (event->type() == QEvent::ToolTip) {
        if (auto* tabBar = qobject_cast<QTabBar*>(watched))
            giveTabItsTitle(tabBar, tabBar->tabAt(static_cast<QHelpEvent*>(event)->pos()));
    }
    return QObject::eventFilter(watched, event);
}

void DockTabToolTips::giveTabItsTitle(QTabBar* tabBar, int index)
{
    if (index >= 0 && tabBar->tabToolTip(index) != tabBar->tabText(index))
        tabBar->setTabToolTip(index, tabBar->tabText(index));
}
