/*
 * Stops spin boxes and sliders that lack focus from taking the mouse wheel. applyTo gives every
 * such field under the root strong focus and installs one shared filter, owned by the root.
 * eventFilter then swallows wheel events for unfocused fields but marks them ignored, so the
 * parent scroll area still scrolls.
 */
#include "panels/WheelNeedsFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QScrollBar>
#include <QEvent>
#include <QWidget>

WheelNeedsFocus::WheelNeedsFocus(QObject* parent)
    : QObject(parent)
{
}

void WheelNeedsFocus::applyTo(QWidget* root)
{
    auto* filter = new WheelNeedsFocus(root);
    QList<QWidget*> fields;
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>())
        fields << box;
    for (QAbstractSlider* slider : root->findChildren<QAbstractSlider*>()) {
        // The scroll bars are what the wheel should reach.
        if (qobject_cast<QScrollBar*>(slider))
            continue;
        fields << slider;
    }
    for (QWidget* field : fields) {
        // Strong focus is taken by tab and click but not by the wheel, so turning the wheel never
        // gives a field the focus it needs.
        field->setFocusPolicy(Qt::StrongFocus);
        field->installEventFilter(filter);
    }
}

// An ignored wheel event travels on to the parent, which scrolls.
bool WheelNeedsFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto* field = qobject_cast<QWidget*>(watched);
    // Non-widgets and focused fields keep their normal wheel handling.
    if (!field || field->hasFocus())
        return false;
    event->ignore();
    return true;
}
