#pragma once

#include <QObject>

class QEvent;
class QScrollArea;

// A scroll area that never scrolls sideways cuts off whatever of its content is wider than it,
// and Qt does not count the content's width in the area's minimum. With this filter the area is
// at least as wide as its content's minimum width and its vertical scroll bar, so the content
// shows whole or the layout around the area makes room (or scrolls) for it.
class ScrollAreaWidthFit : public QObject
{
    Q_OBJECT
public:
    // The filter belongs to the area and follows every change of its content's layout.
    static void install(QScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScrollAreaWidthFit(QScrollArea* area);
    void apply();

    QScrollArea* area;
};
