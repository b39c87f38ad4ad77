#pragma once

#include <QString>
#include <functional>

// The file and directory choosers behind the scene's menu entries. An empty answer cancels the
// entry. The scene fills them with GuiHelper's modal dialogs; tests put their own answers in.
// The choosers that save get the extension ("txt") a name typed without one is given: the dialog
// adds it before it asks whether to replace a file, so it asks about the file that is written,
// and the entry writes the answer as it is.
struct MenuDialogs
{
    std::function<QString(const QString& filter, const QString& defaultSuffix)> fileForWriting;
    std::function<QString(const QString& filter)> fileForReading;
    std::function<QString()> dirForSaving;
    std::function<QString(const QString& caption, const QString& filter, const QString& defaultSuffix)> chooseFile;
};
