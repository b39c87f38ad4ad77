/*
 * Offers two checkable menu entries, Themes/Light and Themes/Dark, that act as a pair: checking
 * one unchecks the other and switches the application's style and palette. The palette and style
 * name found at construction are kept, so Light returns to the starting palette, while Dark uses
 * Fusion with a fixed dark palette. Light starts checked, and construction applies no theme.
 */
#include "Themes.h"

#include "core/MenuAction.h"

#include <QApplication>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleFactory>

Themes::Themes(QObject* parent)
    : QObject(parent)
    , light(new MenuAction("Light", this))
    , dark(new MenuAction("Dark", this))
    , savedPalette(QGuiApplication::palette())
    , startStyleName(QApplication::style()->objectName())
{
    light->setMenuPath("Themes/Light");
    light->setCheckable(true);
    light->setChecked(true);
    dark->setMenuPath("Themes/Dark");
    dark->setCheckable(true);
    dark->setChecked(false);
    connect(light, &QAction::toggled, this, &Themes::lightToggled);
    connect(dark, &QAction::toggled, this, &Themes::darkToggled);
}

QList<MenuAction*> Themes::actions() const
{
    return {light, dark};
}

MenuAction* Themes::lightAction() const
{
    return light;
}

MenuAction* Themes::darkAction() const
{
    return dark;
}

QString Themes::lightStyleName() const
{
    // Uses the windowsvista style where this Qt build offers it, matched without regard to case,
    // else the style the application had at construction.
    const QString preferred = "windowsvista";
    if (QStyleFactory::keys().contains(preferred, Qt::CaseInsensitive))
        return preferred;
    return startStyleName;
}

// Unchecking by hand applies nothing; only the entry that becomes checked switches the theme.
void Themes::lightToggled(bool checked)
{
    if (!checked)
        return;
    // Unchecking the other entry runs its toggled slot with false, which returns at once, so the
    // two slots never call each other in a loop.
    dark->setChecked(false);
    QPixmapCache::clear();
    QApplication::setStyle(lightStyleName());
    QApplication::setPalette(savedPalette);
}

void Themes::darkToggled(bool checked)
{
    if (!checked)
        return;
    light->setChecked(false);
    QApplication::setStyle("Fusion");
    QApplication::setPalette(darkPalette());
}

// Roles not set here keep the defaults of a freshly built QPalette.
QPalette Themes::darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(53, 53, 53));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(25, 25, 25));
    palette.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(42, 130, 218));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}
