// A protein colour file read into the modeling scene, typed on the console or chosen through
// Program → Import → Protein Colors as a user chooses it: the import says what it took, in the log
// and in the status bar, as the export does; a file without colour lines says that it changed
// nothing (it used to say nothing at all).

#include "KestrowSceneGLFixture.h"

#include "core/MenuAction.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/ModalScript.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QStatusBar>
#include <QTextEdit>
#include <QVector3D>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The data set's two protein types start red (AAAA) and blue (BBBB).
const QVector3D red(1, 0, 0);
const QVector3D green(0, 1, 0);
const QVector3D blue(0, 0, 1);
const QVector3D yellow(1, 1, 0);

struct ColourImportCase
{
    const char* name;
    QByteArray file;
    // What the import says, in order, "%1" standing for the path it was given; the status bar
    // shows the last of them.
    QStringList said;
    QtMsgType lastType;
    QVector3D first;
    QVector3D second;
};

void PrintTo(const ColourImportCase& row, std::ostream* out)
{
    *out << row.name;
}

const QString nothingChanged = QStringLiteral("Protein colours: %1: no colour lines; nothing changed");

const ColourImportCase colourImportCases[] = {
    {"EmptyFile", "", {nothingChanged}, QtWarningMsg, red, blue},
    // Lines without a colon are no colour lines.
    {"CommentAndBlankLines", "# colours of the small data set\n\n   \n", {nothingChanged}, QtWarningMsg, red, blue},
    {"OnlyALineWithTwoNumbers", "aaaa:(0, 1)\n",
     {"Protein colours: \"%1\" line 1 has fewer than three colour numbers", nothingChanged}, QtWarningMsg, red, blue},
    {"OneOfTheTwoTypes", "# colours\naaaa:(0, 1, 0, 1)\n", {"Protein colours loaded from %1: 1 protein type"},
     QtDebugMsg, green, blue},
    // The form the export writes.
    {"BothTypes", "AAAA:(0, 1, 0, 0.0)\nBBBB:(1, 1, 0, 0.0)\n", {"Protein colours loaded from %1: 2 protein types"},
     QtDebugMsg, green, yellow},
    {"NameOfNoType", "cccc:(0, 1, 0, 1)\n", {"Protein colours loaded from %1: 0 protein types"}, QtDebugMsg, red,
     blue},
};

class KestrowColourImportGLTest : public KestrowConsoleSceneGLTest,
                                  public ::testing::WithParamInterface<ColourImportCase>
{
protected:
    void SetUp() override
    {
        KestrowConsoleSceneGLTest::SetUp();
        scene->setStatusBar(&bar);
        actions = scene->getMenuActions();
        writeFile(fileName, GetParam().file);
        path = QDir::current().absoluteFilePath(fileName);
        messages.clear();
    }

    void TearDown() override
    {
        qDeleteAll(actions);
        KestrowConsoleSceneGLTest::TearDown();
    }

    void importThroughTheMenu()
    {
        for (MenuAction* action : actions) {
            if (action->getMenuPath() == QLatin1String("Program/Import/Protein Colors"))
                action->trigger();
        }
    }

    void expectWhatTheImportSaidAndTook()
    {
        const ColourImportCase& row = GetParam();
        QStringList expected;
        for (const QString& text : row.said)
            expected << text.arg(path);
        QStringList said;
        QtMsgType lastType = QtFatalMsg;
        for (const MessageCapture::Message& message : messages.messages()) {
            if (message.text.startsWith(QLatin1String("Protein colours"))) {
                said << message.text;
                lastType = message.type;
            }
        }
        EXPECT_EQ(expected, said);
        EXPECT_EQ(row.lastType, lastType);
        EXPECT_EQ(expected.value(expected.size() - 1), bar.currentMessage());
        ProteinRenderer* proteins = scene->getRulesManager()->getProteinRenderer();
        EXPECT_EQ(row.first, proteins->getProteinTypeColor(0).toVector3D());
        EXPECT_EQ(row.second, proteins->getProteinTypeColor(1).toVector3D());
    }

    const QString fileName = QStringLiteral("colours.txt");
    QString path;
    QStatusBar bar;
    QList<MenuAction*> actions;
};

TEST_P(KestrowColourImportGLTest, TypedOnTheConsoleSaysWhatItTook)
{
    console->findChild<QTextEdit*>("textEdit")->insertPlainText("action selections loadColors=" + path + "\n");
    expectWhatTheImportSaidAndTook();
}

TEST_P(KestrowColourImportGLTest, ChosenInTheMenuSaysWhatItTook)
{
    ModalScript user;
    user.play([this] { importThroughTheMenu(); }, {modal::typeNameAndAccept(fileName)});
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    expectWhatTheImportSaidAndTook();
}

INSTANTIATE_TEST_SUITE_P(Files, KestrowColourImportGLTest, ::testing::ValuesIn(colourImportCases),
                         [](const ::testing::TestParamInfo<ColourImportCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
