#include "StatusMessageLabel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

StatusMessageLabel::StatusMessageLabel(QWidget* parent)
    : QLabel(parent)
{
    // The bar may give the line less than its width: it gives way rather than widening the window.
    setMinimumWidth(1);
}

QString StatusMessageLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(textRoom().width(), 0));
}

// Elided while painting, at the width the label has then, so that the shown line never lags
// behind the layout.
void StatusMessageLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRoom(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

QRect StatusMessageLabel::textRoom() const
{
    const int around = margin();
    return contentsRect().adjusted(around, around, -around, -around);
}
