#pragma once

#include <QString>
#include <utility>

class QWidget;

// A dock widget a scene hands to the host: the host docks `widget` and owns it from then on.
struct DockWidgetInfo
{
    DockWidgetInfo(QString title, QWidget* widget, int allowedAreas, int area, bool visible)
        : title(std::move(title))
        , widget(widget)
        , allowedAreas(allowedAreas)
        , area(area)
        , visible(visible)
    {
    }

    QString title;
    QWidget* widget;
    int allowedAreas;
    int area;
    bool visible;
};
