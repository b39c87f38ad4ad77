#pragma once

// Playing the user at the modal windows a step of the program opens (file choosers, questions),
// without depending on how fast the machine is:
//   - ModalScript: one step per window as it comes up, in order; what is left open is reported
//   - steps for the common windows: a chooser given a name or a folder, a chooser cancelled, a
//     message box answered

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

// Runs `open` (the call that opens a window and blocks in its event loop) and plays the steps on the
// modal windows on top while it runs: a window that comes up, or comes back on top after a window it
// opened has closed, takes the next step. Clicks are animated ones, delivered by the event loop, so
// the windows' own nested loops run as they do for a user.
//
// Nothing here depends on timing. A window already stepped on is never "unexpected": once the last
// step is taken, it may stay on top for a moment while its own loop ends. What counts is
//   - a window that no step was there for (one never stepped on after the last step), and
//   - a modal window still open once `open` has returned;
// both are recorded and closed. A window left on top with no progress for a long while (a wrong
// answer, a step that did nothing) is recorded and closed too, so that the test fails, not hangs.
class ModalScript
{
public:
    using Step = std::function<void(QWidget* modal)>;

    void play(const std::function<void()>& open, std::vector<Step> steps);

    std::size_t stepsTaken() const { return taken; }
    // The windows no step was there for, with their texts.
    QStringList unexpectedWindows() const { return unexpected; }

    static QString describe(QWidget* window);

private:
    void onModalOnTop(QWidget* modal);
    void closeWindowsLeftOpen();
    bool wasSteppedOn(QWidget* window) const;

    std::vector<Step> steps;
    std::vector<QPointer<QWidget>> steppedOn;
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

// Answers the message box with the button and keeps its text in `asked`.
ModalScript::Step answerQuestion(QMessageBox::StandardButton answer, QStringList& asked);

} // namespace modal
