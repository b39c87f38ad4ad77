// The script that plays the user at modal windows, against small programs made of Qt's own windows
// that open the way the program's do: a question, a chooser that asks before it replaces a file, a
// window that stays on top under a loop of its own after its question, a window left open. What
// counts is which window each step went to and which windows no step was there for.
#include "support/ModalScript.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// The programs

void askToGoOn()
{
    QMessageBox::question(nullptr, "Question", "Go on?");
}

// Qt's save chooser asks before it replaces a file: its question runs a loop inside the chooser's.
void chooseWhereToSave()
{
    QFileDialog chooser(nullptr, "Save");
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.exec();
}

// After its question the window stays on top while the program runs a loop of its own (as a save
// that waits for a worker does), long enough for the script to look at the window from there; then
// it closes, and the next question comes.
void keepTheWindowOnTopAfterItsQuestion()
{
    QDialog window;
    auto* ask = new QPushButton("Ask", &window);
    ask->setObjectName("ask");
    QObject::connect(ask, &QPushButton::clicked, &window, [&window] {
        QMessageBox::question(&window, "Question", "Go on?");
        QEventLoop working;
        QTimer::singleShot(100, &working, &QEventLoop::quit);
        working.exec();
        window.accept();
    });
    window.exec();
    QMessageBox::question(nullptr, "Question", "Next?");
}

void leaveAWindowOpen()
{
    auto* note = new QMessageBox(QMessageBox::Information, "Note", "Left open", QMessageBox::Ok);
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->open();
}

ModalScript::Step pressAsk()
{
    return [](QWidget* window) { window->findChild<QPushButton*>("ask")->animateClick(10); };
}

// ---------------------------------------------------------------------------------------------
// The cases

struct ScriptCase
{
    const char* name;
    std::function<void()> program;
    std::function<std::vector<ModalScript::Step>()> steps;
    // Each window a step went to: its class, and its text where it has one.
    QStringList steppedOn;
    QStringList unexpected;
};

void PrintTo(const ScriptCase& row, std::ostream* out)
{
    *out << row.name;
}

const QString replaceQuestion = "existing.txt already exists.\nDo you want to replace it?";

const ScriptCase scriptCases[] = {
    {"question_answered", askToGoOn, [] { return std::vector<ModalScript::Step>{modal::answerQuestion(QMessageBox::Yes)}; },
     {"QMessageBox Go on?"}, {}},
    {"window_no_step_was_there_for", askToGoOn, [] { return std::vector<ModalScript::Step>{}; }, {},
     {"message box \"Go on?\""}},
    {"step_left_over", askToGoOn,
     [] {
         return std::vector<ModalScript::Step>{modal::answerQuestion(QMessageBox::Yes),
                                               modal::answerQuestion(QMessageBox::Yes)};
     },
     {"QMessageBox Go on?"}, {}},
    {"chooser_back_in_its_own_loop_after_no", chooseWhereToSave,
     [] {
         return std::vector<ModalScript::Step>{modal::typeNameAndAccept("existing.txt"),
                                               modal::answerQuestion(QMessageBox::No), modal::cancelChooser()};
     },
     {"QFileDialog", "QMessageBox " + replaceQuestion, "QFileDialog"}, {}},
    {"chooser_closing_after_yes", chooseWhereToSave,
     [] {
         return std::vector<ModalScript::Step>{modal::typeNameAndAccept("existing.txt"),
                                               modal::answerQuestion(QMessageBox::Yes)};
     },
     {"QFileDialog", "QMessageBox " + replaceQuestion}, {}},
    {"window_under_a_loop_of_its_question_takes_no_step", keepTheWindowOnTopAfterItsQuestion,
     [] {
         return std::vector<ModalScript::Step>{pressAsk(), modal::answerQuestion(QMessageBox::Yes),
                                               modal::answerQuestion(QMessageBox::Yes)};
     },
     {"QDialog", "QMessageBox Go on?", "QMessageBox Next?"}, {}},
    {"window_under_a_loop_of_its_question_is_not_unexpected", keepTheWindowOnTopAfterItsQuestion,
     [] { return std::vector<ModalScript::Step>{pressAsk(), modal::answerQuestion(QMessageBox::Yes)}; },
     {"QDialog", "QMessageBox Go on?"}, {"message box \"Next?\""}},
    {"window_left_open", leaveAWindowOpen, [] { return std::vector<ModalScript::Step>{}; }, {},
     {"still open after the step returned: message box \"Left open\""}},
};

class ModalScriptTest : public ::testing::TestWithParam<ScriptCase>
{
protected:
    void SetUp() override { workingDirectory.write("existing.txt", "kept\n"); }

    static QStringList steppedOn(const ModalScript& script)
    {
        QStringList windows;
        for (const ModalScript::Window& window : script.windows())
            windows << (window.text.isEmpty() ? window.className : window.className + " " + window.text);
        return windows;
    }

    TemporaryWorkingDirectory workingDirectory;
};

} // namespace

// Each step goes to the window it was written for, whenever the script happens to look; the
// windows no step was there for are reported and closed, and the program goes on.
TEST_P(ModalScriptTest, StepsGoToTheirWindowsAndTheRestIsReported)
{
    const ScriptCase& row = GetParam();
    ModalScript user;
    user.play(row.program, row.steps());
    EXPECT_EQ(row.steppedOn, steppedOn(user));
    EXPECT_EQ(std::size_t(row.steppedOn.size()), user.stepsTaken());
    EXPECT_EQ(row.unexpected, user.unexpectedWindows());
    EXPECT_EQ(nullptr, QApplication::activeModalWidget()) << "every window is closed";
}

INSTANTIATE_TEST_SUITE_P(Programs, ModalScriptTest, ::testing::ValuesIn(scriptCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// A step made for another kind of window does not act on the window it finds: the test fails
// there, and the window is closed at once rather than left waiting.
TEST(ModalScriptStepTest, AStepForAnotherKindOfWindowFailsAndClosesIt)
{
    ::testing::TestPartResultArray failures;
    ModalScript user;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        user.play(askToGoOn, {modal::cancelChooser()});
    }
    ASSERT_EQ(1, failures.size());
    EXPECT_NE(std::string::npos, std::string(failures.GetTestPartResult(0).message()).find("expected the file chooser"))
        << failures.GetTestPartResult(0).message();
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
}
