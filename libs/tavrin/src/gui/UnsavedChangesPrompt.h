#pragma once

#include <QString>
#include <functional>

class QWidget;

// Asks before work that was not saved is thrown away: save it, discard it, or cancel the step.
// Unattended runs (scripts, end-to-end tests) set CORVANEL_DISCARD_UNSAVED=1: the work is then
// discarded without a question, and a log line says so.
class UnsavedChangesPrompt
{
public:
    enum class Answer
    {
        Save,
        Discard,
        Cancel
    };

    static constexpr const char* discardVariable = "CORVANEL_DISCARD_UNSAVED";
    static constexpr const char* objectName = "unsavedChangesPrompt";

    // The answer of the environment or of the user; `step` names what would discard the work,
    // as in "Clear Scene".
    static Answer ask(QWidget* parent, const QString& step);

    // Whether the step may go on: at once without unsaved work; otherwise after the user saved
    // (`save` returns whether the work was written) or chose to discard it (`discarded` is then
    // told, when given).
    static bool mayDiscard(QWidget* parent, const QString& step, bool hasUnsavedWork,
                           const std::function<bool()>& save, const std::function<void()>& discarded = {});
};
