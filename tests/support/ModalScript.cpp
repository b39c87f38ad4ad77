/*
 * Plays scripted answers to modal windows by polling the active modal widget on a timer while the
 * caller's blocking code runs, so that each step runs from a tick inside the window's own event
 * loop. play drives the polling; actedOn uses each window's recorded loop depth to decide whether
 * a window on top is new or back in its own loop; takeNextStep records what the window showed and
 * runs the step. Windows beyond the steps, stalled or left open are recorded and closed. The modal
 * namespace builds the steps, which check the window's kind and close it when they cannot act.
 */
#include "support/ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// How long a window may stay on top after its step without anything happening; only a wrong answer
// or a step that did nothing gets near it.
constexpr qint64 stalledMs = 60000;

bool isOpenModal(const QWidget* window)
{
    return window->isVisible() && window->isModal();
}

// A window's texts may be literals in the code of a plug-in that a reload unloads later in the
// test: what is kept of them is a copy of its own.
QString ownCopy(const QString& text)
{
    return QString(text.unicode(), text.size());
}

// A dialog is rejected, so the exec call waiting on it returns Rejected; other windows are only
// closed.
void closeWindow(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace

void ModalScript::play(const std::function<void()>& open, std::vector<Step> scriptSteps)
{
    steps = std::move(scriptSteps);
    // Restarted whenever a step is taken or a stalled window is closed, so the stall limit counts
    // from the last progress.
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QTimer poll;
    // Captures the timer, the elapsed timer and this object by reference; the poll is stopped
    // before they leave scope.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // A window just acted on is passed over until another one has taken its place, so a window
        // that stays on top after its step falls to the stall check instead of taking the next
        // step.
        if (modal != lastActedOn && actedOn(modal)) {
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() > stalledMs) {
            closeAsUnexpected(modal, QStringLiteral("still open long after its step: %1").arg(describe(modal)));
            sinceProgress.restart();
        }
    });
    // The timer also fires inside the nested loops of the modal windows, which is where the steps
    // run.
    poll.start(20);
    // Every step runs from timer ticks during this call.
    open();
    poll.stop();
    closeWindowsLeftOpen();
}

bool ModalScript::actedOn(QWidget* modal)
{
    // A window stepped on at depth 2 and seen from depth 3 is skipped; once it is seen from depth
    // 2 again, it takes the next step.
    const int loopLevel = QThread::currentThread()->loopLevel();
    SteppedOn* before = steppedOnEntry(modal);
    // Seen from deeper than its own loop (the ending loop of a window it opened, or one the program
    // runs while the window waits): not back on top yet.
    if (before && loopLevel > before->loopLevel)
        return false;
    lastActedOn = modal;
    // With all steps used, any window arriving here is unexpected; it still counts as progress, so
    // the stall timer restarts.
    if (taken == steps.size()) {
        closeAsUnexpected(modal, describe(modal));
        return true;
    }
    // The stored pointer is a QPointer, so the entry of a destroyed window reads null and never
    // matches a new window at the same address.
    if (before)
        before->loopLevel = loopLevel;
    else
        steppedOn.push_back({modal, loopLevel});
    takeNextStep(modal);
    return true;
}

void ModalScript::takeNextStep(QWidget* modal)
{
    Window window;
    window.className = QString::fromLatin1(modal->metaObject()->className());
    window.objectName = ownCopy(modal->objectName());
    window.title = ownCopy(modal->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        window.text = ownCopy(box->text());
        // Gives NoButton when the box has no default button.
        window.defaultButton = box->standardButton(box->defaultButton());
    } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        window.text = ownCopy(input->labelText());
    }
    seen.push_back(window);
    // taken advances before the step runs, so a window that the step opens before returning takes
    // the following step.
    steps[taken++](modal);
}

void ModalScript::closeAsUnexpected(QWidget* modal, const QString& description)
{
    unexpected << description;
    // Queued, so the window closes on a later turn of the event loop rather than inside the timer
    // callback that found it.
    QMetaObject::invokeMethod(modal, [modal] { closeWindow(modal); }, Qt::QueuedConnection);
}

void ModalScript::closeWindowsLeftOpen()
{
    // Only visible modal top-level widgets are reported; ordinary windows left open are not.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!isOpenModal(window))
            continue;
        unexpected << QStringLiteral("still open after the step returned: %1").arg(describe(window));
        closeWindow(window);
    }
}

ModalScript::SteppedOn* ModalScript::steppedOnEntry(QWidget* window)
{
    for (SteppedOn& entry : steppedOn) {
        if (entry.window == window)
            return &entry;
    }
    return nullptr;
}

QString ModalScript::describe(QWidget* window)
{
    // Message boxes are described by their text, other windows by class name only.
    if (auto* box = qobject_cast<QMessageBox*>(window))
        return QStringLiteral("message box \"%1\"").arg(box->text());
    return QString::fromLatin1(window->metaObject()->className());
}

