/*
 * Stores the menu path and order given to the action and hands them back unchanged; nothing here
 * checks or splits the path.
 */
#include "core/MenuAction.h"

MenuAction::MenuAction(const QString& text, QObject* parent)
    : QAction(text, parent)
{
}

void MenuAction::setMenuPath(const QString& path)
{
    menuPath = path;
}

QString MenuAction::getMenuPath() const
{
    return menuPath;
}

void MenuAction::setMenuOrder(int order)
{
    menuOrder = order;
}

int MenuAction::getMenuOrder() const
{
    return menuOrder;
}
