#pragma once

#include <QString>
#include <functional>

// The file and directory choosers behind the scene's menu entries. An empty answer cancels the
// entry. The scene fills them with GuiHelper's modal dialogs; tests put their own answers in.
struct MenuDialogs
{
    std::function<QString(const QString& filter)> fileForWriting;
    std::function<QString(const QString& filter)> fileForReading;
    std::function<QString()> dirForSaving;
    std::function<QString(const QString& caption, const QString& filter)> chooseFile;
};
