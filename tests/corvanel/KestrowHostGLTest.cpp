// The host in this process with the real modeling plug-in: docks, menus, status bar, and console
// commands that place, select and measure instances and save the model.

#include "../kestrow/scene/ModelingDataFixture.h"
#include "Canvas.h"
#include "LogHandlers.h"
#include "MainWindow.h"
#include "PluginLayoutFixture.h"
#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "support/MessageCapture.h"

#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu ? menu->actions() : QList<QAction*>()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

class KestrowHostGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(layout.pluginFile());
        ASSERT_TRUE(QFile::copy(KESTROW_PLUGIN_FILE, layout.pluginFile()));
        ASSERT_TRUE(ModelingDataFixture::write(layout.workDirectory()));
        window = std::make_unique<MainWindow>(nullptr);
        window->resize(900, 700);
        window->show();
        ASSERT_TRUE(waitUntil([this] { return window->getCanvas()->getFrameCount() > 3; }, 60000)) << "no frames";
    }

    void TearDown() override
    {
        window.reset();
        qInstallMessageHandler(nullptr);
    }

    // Types a line at the end of the console, as a user does, and lets a few frames pass.
    void type(const QString& line)
    {
        auto* text = commandLine->getWidget()->findChild<QTextEdit*>("textEdit");
        ASSERT_NE(nullptr, text);
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(line + "\n");
        const int frames = window->getCanvas()->getFrameCount();
        ASSERT_TRUE(waitUntil([&] { return window->getCanvas()->getFrameCount() > frames + 1; }, 20000));
    }

    PluginLayout layout;
    std::unique_ptr<MainWindow> window;
};

TEST_F(KestrowHostGLTest, PublishesTitleDocksMenusAndStatusLabels)
{
    EXPECT_EQ("modeling v1.0.3", window->windowTitle());
    const QStringList docks = actionTexts(window->getMenu("Widgets"));
    for (const char* title : {"Elements Library", "Editor", "Curve Generator", "Modeling", "Scene", "Selections",
                              "Visibility", "Molecule Renderer"})
        EXPECT_TRUE(docks.contains(title)) << title;
    EXPECT_EQ((QStringList{"Protein Colors"}), actionTexts(window->getMenu("Program/Import/")));
    EXPECT_EQ((QStringList{"Rules", "Image", "Protein Colors"}), actionTexts(window->getMenu("Program/Export/")));
    EXPECT_TRUE(actionTexts(window->getMenu("Views/")).contains("ImGui"));

    QStringList labels;
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_FALSE(labels.filter(QRegularExpression(R"(^\[\d+,\d+\]$)")).isEmpty()) << labels.join(" | ").toStdString();
    EXPECT_FALSE(labels.filter(QRegularExpression(R"(^Pixel Value: \()")).isEmpty());
    EXPECT_FALSE(labels.filter(QRegularExpression(R"( FPS$)")).isEmpty());
}

TEST_F(KestrowHostGLTest, ConsoleCommandsPlaceSelectMeasureAndSaveTheModel)
{
    MessageCapture messages;
    type("action library addIngredient=first");
    type("action library addIngredient=second");
    type("action selections select=proteins:2,3");
    type("action selections measureDistance");
    type("action modeling saveModel=typed.model.txt");

    QFile saved(layout.workDirectory() + "/typed.model.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().isEmpty());
    for (const auto& message : messages.messages())
        EXPECT_TRUE(message.type == QtDebugMsg || message.type == QtInfoMsg) << message.text.toStdString();
}

} // namespace
