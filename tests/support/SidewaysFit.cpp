/*
 * Walks every descendant of root, maps its rectangle into root's coordinates and compares its
 * horizontal extent with what root and the scroll viewports above it leave visible. Each visible
 * widget that sticks out left or right is listed. Vertical overflow is not checked.
 */
#include "support/SidewaysFit.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QWidget>

namespace {

// The part of root in which the widget can show: root clipped by every scroll area around it.
QRect visibleArea(QWidget* root, QWidget* widget)
{
    QRect visible = root->rect();
    for (QWidget* parent = widget->parentWidget(); parent && parent != root; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(parent);
        if (!area)
            continue;
        QWidget* viewport = area->viewport();
        // Only viewports that the widget sits inside clip it, so a scroll area's own scroll bars
        // and frame, and the viewport itself, are measured against root alone.
        if (viewport != widget && viewport->isAncestorOf(widget))
            visible &= QRect(viewport->mapTo(root, QPoint()), viewport->size());
    }
    return visible;
}

QString widgetName(const QWidget* widget)
{
    QString name = widget->metaObject()->className();
    if (!widget->objectName().isEmpty())
        name += " " + widget->objectName();
    return name;
}

} // namespace

QStringList widgetsCutSideways(QWidget* root)
{
    QStringList cut;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const QRect inRoot(widget->mapTo(root, QPoint()), widget->size());
        const QRect visible = visibleArea(root, widget);
        // right() is left plus width minus one: a 100-wide root spans 0 to 99, so a child at x 90
        // that is 10 wide fits, and one 11 wide reaches 100 and is listed.
        if (inRoot.left() < visible.left() || inRoot.right() > visible.right())
            cut << QString("%1 at x %2 to %3, shown %4 to %5")
                       .arg(widgetName(widget))
                       .arg(inRoot.left())
                       .arg(inRoot.right())
                       .arg(visible.left())
                       .arg(visible.right());
    }
    return cut;
}
