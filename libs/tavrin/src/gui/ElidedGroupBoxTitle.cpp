/*
 * Attaches one filter object to each group box, as that box's child, and watches the box's events.
 * Layout, style and font changes lower the box's minimum width to what its layout needs. Each
 * resize rebuilds the shown title from the whole title captured at install time. installBelow
 * reaches nested boxes through findChildren, and install skips a box that already has a filter.
 */
#include "gui/ElidedGroupBoxTitle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

void ElidedGroupBoxTitle::installBelow(QWidget* root)
{
    if (!root)
        return;
    QList<QGroupBox*> boxes = root->findChildren<QGroupBox*>();
    if (auto* rootBox = qobject_cast<QGroupBox*>(root))
        boxes.prepend(rootBox);
    for (QGroupBox* box : boxes)
        install(box);
}

void ElidedGroupBoxTitle::install(QGroupBox* box)
{
    // A filter already among the box's direct children means one was installed before; a second
    // one would take the possibly shortened title as its whole title.
    if (!box || box->findChild<ElidedGroupBoxTitle*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new ElidedGroupBoxTitle(box);
    box->installEventFilter(filter);
    // Applied at once, so the minimum width stops counting the title before any event arrives.
    filter->narrowToContents();
}

ElidedGroupBoxTitle::ElidedGroupBoxTitle(QGroupBox* box)
    : QObject(box)
    , box(box)
    , wholeTitle(box->title())
{
}

bool ElidedGroupBoxTitle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != box)
        return false;
    switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        narrowToContents();
        break;
    case QEvent::Resize:
        elideToWidth();
        break;
    default:
        break;
    }
    // Returning false lets the box handle every event itself as well.
    return false;
}

// The box's own minimum width counts its title; its layout's counts only what the box holds.
void ElidedGroupBoxTitle::narrowToContents()
{
    if (QLayout* layout = box->layout())
        box->setMinimumWidth(layout->minimumSize().width());
}

void ElidedGroupBoxTitle::elideToWidth()
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = wholeTitle;
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The label is indented from the left, the same room stays free on the right, and the label
    // pads its text.
    const int padding = std::max(0, label.width() - box->fontMetrics().horizontalAdvance(wholeTitle));
    // Example: a box 200 wide, a label at left 8 and 110 wide, and a title advance of 100 give a
    // padding of 10 and a room of 200 - 16 - 10 = 174 pixels.
    const int room = box->width() - 2 * std::max(0, label.left()) - padding;
    const QString shown = box->fontMetrics().elidedText(wholeTitle, Qt::ElideRight, room);
    box->setTitle(shown);
    // The tool tip is cleared whenever the whole title fits.
    box->setToolTip(shown == wholeTitle ? QString() : wholeTitle);
}
