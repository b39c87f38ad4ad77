#pragma once

// Playing the user at the modal windows a step of the program opens (file choosers, questions,
// text inputs), without depending on how fast the machine is:
//   - ModalScript: one step per window as it comes up, in order; what each window showed is kept,
//     what no step was there for and what is left open is reported
//   - steps for the common windows: a chooser given a name or a folder, a chooser cancelled, a
//     message box answered (any, or the one of an object name), a text typed into an input dialog

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

// Runs `open` and plays the steps on the modal windows on top while it runs: a window that comes
// up, or comes back on top in its own loop after a window it opened has closed, takes the next
// step. `open` is whatever brings the windows and returns once they are over: the call that opens
// a window and blocks in its loop, or an action followed by a wait for its outcome (a plug-in
// rebuilt and the wait for its reload, the program's loop run until it ends). Clicks are animated
// ones, delivered by the event loop, so the windows' own nested loops run as they do for a user.
//
// Nothing here depends on timing. A window on top is looked at together with the depth of the
// event loop it is seen from: a window stepped on before that is seen from deeper than its own
// loop is only under the loop of the window it opened, which is ending; it is left alone, and is
// back on top only once it is seen from its own loop again. So a window already stepped on is
// never "unexpected" while the window it opened goes; what counts is
//   - a window that no step was there for (one that comes up, or back, after the last step), and
//   - a modal window still open once `open` has returned;
// both are recorded and closed. A window left on top with no progress for a long while (a wrong
// answer, a step that did nothing) is recorded and closed too, so that the test fails, not hangs.
class ModalScript
{
public:
    using Step = std::function<void(QWidget* modal)>;

    // What a window showed when its step was taken.
    struct Window
    {
        QString className;
        QString objectName;
        QString title;
        // A message box's text, an input dialog's label.
        QString text;
        // A message box's default button.
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    void play(const std::function<void()>& open, std::vector<Step> steps);

    std::size_t stepsTaken() const { return taken; }
    // The windows the steps were taken on, in order.
    const std::vector<Window>& windows() const { return seen; }
    // The windows no step was there for, with their texts.
    QStringList unexpectedWindows() const { return unexpected; }

    static QString describe(QWidget* window);

private:
    struct SteppedOn
    {
        QPointer<QWidget> window;
        // The depth of the event loop the window waited in for its last step.
        int loopLevel;
    };

    // Takes the next step on the window on top, or closes it as unexpected; false while it is
    // only seen from the ending loop of a window it opened.
    bool actedOn(QWidget* modal);
    void takeNextStep(QWidget* modal);
    void closeAsUnexpected(QWidget* modal, const QString& description);
    void closeWindowsLeftOpen();
    SteppedOn* steppedOnEntry(QWidget* window);

    std::vector<Step> steps;
    std::vector<SteppedOn> steppedOn;
    std::vector<Window> seen;
    QPointer<QWidget> lastActedOn;
    std::size_t taken = 0;
    QStringList unexpected;
};

namespace modal {

// In the folder (the working directory unless given), as a user who goes there first: types the
// name into the chooser and presses its accept button (Save, Open or Choose).
ModalScript::Step typeNameAndAccept(const QString& name, const QString& folder = QString());

// Goes to the folder (relative to the working directory) and accepts it, in a chooser of folders.
ModalScript::Step chooseFolder(const QString& folder);

ModalScript::Step cancelChooser();

// Answers the message box with the button (and keeps its text in `asked`).
ModalScript::Step answerQuestion(QMessageBox::StandardButton answer);
ModalScript::Step answerQuestion(QMessageBox::StandardButton answer, QStringList& asked);

// Answers the message box of the object name with the button. Any other window is not answered:
// it fails the test and is closed.
ModalScript::Step answerQuestionNamed(const QString& objectName, QMessageBox::StandardButton answer);

// Types the text into the input dialog's field and presses OK, or Cancel.
ModalScript::Step typeTextAndAccept(const QString& text);
ModalScript::Step typeTextAndCancel(const QString& text);

// Presses Escape in the window, as a user who leaves it does.
ModalScript::Step pressEscape();

} // namespace modal
