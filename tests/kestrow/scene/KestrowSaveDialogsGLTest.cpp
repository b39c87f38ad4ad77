// Save Model, Export Image and Export Protein Colors through the scene's own file dialogs (Qt's
// widget dialog), driven as a user drives them: the name is typed into the dialog, which asks
// before it replaces a file. A name typed without its extension must be asked about as the file
// that is written, extension included.
//   - ModalScript: the user at the modal windows an entry opens
//   - the entries and what a file each writes holds
//   - the tests

#include "KestrowSceneGLFixture.h"

#include "core/MenuAction.h"
#include "library/ElementsLibrary.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <ostream>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// ModalScript

// Plays the user at the modal windows that open while `open` runs: one step per window as it
// comes up, in order. A window that a step leaves open (the chooser, while its question is up)
// takes the next step when it is on top again. Every click is an animated one, delivered by the
// event loop, so the dialog's own nested loops run as they do for a user. A window that comes up
// after the last step is recorded and closed, and so is anything still open after the deadline:
// a wrong answer fails the test instead of hanging it.
class ModalScript
{
public:
    using Step = std::function<void(QWidget* modal)>;

    void play(const std::function<void()>& open, std::vector<Step> steps)
    {
        QPointer<QWidget> actedOn;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (clock.elapsed() > deadlineMs) {
                unexpected << QStringLiteral("still open after the deadline: %1").arg(describe(modal));
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                return;
            }
            if (modal == actedOn)
                return;
            actedOn = modal;
            if (taken == steps.size()) {
                unexpected << describe(modal);
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                return;
            }
            steps[taken++](modal);
        });
        poll.start(20);
        open();
    }

    std::size_t stepsTaken() const { return taken; }
    // Windows no step was there for, with their texts.
    QStringList unexpectedWindows() const { return unexpected; }

private:
    static QString describe(QWidget* modal)
    {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            return QStringLiteral("message box \"%1\"").arg(box->text());
        return QString::fromLatin1(modal->metaObject()->className());
    }

    static constexpr qint64 deadlineMs = 20000;
    std::size_t taken = 0;
    QStringList unexpected;
};

QFileDialog* chooserOf(QWidget* modal)
{
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    EXPECT_NE(nullptr, chooser) << "expected the file chooser, got " << modal->metaObject()->className();
    return chooser;
}

void clickAnimated(QAbstractButton* button, const char* what)
{
    EXPECT_NE(nullptr, button) << what;
    if (!button)
        return;
    EXPECT_TRUE(button->isEnabled()) << what;
    button->animateClick(10);
}

// In the folder (the working directory unless given), as a user who goes there first, types the
// name and presses Save.
ModalScript::Step typeNameAndSave(const QString& name, const QString& folder = QString())
{
    return [name, folder](QWidget* modal) {
        QFileDialog* chooser = chooserOf(modal);
        if (!chooser)
            return;
        chooser->setDirectory(QDir::current().absoluteFilePath(folder));
        auto* nameField = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nullptr, nameField);
        nameField->setText(name);
        auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(nullptr, buttons);
        clickAnimated(buttons->button(QDialogButtonBox::Save), "the chooser's Save button");
    };
}

ModalScript::Step cancelChooser()
{
    return [](QWidget* modal) {
        QFileDialog* chooser = chooserOf(modal);
        if (!chooser)
            return;
        auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(nullptr, buttons);
        clickAnimated(buttons->button(QDialogButtonBox::Cancel), "the chooser's Cancel button");
    };
}

// Answers the question and keeps its text in `asked`.
ModalScript::Step answerQuestion(QMessageBox::StandardButton answer, QStringList& asked)
{
    return [answer, &asked](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(nullptr, box) << "expected the question, got " << modal->metaObject()->className();
        asked << box->text();
        clickAnimated(box->button(answer), "the question's answer");
    };
}

// ---------------------------------------------------------------------------------------------
// The entries

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList fileLines(const QString& path)
{
    return QString::fromUtf8(fileBytes(path)).split('\n', Qt::SkipEmptyParts);
}

struct SaveDialogCase
{
    const char* name;
    const char* menuPath;
    // What the dialog gives a name typed without an extension.
    const char* extension;
    // Whether the file at the path holds what the entry writes in the test's scene (one placed
    // instance, two protein types, a rendered frame of the test's size).
    std::function<bool(const QString& path)> holdsWhatTheEntryWrites;
};

void PrintTo(const SaveDialogCase& row, std::ostream* out)
{
    *out << row.name;
}

const SaveDialogCase saveDialogCases[] = {
    {"save_model", "Program/Save Model", "txt",
     [](const QString& path) {
         const QStringList lines = fileLines(path);
         return lines.size() == 2 && lines[0].startsWith("#scale: ") && lines[1].split(' ').size() == 9;
     }},
    {"export_image", "Program/Export/Image", "png",
     [](const QString& path) { return QImage(path).size() == QSize(320, 180); }},
    {"export_protein_colors", "Program/Export/Protein Colors", "txt",
     [](const QString& path) { return fileLines(path).size() == 2; }},
};

