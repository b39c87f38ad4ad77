/*
 * Keeps its own list of layout items and deletes them with itself. arrange walks the items left to
 * right and wraps to a new line when the next item would cross the right edge. It serves both
 * setGeometry, which places items, and heightForWidth, which only measures. sizeHint is the
 * single-line size, minimumSize the largest item minimum plus margins, and the gap comes from
 * spacing or the parent's style.
 */
#include "gui/FlowLayout.h"

#include <QBoxLayout>
#include <QStyle>
#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent)
    : QLayout(parent)
{
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

FlowLayout* FlowLayout::replaceBoxLayout(QWidget* container)
{
    auto* box = container ? qobject_cast<QBoxLayout*>(container->layout()) : nullptr;
    if (!box)
        return nullptr;
    QList<QWidget*> widgets;
    for (int index = 0; index < box->count(); ++index) {
        // Only widget items carry over; spacers and nested layouts of the box are not moved.
        if (QWidget* widget = box->itemAt(index)->widget())
            widgets.append(widget);
    }
    const QMargins margins = box->contentsMargins();
    const int spacing = box->spacing();
    // A widget keeps its place in the container while it moves from the old layout to the new.
    delete box;
    auto* flow = new FlowLayout(container);
    flow->setContentsMargins(margins);
    flow->setSpacing(spacing);
    for (QWidget* widget : widgets)
        flow->addWidget(widget);
    return flow;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items.append(item);
}

int FlowLayout::count() const
{
    return items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // QList::value gives null for an index out of range, which QLayout callers expect.
    return items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items.size())
        return nullptr;
    return items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Asks for no extra space in either direction.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // Measures only: a zero-height rect at the given width, with nothing moved.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The widest and tallest item minimums, so the layout never needs to be wider than its widest
    // item.
    for (const QLayoutItem* item : items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// One line holding every item.
QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? gap() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::gap() const
{
    // A negative spacing means unset; then the parent's style gives the horizontal spacing, or 6
    // pixels without a parent widget.
    if (spacing() >= 0)
        return spacing();
    const QWidget* owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

// Items keep their size hint, narrowed to the line where a single item is wider than it.
int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        // Example: area width 100, hint 150, minimum 120 gives min(150, 100) = 100, then max(120,
        // 100) = 120, so the item may still overflow, but only to its minimum.
        size.setWidth(std::max(item->minimumSize().width(), std::min(size.width(), area.width())));
        // A line's first item stays on that line even if it overflows, so wrapping never leaves an
        // empty line; area.right() + 1 is the exclusive right edge.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + gap();
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap();
        lineHeight = std::max(lineHeight, size.height());
    }
    const QMargins margins = contentsMargins();
    // Counted from rect's top, where the top margin is already in y: the last line's bottom plus
    // the bottom margin. With no visible items this is the two vertical margins.
    return y + lineHeight - rect.y() + margins.bottom();
}
