#include "support/ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// How long a window may stay on top after its step without anything happening; only a wrong answer
// or a step that did nothing gets near it.
constexpr qint64 stalledMs = 60000;

bool isOpenModal(const QWidget* window)
{
    return window->isVisible() && window->isModal();
}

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
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal != lastActedOn) {
            onModalOnTop(modal);
            sinceProgress.restart();
        } else if (sinceProgress.elapsed() > stalledMs) {
            unexpected << QStringLiteral("still open long after its step: %1").arg(describe(modal));
            QMetaObject::invokeMethod(modal, [modal] { closeWindow(modal); }, Qt::QueuedConnection);
            sinceProgress.restart();
        }
    });
    poll.start(20);
    open();
    poll.stop();
    closeWindowsLeftOpen();
}

void ModalScript::onModalOnTop(QWidget* modal)
{
    lastActedOn = modal;
    if (taken < steps.size()) {
        steppedOn.emplace_back(modal);
        steps[taken++](modal);
        return;
    }
    // A window stepped on before may be on top for a moment while the loop of the window it opened
    // ends; if it stays open, closeWindowsLeftOpen() finds it.
    if (wasSteppedOn(modal))
        return;
    unexpected << describe(modal);
    QMetaObject::invokeMethod(modal, [modal] { closeWindow(modal); }, Qt::QueuedConnection);
}

void ModalScript::closeWindowsLeftOpen()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!isOpenModal(window))
            continue;
        unexpected << QStringLiteral("still open after the step returned: %1").arg(describe(window));
        closeWindow(window);
    }
}

bool ModalScript::wasSteppedOn(QWidget* window) const
{
    return std::any_of(steppedOn.begin(), steppedOn.end(),
                       [window](const QPointer<QWidget>& stepped) { return stepped == window; });
}

QString ModalScript::describe(QWidget* window)
{
    if (auto* box = qobject_cast<QMessageBox*>(window))
        return QStringLiteral("message box \"%1\"").arg(box->text());
    return QString::fromLatin1(window->metaObject()->className());
}

namespace modal {

namespace {

QFileDialog* chooserOf(QWidget* window)
{
    auto* chooser = qobject_cast<QFileDialog*>(window);
    EXPECT_NE(nullptr, chooser) << "expected the file chooser, got " << window->metaObject()->className();
    return chooser;
}

void clickAnimated(QAbstractButton* button, const char* what)
{
    EXPECT_NE(nullptr, button) << what;
    if (!button)
        return;
    EXPECT_TRUE(button->isEnabled()) << what;
    button->animateClick(10);
}

QDialogButtonBox* buttonsOf(QFileDialog* chooser)
{
    auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    EXPECT_NE(nullptr, buttons) << "the chooser's buttons";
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
    chooser->setDirectory(QDir::current().absoluteFilePath(folder));
    auto* nameField = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(nullptr, nameField) << "the chooser's name field";
    QDialogButtonBox* buttons = buttonsOf(chooser);
    if (!nameField || !buttons)
        return;
    nameField->setText(typed);
    clickAnimated(acceptButtonOf(buttons), "the chooser's accept button");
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
            clickAnimated(buttons->button(QDialogButtonBox::Cancel), "the chooser's Cancel button");
    };
}

ModalScript::Step answerQuestion(QMessageBox::StandardButton answer, QStringList& asked)
{
    return [answer, &asked](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        EXPECT_NE(nullptr, box) << "expected a question, got " << window->metaObject()->className();
        if (!box)
            return;
        asked << box->text();
        clickAnimated(box->button(answer), "the question's answer");
    };
}

} // namespace modal
