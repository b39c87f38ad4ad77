/*
 * Polls the top-level widgets every 20 ms for a visible message box of the given object name and
 * clicks its chosen button, stopping the poll once it does.
 */
#include "support/DialogAnswer.h"

#include <QAbstractButton>
#include <QApplication>

DialogAnswer::DialogAnswer(const QString& boxName, QMessageBox::StandardButton button)
    : boxName(boxName)
    , button(button)
{
    connect(&poll, &QTimer::timeout, this, &DialogAnswer::answerWhenShown);
    poll.start(20);
}

void DialogAnswer::answerWhenShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible() || box->objectName() != boxName)
            continue;
        // A matching box without that button is left alone and checked again on the next tick.
        if (QAbstractButton* choice = box->button(button)) {
            poll.stop();
            wasAnswered = true;
            choice->click();
        }
        return;
    }
}
