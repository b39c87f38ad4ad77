#pragma once

#include <QLabel>
#include <QString>

class QPaintEvent;

// The status bar's current message. Where the bar leaves it too little room, the line shows
// elided in the middle, so that its start and its end (the file a save wrote, what an export
// holds) both show; text() and the log keep the whole line. The label asks the bar for the whole
// line's width, and the elision follows whatever width the bar gives it, at every resize.
class StatusMessageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit StatusMessageLabel(QWidget* parent);

    // What the label shows at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRoom() const;
};
