#pragma once

// Keeps the mouse wheel away from number fields that do not have keyboard focus: turning the wheel
// over a panel scrolls the panel instead of changing (and sending) whatever value the pointer passes.

#include <QObject>

class QWidget;

class WheelNeedsFocus : public QObject
{
    Q_OBJECT
public:
    explicit WheelNeedsFocus(QObject* parent);

    // Every spin box and slider under `root` takes focus by click or tab only (not by the wheel)
    // and leaves the wheel to its parents while it has no focus. The filter is a child of `root`.
    static void applyTo(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
