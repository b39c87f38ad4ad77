#pragma once

// The mouse state of a painted rule editor: a left drag and a right drag edit different values of
// the selected point, and both work on how far the cursor moved since it was last seen.

#include <QPoint>

class QMouseEvent;

class EditorMouseButtons
{
public:
    // Records a left or right press, and the cursor position of any press.
    void press(const QMouseEvent* event);
    // Forgets a left or right press; true when one of the two was released.
    bool release(const QMouseEvent* event);

    bool isLeftPressed() const { return leftPressed; }
    bool isRightPressed() const { return rightPressed; }
    QPoint getLastPosition() const { return lastPosition; }
    void setLastPosition(QPoint position) { lastPosition = position; }

private:
    bool leftPressed = false;
    bool rightPressed = false;
    QPoint lastPosition;
};
