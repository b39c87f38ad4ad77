// Export Rules through its menu entry and Qt's folder chooser, driven as a user drives them. The
// files of the chosen folder that the export would write over are asked about once, by name: No
// keeps them byte for byte and writes nothing, Yes replaces them; a folder without them is written
// at once. A typed "exportModel" is the user's order: it replaces without a question, and its line
// names what it replaced.
//   - the scene: one model with one rule
//   - the tests

#include "KestrowSceneGLFixture.h"

#include "core/MenuAction.h"
#include "library/ElementsLibrary.h"
#include "rules/RulesManager.h"
#include "support/ModalScript.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <functional>
#include <ostream>

namespace {

// ---------------------------------------------------------------------------------------------
// The scene

const QByteArray usersBytes = "the user's own file, kept unless the user says Yes\n";

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject jsonObject(const QString& path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

// What the export writes in this scene: the ring's model document with its rule, and the scene
// document naming it.
bool holdsTheRing(const QString& folder)
{
    const QJsonArray rules = jsonObject(folder + "/ring.model.json").value("Rules").toArray();
    const QJsonArray entries = jsonObject(folder + "/scene.json").value("SubModels").toArray();
    return rules.size() == 1 && rules[0].toObject().value("Name").toString() == "ring()+(AAAA)"
        && entries.size() == 1 && entries[0].toObject().value("Name").toString() == "ring.model.json";
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class KestrowExportRulesGLTest : public KestrowSceneGLTest
{
protected:
    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        writeFile("ring.model.json", ModelingDataFixture::ringModel);
        ASSERT_NE(nullptr, scene->getElementsLibrary()->addSkeletonModelToScene("ring.model.json"));
        renderFrames({0, 16});
        actions = scene->getMenuActions();
    }

    void TearDown() override
    {
        qDeleteAll(actions);
        KestrowSceneGLTest::TearDown();
    }

    std::function<void()> exportRulesEntry()
    {
        return [this] {
            for (MenuAction* action : actions) {
                if (action->getMenuPath() == "Program/Export/Rules")
                    action->trigger();
            }
        };
    }

    // The folder as the chooser hands it to the entry.
    static QString chosen(const QString& folder) { return QDir::current().absoluteFilePath(folder) + "/"; }

    // The user's files in a folder of the working directory, beside a file the export leaves alone.
    void putUsersFiles(const QString& folder, const QStringList& names)
    {
        for (const QString& name : names)
            writeFile(folder + "/" + name, usersBytes);
        writeFile(folder + "/notes.txt", usersBytes);
    }

    QList<MenuAction*> actions;
};

// ---------------------------------------------------------------------------------------------
// The tests

struct ExistingFilesCase
{
    const char* name;
    QStringList existing;
    // The question, with %1 for the chosen folder.
    const char* question;
};

void PrintTo(const ExistingFilesCase& row, std::ostream* out)
{
    *out << row.name;
}

const ExistingFilesCase existingFilesCases[] = {
    {"both_documents", {"ring.model.json", "scene.json"},
     "2 files already exist in %1: ring.model.json, scene.json.\nDo you want to replace them?"},
    {"scene_document", {"scene.json"}, "scene.json already exists in %1.\nDo you want to replace it?"},
    {"model_document", {"ring.model.json"}, "ring.model.json already exists in %1.\nDo you want to replace it?"},
};

class ExistingFilesGLTest : public KestrowExportRulesGLTest, public ::testing::WithParamInterface<ExistingFilesCase>
{
};

} // namespace

TEST_P(ExistingFilesGLTest, AreAskedAboutByNameAndReplacedOnlyOnYes)
{
    const ExistingFilesCase& row = GetParam();
    putUsersFiles("kept", row.existing);
    const QStringList before = folderEntries("kept");
    const QString question = QString::fromLatin1(row.question).arg(chosen("kept"));

    QStringList asked;
    ModalScript declined;
    declined.play(exportRulesEntry(), {modal::chooseFolder("kept"), modal::answerQuestion(QMessageBox::No, asked)});
    EXPECT_EQ(2u, declined.stepsTaken());
    EXPECT_EQ(QStringList(), declined.unexpectedWindows());
    EXPECT_EQ(QStringList{question}, asked);
    EXPECT_EQ(before, folderEntries("kept")) << "No writes nothing";
    for (const QString& name : before)
        EXPECT_EQ(usersBytes, fileBytes("kept/" + name)) << name.toStdString() << " is kept byte for byte";
    EXPECT_EQ(1, messages.countContaining(QtDebugMsg, "Rules not exported; the files in " + chosen("kept") + " are kept: "
                                                          + row.existing.join(", ")))
        << messages.texts().join('\n').toStdString();

    messages.clear();
    ModalScript accepted;
    accepted.play(exportRulesEntry(), {modal::chooseFolder("kept"), modal::answerQuestion(QMessageBox::Yes, asked)});
    EXPECT_EQ(2u, accepted.stepsTaken());
    EXPECT_EQ(QStringList(), accepted.unexpectedWindows());
    EXPECT_EQ(2, asked.size());
    EXPECT_TRUE(holdsTheRing("kept")) << "Yes replaces the files";
    EXPECT_EQ(usersBytes, fileBytes("kept/notes.txt")) << "a file the export does not write is left alone";
    EXPECT_EQ(1, messages.countContaining(QtDebugMsg, "; replaced " + row.existing.join(", ")))
        << messages.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Folders, ExistingFilesGLTest, ::testing::ValuesIn(existingFilesCases),
                         [](const ::testing::TestParamInfo<ExistingFilesCase>& info) { return std::string(info.param.name); });

// A folder that holds none of the files is written at once, and the line says nothing was replaced.
TEST_F(KestrowExportRulesGLTest, AFolderWithoutTheFilesIsWrittenWithoutAQuestion)
{
    putUsersFiles("fresh", {});
    ModalScript user;
    user.play(exportRulesEntry(), {modal::chooseFolder("fresh")});
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows()) << "no question";
    EXPECT_TRUE(holdsTheRing("fresh"));
    EXPECT_EQ(QStringList({"notes.txt", "ring.model.json", "scene.json"}), folderEntries("fresh"));
    EXPECT_EQ(1, messages.count("Rules exported to " + chosen("fresh") + ": 1 model document with 1 rule, listed in "
                                + chosen("fresh") + "scene.json"))
        << messages.texts().join('\n').toStdString();
}

// A typed line replaces without a question, as the user ordered, and names what it replaced.
TEST_F(KestrowExportRulesGLTest, ATypedExportReplacesWithoutAQuestionAndNamesTheFilesItReplaced)
{
    putUsersFiles("typed", {"scene.json", "ring.model.json"});
    ModalScript nobody;
    nobody.play(
        [this] {
            scene->getRulesManager()->processCommand(Command(nullptr, "action", "modeling", "exportModel", "typed/"));
        },
        {});
    EXPECT_EQ(QStringList(), nobody.unexpectedWindows()) << "no question";
    EXPECT_TRUE(holdsTheRing("typed"));
    EXPECT_EQ(1, messages.count("Rules exported to typed/: 1 model document with 1 rule, listed in typed/scene.json; "
                                "replaced ring.model.json, scene.json"))
        << messages.texts().join('\n').toStdString();
}
