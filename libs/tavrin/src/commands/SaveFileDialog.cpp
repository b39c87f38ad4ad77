#include "commands/SaveFileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QMessageBox>

SaveFileDialog::SaveFileDialog(QWidget* parent, const QString& caption, const QString& defaultSuffix)
    : QFileDialog(parent, caption)
{
    setAcceptMode(QFileDialog::AcceptSave);
    setDefaultSuffix(defaultSuffix);
    // The question is asked here, about the file with its suffix.
    setOption(QFileDialog::DontConfirmOverwrite);
}

// A folder typed or picked is left to Qt, which goes into it.
void SaveFileDialog::accept()
{
    const QStringList selected = selectedFiles();
    if (selected.isEmpty() || QFileInfo(selected.first()).isDir()) {
        QFileDialog::accept();
        return;
    }
    const QString file = withDefaultSuffix(selected.first());
    if (QFileInfo::exists(file) && !mayReplace(file))
        return;
    chosen = file;
    QFileDialog::accept();
}

QString SaveFileDialog::withDefaultSuffix(const QString& file) const
{
    if (defaultSuffix().isEmpty() || QFileInfo(file).fileName().contains(QLatin1Char('.')))
        return file;
    return file + QLatin1Char('.') + defaultSuffix();
}

bool SaveFileDialog::mayReplace(const QString& file)
{
    closeCompletionLists();
    const QString question = QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(file).fileName());
    return QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

// The list of names completing the typed one is a window of its own: left open, it stays over the
// question.
void SaveFileDialog::closeCompletionLists()
{
    for (QCompleter* completer : findChildren<QCompleter*>()) {
        if (completer->popup()->isVisible())
            completer->popup()->hide();
    }
}
