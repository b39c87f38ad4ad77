/*
 * Decides whether a step may throw away unsaved scene work. When the environment variable is 1,
 * ask answers Discard with no box. Otherwise a modal warning box offers Save, Discard and Cancel,
 * and mayDiscard turns that answer into go on or stop, calling the caller's save or discarded
 * callbacks.
 */
#include "gui/UnsavedChangesPrompt.h"

#include <QDebug>
#include <QMessageBox>

UnsavedChangesPrompt::Answer UnsavedChangesPrompt::ask(QWidget* parent, const QString& step)
{
    return ask(parent, step, QString());
}

UnsavedChangesPrompt::Answer UnsavedChangesPrompt::ask(QWidget* parent, const QString& step,
                                                       const QString& whatIsUnsaved)
{
    // Only the value 1 counts: an unset or non-numeric variable reads as 0, and the box is shown.
    if (qEnvironmentVariableIntValue(discardVariable) == 1) {
        qDebug().noquote() << QStringLiteral("%1: unsaved changes discarded (%2 is set)").arg(step, discardVariable);
        return Answer::Discard;
    }
    QMessageBox box(QMessageBox::Warning, step, questionText(whatIsUnsaved),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setObjectName(objectName);
    box.setInformativeText(QStringLiteral("Save them before \"%1\"?").arg(step));
    // Enter saves; Escape cancels.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return Answer::Save;
    case QMessageBox::Discard:
        return Answer::Discard;
    // Any other result, such as a box closed some other way, counts as Cancel.
    default:
        return Answer::Cancel;
    }
}

QString UnsavedChangesPrompt::questionText(const QString& whatIsUnsaved)
{
    if (whatIsUnsaved.isEmpty())
        return QStringLiteral("The scene has changes that were not saved.");
    return QStringLiteral("The scene has changes that were not saved: %1.").arg(whatIsUnsaved);
}

bool UnsavedChangesPrompt::mayDiscard(QWidget* parent, const QString& step, bool hasUnsavedWork,
                                      const std::function<bool()>& save, const std::function<void()>& discarded)
{
    return mayDiscard(parent, step, QString(), hasUnsavedWork, save, discarded);
}

bool UnsavedChangesPrompt::mayDiscard(QWidget* parent, const QString& step, const QString& whatIsUnsaved,
                                      bool hasUnsavedWork, const std::function<bool()>& save,
                                      const std::function<void()>& discarded)
{
    if (!hasUnsavedWork)
        return true;
    switch (ask(parent, step, whatIsUnsaved)) {
    case Answer::Save:
        // With no save callback, Save stops the step; otherwise the step goes on only if saving
        // reports success.
        return save && save();
    case Answer::Discard:
        // The callback is optional; Discard lets the step go on either way.
        if (discarded)
            discarded();
        return true;
    default:
        return false;
    }
}