namespace modal {

// A step that cannot act on its window closes it: the test fails at once instead of waiting for
// the script to find the window stalled.

namespace {

QFileDialog* chooserOf(QWidget* window)
{
    auto* chooser = qobject_cast<QFileDialog*>(window);
    EXPECT_NE(nullptr, chooser) << "expected the file chooser, got " << ModalScript::describe(window).toStdString();
    if (!chooser)
        closeWindow(window);
    return chooser;
}

void clickAnimated(QWidget* window, QAbstractButton* button, const char* what)
{
    // A missing button and a disabled one give separate failures; either way the window is closed
    // at once instead of waiting the full minute for the stall check.
    EXPECT_NE(nullptr, button) << what;
    EXPECT_TRUE(button && button->isEnabled()) << what;
    if (!button || !button->isEnabled()) {
        closeWindow(window);
        return;
    }
    // The click arrives through the event loop after the step has returned, shown pressed for 10
    // ms.
    button->animateClick(10);
}

QDialogButtonBox* buttonsOf(QWidget* window)
{
    auto* buttons = window->findChild<QDialogButtonBox*>();
    EXPECT_NE(nullptr, buttons) << "the buttons of " << ModalScript::describe(window).toStdString();
    if (!buttons)
        closeWindow(window);
    return buttons;
}

// Save in a chooser for writing, Open (shown as "Choose" for folders) in one for reading.
QAbstractButton* acceptButtonOf(QDialogButtonBox* buttons)
{
    if (QAbstractButton* save = buttons->button(QDialogButtonBox::Save))
        return save;
    return buttons->button(QDialogButtonBox::Open);
}

void typeAndAccept(QFileDialog* chooser, const QString& folder, const QString& typed)
{
    // An absolute folder is used as it stands; a relative one is taken from the working directory.
    chooser->setDirectory(QDir::current().absoluteFilePath(folder));
    // The name field is found by its object name; without it the step fails and closes the
    // chooser.
    auto* nameField = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(nullptr, nameField) << "the chooser's name field";
    if (!nameField) {
        closeWindow(chooser);
        return;
    }
    QDialogButtonBox* buttons = buttonsOf(chooser);
    if (!buttons)
        return;
    nameField->setText(typed);
    clickAnimated(chooser, acceptButtonOf(buttons), "the chooser's accept button");
}

QMessageBox* questionOf(QWidget* window)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    EXPECT_NE(nullptr, box) << "expected a question, got " << ModalScript::describe(window).toStdString();
    if (!box)
        closeWindow(window);
    return box;
}

ModalScript::Step typeTextAndPress(const QString& text, QDialogButtonBox::StandardButton button)
{
    return [text, button](QWidget* window) {
        auto* input = qobject_cast<QInputDialog*>(window);
        EXPECT_NE(nullptr, input) << "expected a text input, got " << ModalScript::describe(window).toStdString();
        if (!input) {
            closeWindow(window);
            return;
        }
        input->setTextValue(text);
        if (QDialogButtonBox* buttons = buttonsOf(input))
            clickAnimated(input, buttons->button(button), "the text input's button");
    };
}

} // namespace

ModalScript::Step typeNameAndAccept(const QString& name, const QString& folder)
{
    return [name, folder](QWidget* window) {
        if (QFileDialog* chooser = chooserOf(window))
            typeAndAccept(chooser, folder, name);
    };
}

ModalScript::Step chooseFolder(const QString& folder)
{
    return [folder](QWidget* window) {
        // The folder is both the directory shown and the absolute path typed, so the entry
        // accepted is the folder itself.
        if (QFileDialog* chooser = chooserOf(window))
            typeAndAccept(chooser, folder, QDir::current().absoluteFilePath(folder));
    };
}

ModalScript::Step cancelChooser()
{
    return [](QWidget* window) {
        QFileDialog* chooser = chooserOf(window);
        if (!chooser)
            return;
        if (QDialogButtonBox* buttons = buttonsOf(chooser))
            clickAnimated(chooser, buttons->button(QDialogButtonBox::Cancel), "the chooser's Cancel button");
    };
}

ModalScript::Step answerQuestion(QMessageBox::StandardButton answer)
{
    return [answer](QWidget* window) {
        if (QMessageBox* box = questionOf(window))
            clickAnimated(box, box->button(answer), "the question's answer");
    };
}

ModalScript::Step answerQuestion(QMessageBox::StandardButton answer, QStringList& asked)
{
    // asked is held by reference, so the list must outlive the play call that runs this step.
    return [answer, &asked](QWidget* window) {
        QMessageBox* box = questionOf(window);
        if (!box)
            return;
        asked << ownCopy(box->text());
        clickAnimated(box, box->button(answer), "the question's answer");
    };
}

ModalScript::Step answerQuestionNamed(const QString& objectName, QMessageBox::StandardButton answer)
{
    return [objectName, answer](QWidget* window) {
        QMessageBox* box = questionOf(window);
        if (!box)
            return;
        // Compared as std strings so that gtest prints both names readably on failure.
        EXPECT_EQ(objectName.toStdString(), box->objectName().toStdString())
            << "not answered: " << ModalScript::describe(box).toStdString();
        if (box->objectName() != objectName) {
            closeWindow(box);
            return;
        }
        clickAnimated(box, box->button(answer), "the question's answer");
    };
}

ModalScript::Step typeTextAndAccept(const QString& text)
{
    return typeTextAndPress(text, QDialogButtonBox::Ok);
}

ModalScript::Step typeTextAndCancel(const QString& text)
{
    return typeTextAndPress(text, QDialogButtonBox::Cancel);
}

ModalScript::Step pressEscape()
{
    // The key is sent at once and is not animated, unlike the clicks of the other steps.
    return [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); };
}

} // namespace modal
