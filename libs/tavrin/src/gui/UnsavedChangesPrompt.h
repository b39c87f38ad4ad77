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
    // The same, with the work named in the scene's words (see UnsavedWorkDescriptionInterface);
    // an empty description asks in general words.
    static Answer ask(QWidget* parent, const QString& step, const QString& whatIsUnsaved);

    // Whether the step may go on: at once without unsaved work; otherwise after the user saved
    // (`save` returns whether the work was written) or chose to discard it (`discarded` is then
    // told, when given).
    static bool mayDiscard(QWidget* parent, const QString& step, bool hasUnsavedWork,
                           const std::function<bool()>& save, const std::function<void()>& discarded = {});
    // The same, with the work named in the scene's words.
    static bool mayDiscard(QWidget* parent, const QString& step, const QString& whatIsUnsaved, bool hasUnsavedWork,
                           const std::function<bool()>& save, const std::function<void()>& discarded = {});

    // The question's text: the general one, or the one that names the work.
    static QString questionText(const QString& whatIsUnsaved);
};
