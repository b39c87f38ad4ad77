#pragma once

#include <QObject>

class QEvent;
class QWidget;

// A form that gives a container "at least N pixels" sets its minimum height to N, and Qt's
// layouts then take N as the container's minimum even when its own layout needs more: a panel
// squeezed by a small dock draws the container's buttons a few pixels tall. With a floor the
// height stays at least N and grows to what the layout needs whenever its contents change, so a
// dock that is too small scrolls instead.
class MinimumHeightFloor : public QObject
{
    Q_OBJECT
public:
    // Every widget below root (root included) that has a layout and a minimum height of its own.
    static void installBelow(QWidget* root);
    // The widget's present minimum height becomes its floor; the floor belongs to the widget.
    static void install(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MinimumHeightFloor(QWidget* widget, int floor);
    void apply();

    QWidget* widget;
    int floor;
};
