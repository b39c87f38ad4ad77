/*
 * Turns the names of files about to be overwritten into a question and asks it in a modal warning
 * box, where only Yes permits replacing.
 */
#include "scene/ReplaceFilesQuestion.h"

#include <QMessageBox>

QString ReplaceFilesQuestion::text(const QString& folder, const QStringList& existing)
{
    // An empty list takes the plural branch and reads "0 files already exist" with nothing after
    // the colon.
    if (existing.size() == 1)
        return QStringLiteral("%1 already exists in %2.\nDo you want to replace it?").arg(existing.first(), folder);
    return QStringLiteral("%1 files already exist in %2: %3.\nDo you want to replace them?")
        .arg(existing.size())
        .arg(folder, existing.join(QStringLiteral(", ")));
}

bool ReplaceFilesQuestion::mayReplace(const QString& title, const QString& folder, const QStringList& existing)
{
    QMessageBox box(QMessageBox::Warning, title, text(folder, existing), QMessageBox::Yes | QMessageBox::No);
    box.setObjectName(objectName);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
