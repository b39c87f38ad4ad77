#include "gui/MinimumHeightFloor.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>
#include <algorithm>

void MinimumHeightFloor::installBelow(QWidget* root)
{
    if (!root)
        return;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->layout() && widget->minimumHeight() > 0)
            install(widget);
    }
}

void MinimumHeightFloor::install(QWidget* widget)
{
    if (!widget || widget->findChild<MinimumHeightFloor*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* floor = new MinimumHeightFloor(widget, widget->minimumHeight());
    widget->installEventFilter(floor);
    floor->apply();
}

MinimumHeightFloor::MinimumHeightFloor(QWidget* widget, int floor)
    : QObject(widget)
    , widget(widget)
    , floor(floor)
{
}

// A child added, removed, shown, hidden or resized asks the container's layout to run again.
bool MinimumHeightFloor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget && event->type() == QEvent::LayoutRequest)
        apply();
    return false;
}

// The hint comes from the layout alone, so raising the minimum does not raise the hint again.
void MinimumHeightFloor::apply()
{
    widget->setMinimumHeight(std::max(floor, widget->minimumSizeHint().height()));
}