class KestrowSaveDialogsGLTest : public KestrowSceneGLTest, public ::testing::WithParamInterface<SaveDialogCase>
{
protected:
    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addIngredient", "first"));
        renderFrames({0, 16});
        actions = scene->getMenuActions();
    }

    void TearDown() override
    {
        qDeleteAll(actions);
        KestrowSceneGLTest::TearDown();
    }

    std::function<void()> openEntry()
    {
        return [this] {
            for (MenuAction* action : actions) {
                if (action->getMenuPath() == GetParam().menuPath)
                    action->trigger();
            }
        };
    }

    QString withExtension(const QString& name) const { return name + "." + GetParam().extension; }

    static QStringList workingDirectoryEntries()
    {
        return QDir::current().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    QList<MenuAction*> actions;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The tests

// The user's edited file is asked about when its name is typed without the extension; No (then
// Cancel) leaves it byte for byte and writes nothing else; Yes replaces it with what the entry
// writes.
TEST_P(KestrowSaveDialogsGLTest, ANameTypedWithoutItsExtensionIsAskedAboutAsTheFileWritten)
{
    const SaveDialogCase& row = GetParam();
    const QString existing = withExtension("edited");
    const QByteArray userBytes = "the user's own edits, kept unless the user says Yes\n";
    writeFile(existing, userBytes);
    const QStringList entriesBefore = workingDirectoryEntries();

    QStringList asked;
    ModalScript declined;
    declined.play(openEntry(), {typeNameAndSave("edited"), answerQuestion(QMessageBox::No, asked), cancelChooser()});
    EXPECT_EQ(3u, declined.stepsTaken());
    EXPECT_EQ(QStringList(), declined.unexpectedWindows());
    EXPECT_EQ(1, asked.size());
    EXPECT_TRUE(asked.value(0).startsWith(existing + " already exists.")) << asked.value(0).toStdString();
    EXPECT_EQ(userBytes, fileBytes(existing)) << "No keeps the file byte for byte";
    EXPECT_EQ(entriesBefore, workingDirectoryEntries()) << "nothing else is written";

    ModalScript accepted;
    accepted.play(openEntry(), {typeNameAndSave("edited"), answerQuestion(QMessageBox::Yes, asked)});
    EXPECT_EQ(2u, accepted.stepsTaken());
    EXPECT_EQ(QStringList(), accepted.unexpectedWindows());
    EXPECT_EQ(2, asked.size());
    EXPECT_TRUE(row.holdsWhatTheEntryWrites(existing)) << "Yes replaces the file that was asked about";
    EXPECT_FALSE(QFileInfo::exists("edited"));
}

// A name that is new gets the extension and is written without a question; a name typed with an
// extension of its own keeps it.
TEST_P(KestrowSaveDialogsGLTest, ANewNameGetsItsExtensionAndIsWrittenWithoutAQuestion)
{
    const SaveDialogCase& row = GetParam();
    for (const QString& typed : {QStringLiteral("fresh"), QStringLiteral("named.dat")}) {
        SCOPED_TRACE(typed.toStdString());
        const QString written = typed.contains('.') ? typed : withExtension(typed);
        ModalScript user;
        user.play(openEntry(), {typeNameAndSave(typed)});
        EXPECT_EQ(1u, user.stepsTaken());
        EXPECT_EQ(QStringList(), user.unexpectedWindows()) << "no question for a new file";
        EXPECT_TRUE(row.holdsWhatTheEntryWrites(written));
        EXPECT_EQ(QStringList{written}, QDir::current().entryList({typed + "*"}, QDir::Files));
    }
}

// Qt's dialog adds no extension to a name typed in a folder with a dot in its name; the file the
// entry writes there is still the one asked about.
TEST_P(KestrowSaveDialogsGLTest, ANameTypedInAFolderWithADotIsAskedAboutAsTheFileWritten)
{
    const SaveDialogCase& row = GetParam();
    const QString folder = QStringLiteral("shots.v2");
    ASSERT_TRUE(QDir::current().mkpath(folder));
    const QString existing = folder + "/" + withExtension("edited");
    const QByteArray userBytes = "the user's own edits, kept unless the user says Yes\n";
    writeFile(existing, userBytes);

    QStringList asked;
    ModalScript declined;
    declined.play(openEntry(),
                  {typeNameAndSave("edited", folder), answerQuestion(QMessageBox::No, asked), cancelChooser()});
    EXPECT_EQ(3u, declined.stepsTaken());
    EXPECT_EQ(QStringList(), declined.unexpectedWindows());
    EXPECT_EQ(QStringList{withExtension("edited") + " already exists.\nDo you want to replace it?"}, asked);
    EXPECT_EQ(userBytes, fileBytes(existing)) << "No keeps the file byte for byte";
    EXPECT_EQ(QStringList{withExtension("edited")}, QDir(folder).entryList(QDir::Files)) << "nothing else is written";

    ModalScript fresh;
    fresh.play(openEntry(), {typeNameAndSave("fresh", folder)});
    EXPECT_EQ(QStringList(), fresh.unexpectedWindows()) << "no question for a new file";
    EXPECT_TRUE(row.holdsWhatTheEntryWrites(folder + "/" + withExtension("fresh")));
    EXPECT_FALSE(QFileInfo::exists(folder + "/fresh"));
}

INSTANTIATE_TEST_SUITE_P(Entries, KestrowSaveDialogsGLTest, ::testing::ValuesIn(saveDialogCases),
                         [](const ::testing::TestParamInfo<SaveDialogCase>& info) { return std::string(info.param.name); });
