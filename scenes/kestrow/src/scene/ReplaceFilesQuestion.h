#pragma once

#include <QString>
#include <QStringList>

// Asks once, naming them, before an entry writes over files the user already has in a chosen
// folder, as a file chooser asks before it replaces one file. The answer defaults to No: Enter must
// not replace what the user did not look at.
class ReplaceFilesQuestion
{
public:
    static constexpr const char* objectName = "replaceFilesQuestion";

    // The question's text for the files (names within the folder).
    static QString text(const QString& folder, const QStringList& existing);
    // Whether the user lets the files be replaced.
    static bool mayReplace(const QString& title, const QString& folder, const QStringList& existing);
};
