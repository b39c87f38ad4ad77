/*
 * Tracks whether the left and right buttons are down and where the cursor was last seen, the point
 * drags measure from.
 */
#include "modeling/gui/EditorMouseButtons.h"

#include <QMouseEvent>

void EditorMouseButtons::press(const QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        leftPressed = true;
    if (event->button() == Qt::RightButton)
        rightPressed = true;
    // This runs for every button, including the middle one, and not only for left and right.
    lastPosition = event->pos();
}

bool EditorMouseButtons::release(const QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        leftPressed = false;
        return true;
    }
    if (event->button() == Qt::RightButton) {
        rightPressed = false;
        return true;
    }
    return false;
}
