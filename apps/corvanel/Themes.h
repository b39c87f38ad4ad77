#pragma once

#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>

class MenuAction;

// The Light and Dark themes behind the two checkable entries of the "Themes" menu. Light
// restores the palette and style the application started with.
class Themes : public QObject
{
    Q_OBJECT
public:
    explicit Themes(QObject* parent = nullptr);

    // Light, then Dark: the order in which they go into the menu.
    QList<MenuAction*> actions() const;
    MenuAction* lightAction() const;
    MenuAction* darkAction() const;

    static QPalette darkPalette();
    // "windowsvista" where the platform has it, otherwise the style the application started with.
    QString lightStyleName() const;

private slots:
    void lightToggled(bool checked);
    void darkToggled(bool checked);

private:
    MenuAction* light;
    MenuAction* dark;
    QPalette savedPalette;
    QString startStyleName;
};
