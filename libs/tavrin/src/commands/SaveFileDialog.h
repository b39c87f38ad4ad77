#pragma once

#include <QFileDialog>
#include <QString>

// Qt's save dialog with one question before a file is replaced, always about the file that is
// written. Qt adds its default suffix only to a path without any dot, so in a folder such as
// "shots.v2" a name typed without its extension came back bare: Qt asked about the bare file, which
// is not written, and the file written with the extension went unasked. Here the name gets the
// suffix first and the question is about that file; No keeps the dialog open, as Qt's question does.
class SaveFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    SaveFileDialog(QWidget* parent, const QString& caption, const QString& defaultSuffix);

    // The file the user chose and, where it exists, agreed to replace; valid once exec() accepted.
    QString chosenFile() const { return chosen; }

public slots:
    void accept() override;

private:
    QString withDefaultSuffix(const QString& file) const;
    bool mayReplace(const QString& file);
    void closeCompletionLists();

    QString chosen;
};
