#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QGroupBox;
class QWidget;

// A group box is at least as wide as its title, so one long title keeps a whole panel from
// narrowing. With this filter the box is as narrow as its contents allow, and a title that no
// longer fits ends in "..." and shows whole as the box's tool tip.
class ElidedGroupBoxTitle : public QObject
{
    Q_OBJECT
public:
    // Every group box below root, root included.
    static void installBelow(QWidget* root);
    // The box's present title is kept as its whole title; the filter belongs to the box.
    static void install(QGroupBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ElidedGroupBoxTitle(QGroupBox* box);
    void narrowToContents();
    void elideToWidth();

    QGroupBox* box;
    QString wholeTitle;
};
