#pragma once

#include <QAction>
#include <QString>

// An action that knows where it goes in the menu bar, e.g. "Program/Export/Image": the parts
// before the last "/" name the menus, the action's own text is what the entry shows.
class MenuAction : public QAction
{
public:
    explicit MenuAction(const QString& text, QObject* parent = nullptr);

    void setMenuPath(const QString& path);
    QString getMenuPath() const;
    // Order the creator gives the entry within its menu; the host keeps arrival order.
    void setMenuOrder(int order);
    int getMenuOrder() const;

private:
    QString menuPath;
    int menuOrder = 0;
};
