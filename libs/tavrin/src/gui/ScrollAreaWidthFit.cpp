/*
 * Keeps a scroll area's minimum width at its content's minimum width plus the vertical scroll bar
 * and both frame edges. install puts one filter on both the content and the area, so a layout,
 * style or font event on either makes apply recompute the width.
 */
#include "gui/ScrollAreaWidthFit.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

void ScrollAreaWidthFit::install(QScrollArea* area)
{
    // A second install on the same area finds its filter as a direct child and returns.
    if (!area || !area->widget() || area->findChild<ScrollAreaWidthFit*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* fit = new ScrollAreaWidthFit(area);
    area->widget()->installEventFilter(fit);
    area->installEventFilter(fit);
    fit->apply();
}

ScrollAreaWidthFit::ScrollAreaWidthFit(QScrollArea* area)
    : QObject(area)
    , area(area)
{
}

bool ScrollAreaWidthFit::eventFilter(QObject* watched, QEvent* event)
{
    Q_UNUSED(watched);
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        apply();
        break;
    default:
        break;
    }
    return false;
}

void ScrollAreaWidthFit::apply()
{
    const QWidget* content = area->widget();
    if (!content)
        return;
    const int frame = 2 * area->frameWidth();
    // The bar's width is counted unless the bar is always off, even while it is hidden.
    const int bar = area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : area->verticalScrollBar()->sizeHint().width();
    area->setMinimumWidth(content->minimumSizeHint().width() + bar + frame);
}
