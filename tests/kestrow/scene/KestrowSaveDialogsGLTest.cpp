// Save Model, Export Image and Export Protein Colors through the scene's own file dialogs (Qt's
// widget dialog), driven as a user drives them: the name is typed into the dialog, which asks
// before it replaces a file. A name typed without its extension must be asked about as the file
// that is written, extension included, and only that file.
//   - the entries and what a file each writes holds
//   - typing with the list of completing names open
//   - the tests

#include "KestrowSceneGLFixture.h"

#include "core/MenuAction.h"
#include "library/ElementsLibrary.h"
#include "support/ModalScript.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <ostream>
#include <vector>

namespace {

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

// ---------------------------------------------------------------------------------------------
// Typing with the list of completing names open

// Counts the questions that come up while a list of completing names (or another pop-up) is still
// open, at the moment each shows.
class QuestionsUnderAList : public QObject
{
public:
    QuestionsUnderAList() { qApp->installEventFilter(this); }
    ~QuestionsUnderAList() override { qApp->removeEventFilter(this); }

    int count() const { return questions; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) && QApplication::activePopupWidget())
            ++questions;
        return false;
    }

private:
    int questions = 0;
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
    declined.play(openEntry(), {modal::typeNameAndAccept("edited"), modal::answerQuestion(QMessageBox::No, asked), modal::cancelChooser()});
    EXPECT_EQ(3u, declined.stepsTaken());
    EXPECT_EQ(QStringList(), declined.unexpectedWindows());
    EXPECT_EQ(1, asked.size());
    EXPECT_TRUE(asked.value(0).startsWith(existing + " already exists.")) << asked.value(0).toStdString();
    EXPECT_EQ(userBytes, fileBytes(existing)) << "No keeps the file byte for byte";
    EXPECT_EQ(entriesBefore, workingDirectoryEntries()) << "nothing else is written";

    ModalScript accepted;
    accepted.play(openEntry(), {modal::typeNameAndAccept("edited"), modal::answerQuestion(QMessageBox::Yes, asked)});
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
        user.play(openEntry(), {modal::typeNameAndAccept(typed)});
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
                  {modal::typeNameAndAccept("edited", folder), modal::answerQuestion(QMessageBox::No, asked), modal::cancelChooser()});
    EXPECT_EQ(3u, declined.stepsTaken());
    EXPECT_EQ(QStringList(), declined.unexpectedWindows());
    EXPECT_EQ(QStringList{withExtension("edited") + " already exists.\nDo you want to replace it?"}, asked);
    EXPECT_EQ(userBytes, fileBytes(existing)) << "No keeps the file byte for byte";
    EXPECT_EQ(QStringList{withExtension("edited")}, QDir(folder).entryList(QDir::Files)) << "nothing else is written";

    ModalScript fresh;
    fresh.play(openEntry(), {modal::typeNameAndAccept("fresh", folder)});
    EXPECT_EQ(QStringList(), fresh.unexpectedWindows()) << "no question for a new file";
    EXPECT_TRUE(row.holdsWhatTheEntryWrites(folder + "/" + withExtension("fresh")));
    EXPECT_FALSE(QFileInfo::exists(folder + "/fresh"));
}

namespace {

// What a user finds in a folder with a dot in its name and answers there.
struct BareNameCase
{
    const char* name;
    // A file of the name with the extension the dialog gives is there beside the bare one.
    bool extendedExists;
    // The answers to the questions asked, in order; the dialog is cancelled after a No.
    std::vector<QMessageBox::StandardButton> answers;
};

} // namespace

// A name typed with its folder, where the folder has a dot in its name ("shots.v2/edited"), and
// without its extension, beside a file of the bare name: Qt gives such a path no extension and
// asked about the bare file, which is not written. Only the file written, with its extension, is
// asked about, with the list of completing names closed; No keeps both files byte for byte, Yes
// replaces the file asked about and leaves the bare one. With only the bare file there, nothing is
// asked and the file with the extension is written beside it.
TEST_P(KestrowSaveDialogsGLTest, BesideABareNameOnlyTheFileWrittenIsAskedAbout)
{
    const SaveDialogCase& row = GetParam();
    const QString folder = QStringLiteral("shots.v2");
    const QString typed = folder + "/edited";
    const QString extended = folder + "/" + withExtension("edited");
    const QByteArray bareBytes = "a file of the bare name, never written by the entry\n";
    const QByteArray userBytes = "the user's own edits, kept unless the user says Yes\n";
    const QString question = withExtension("edited") + " already exists.\nDo you want to replace it?";
    const BareNameCase cases[] = {
        {"both files, No", true, {QMessageBox::No}},
        {"both files, Yes", true, {QMessageBox::Yes}},
        {"bare file only", false, {}},
    };
    for (const BareNameCase& user : cases) {
        SCOPED_TRACE(user.name);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir::current().mkpath(folder));
        writeFile(typed, bareBytes);
        if (user.extendedExists)
            writeFile(extended, userBytes);

        QStringList asked;
        QuestionsUnderAList questionsUnderAList;
        std::vector<ModalScript::Step> steps = {modal::typeNameAndAccept(typed)};
        for (QMessageBox::StandardButton answer : user.answers)
            steps.push_back(modal::answerQuestion(answer, asked));
        const bool declined = !user.answers.empty() && user.answers.back() == QMessageBox::No;
        if (declined)
            steps.push_back(modal::cancelChooser());
        const std::size_t stepCount = steps.size();
        ModalScript script;
        script.play(openEntry(), std::move(steps));

        EXPECT_EQ(stepCount, script.stepsTaken());
        EXPECT_EQ(QStringList(), script.unexpectedWindows()) << "one question at most, about the file written";
        EXPECT_EQ(user.extendedExists ? QStringList{question} : QStringList(), asked);
        EXPECT_EQ(0, questionsUnderAList.count()) << "the list of completing names is closed before the question";
        EXPECT_EQ(bareBytes, fileBytes(typed)) << "the bare file is never written";
        if (declined)
            EXPECT_EQ(userBytes, fileBytes(extended)) << "No keeps the file byte for byte";
        else
            EXPECT_TRUE(row.holdsWhatTheEntryWrites(extended)) << "the file with the extension is written";
        EXPECT_EQ((QStringList{"edited", withExtension("edited")}), QDir(folder).entryList(QDir::Files, QDir::Name))
            << "nothing else is written";
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, KestrowSaveDialogsGLTest, ::testing::ValuesIn(saveDialogCases),
                         [](const ::testing::TestParamInfo<SaveDialogCase>& info) { return std::string(info.param.name); });
