#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Answers the next message box of the given object name, as a user would, once it is shown:
// a test arms it before the step that asks. answered() tells whether the box came at all.
class DialogAnswer : public QObject
{
public:
    DialogAnswer(const QString& boxName, QMessageBox::StandardButton button);

    bool answered() const { return wasAnswered; }

private:
    void answerWhenShown();

    QString boxName;
    QMessageBox::StandardButton button;
    QTimer poll;
    bool wasAnswered = false;
};
