// The program as a user runs it: its own process on an X server of its own, a working directory laid
// out as scripts/run.sh lays it out (the real plug-in at its path, the sample modeling data), lines
// typed into the console with real key events, the plug-in file rebuilt while it runs, and Escape.

#include "../kestrow/scene/ModelingDataFixture.h"
#include "PluginLayoutFixture.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CorvanelEndToEndGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            GTEST_SKIP() << "the program runs on an X server of its own; scripts/setup.sh installs Xvfb";
        ASSERT_TRUE(QFile::copy(KESTROW_PLUGIN_FILE, layout.pluginFile()));
        ASSERT_TRUE(ModelingDataFixture::copySampleData(SAMPLE_MODELING_DATA, layout.workDirectory()));
        // A window smaller than the default keeps each frame quick on the software renderer, yet
        // leaves the docks room beside the canvas that the test clicks and types into.
        QFile size(layout.workDirectory() + "/window-size.txt");
        ASSERT_TRUE(size.open(QIODevice::WriteOnly));
        size.write("1280x800\n");
        size.close();
        startDisplay();
        environment.insert("CORVANEL_READY_FILE", readyFile());
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        display.terminate();
        display.waitForFinished(5000);
    }

    // A display of its own, so that no other test's window takes the keyboard focus.
    void startDisplay()
    {
        display.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        ASSERT_TRUE(display.waitForStarted(programWaitMs));
        QByteArray number;
        ASSERT_TRUE(waitUntil(
            [&] {
                number += display.readAllStandardOutput();
                return number.contains('\n');
            },
            programWaitMs));
        environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("CORVANEL_SCREENSHOT");
        environment.remove("CORVANEL_RUN_MS");
        // Escape at the end closes without asking about the instances placed on the way.
        environment.insert("CORVANEL_DISCARD_UNSAVED", "1");
        environment.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    }

    QString xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start("xdotool", arguments);
        tool.waitForFinished(programWaitMs);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    QString readyFile() const { return layout.rootDirectory() + "/ready.txt"; }

    void launchProgram()
    {
        ASSERT_TRUE(::launchProgram(program, layout, environment)) << program.errorString().toStdString();
    }

    // Waits until the program has said `count` times that it drew the first frame of its scene.
    void waitForReadiness(int count)
    {
        ASSERT_TRUE(waitForReadinessLines(program, readyFile(), count))
            << "the program did not get ready within " << programWaitMs / 1000 << " s; standard error:\n"
            << program.readAllStandardError().toStdString() << "\nlog:\n" << log().toStdString();
    }

    void startProgram()
    {
        ASSERT_NO_FATAL_FAILURE(launchProgram());
        ASSERT_NO_FATAL_FAILURE(waitForReadiness(1));
        ASSERT_TRUE(waitUntil(
            [&] {
                window = xdotool({"search", "--name", "modeling v"}).section('\n', 0, 0);
                return !window.isEmpty() || program.state() == QProcess::NotRunning;
            },
            programWaitMs));
        ASSERT_FALSE(window.isEmpty()) << "no main window on display " << environment.value("DISPLAY").toStdString()
                                       << "; log:\n" << log().toStdString();
        readGeometry();
    }

    void readGeometry()
    {
        const QString geometry = xdotool({"getwindowgeometry", "--shell", window});
        width = QRegularExpression("WIDTH=(\\d+)").match(geometry).captured(1).toInt();
        height = QRegularExpression("HEIGHT=(\\d+)").match(geometry).captured(1).toInt();
        ASSERT_GT(width, 0);
    }

    void click(int x, int y)
    {
        xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    }

    // The console's text field spans the window's width just above the status bar; the click may
    // land on a line of the view, so the cursor goes to the end before typing.
    void typeLine(const QString& line)
    {
        click(width / 2, height - 45);
        xdotool({"key", "ctrl+End"});
        xdotool({"type", "--delay", "1", line});
        xdotool({"key", "Return"});
        pumpEvents(300);
    }

    // Types a harmless line until the modeling receivers answer it in the log, as a user retypes
    // a line that a click beside the console field missed; returns whether they did.
    bool consoleAnswers()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QString marker = QString("ready%1").arg(++readyMarkers);
            typeLine("action modeling " + marker);
            if (waitUntil([&] { return log().contains(QString(" [Debug] modeling: no action \"%1\"").arg(marker)); },
                          programWaitMs / 3))
                return true;
        }
        return false;
    }

    // Saves the model under `name` and waits for the file.
    QStringList savedModel(const QString& name)
    {
        typeLine("action modeling saveModel=" + name);
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(layout.workDirectory() + "/" + name); }, programWaitMs))
            << name.toStdString() << " was not saved; log:\n" << log().toStdString();
        return readFile(name).split('\n', Qt::SkipEmptyParts);
    }

    QString readFile(const QString& name) const
    {
        QFile file(layout.workDirectory() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QString log() const { return readFile("log.txt"); }

    PluginLayout layout;
    QProcess display;
    QProcess program;
    QProcessEnvironment environment;
    QString window;
    int width = 0;
    int height = 0;
    int readyMarkers = 0;
};

TEST_F(CorvanelEndToEndGLTest, TypedSessionRebuiltPluginAndEscape)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool types into the program; scripts/setup.sh installs it";
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Messages of the scene's set-up are stamped with their own level, as those after it.
    EXPECT_TRUE(log().contains(" [Debug] init 0")) << log().toStdString();
    EXPECT_TRUE(log().contains(QRegularExpression(" \\[Debug\\] OpenGL version: 4 [3-9]"))) << log().toStdString();
    ASSERT_TRUE(consoleAnswers()) << log().toStdString();

    typeLine("action library addModel=shell.model");
    const QStringList placed = savedModel("placed.model.txt");
    typeLine("action selections select=proteins:10,11");
    typeLine("action selections measureDistance");
    typeLine("action selections select=proteins:10");
    typeLine("action selections resetPosition");
    const QStringList moved = savedModel("moved.model.txt");

    ASSERT_GT(placed.size(), 3) << "the sample model placed no instances:\n" << log().toStdString();
    ASSERT_EQ(placed.size(), moved.size());
    const QRegularExpression atOrigin("^\\S+ 0 0 0 ");
    EXPECT_EQ(0, placed.filter(atOrigin).size()) << placed.join('\n').toStdString();
    EXPECT_EQ(1, moved.filter(atOrigin).size()) << "instance 10 is the one moved to the origin";

    // Rebuilt as a linker writes it: a new file renamed over the old one.
    ASSERT_TRUE(layout.installFile(KESTROW_PLUGIN_FILE));
    ASSERT_NO_FATAL_FAILURE(waitForReadiness(2));
    // One from the first scene's set-up, one from the reloaded scene's.
    EXPECT_EQ(2, log().count(" [Debug] init 0")) << log().toStdString();
    EXPECT_TRUE(log().contains("] UNLOADING MODELLING SCENE"));
    ASSERT_NO_FATAL_FAILURE(readGeometry());
    ASSERT_TRUE(consoleAnswers()) << "the new scene's receivers do not answer";
    typeLine("action library addModel=shell.model");
    EXPECT_GT(savedModel("reloaded.model.txt").size(), 3) << log().mid(log().lastIndexOf("UNLOADING")).toStdString();

    click(width / 2, height / 3);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(program.waitForFinished(programWaitMs)) << "Escape did not close the program; log:\n"
                                                        << log().toStdString();
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(QProcess::NormalExit, program.exitStatus());
    EXPECT_EQ(0, program.exitCode()) << errors.toStdString();
    // Reports of AddressSanitizer and UndefinedBehaviorSanitizer in a sanitizer build.
    EXPECT_FALSE(errors.contains("Sanitizer") || errors.contains("runtime error:")) << errors.toStdString();
    for (const char* problem : {" [Critical] ", " [Fatal] ", "Framebuffer incomplete"})
        EXPECT_FALSE(log().contains(problem)) << problem;
}

// The program reads its shader sources from the folder CORVANEL_SHADER_PATH names; the canvas
// draws every frame with "blit", edited here to paint magenta once the program is running. The
// screenshot is taken 20 s after the program is ready, time enough for the edit to be seen.
TEST_F(CorvanelEndToEndGLTest, ShaderEditedWhileRunningChangesTheNextFrames)
{
    const QString shaders = layout.rootDirectory() + "/shaders";
    ASSERT_TRUE(TestFiles::copyTree(SHADER_SOURCES, shaders));
    const QString screenshot = layout.rootDirectory() + "/shot.png";
    environment.insert("CORVANEL_SHADER_PATH", shaders);
    environment.insert("CORVANEL_SCREENSHOT", screenshot);
    environment.insert("CORVANEL_RUN_MS", "20000");
    ASSERT_NO_FATAL_FAILURE(launchProgram());
    ASSERT_NO_FATAL_FAILURE(waitForReadiness(1));

    QFile blit(shaders + "/effects/blit.fs");
    ASSERT_TRUE(blit.open(QIODevice::WriteOnly | QIODevice::Truncate));
    blit.write("#version 430\n"
               "in vec2 texCoords;\n"
               "uniform sampler2D inputTex;\n"
               "layout(location = 0) out vec4 fragColor;\n"
               "void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n");
    blit.close();

    ASSERT_TRUE(program.waitForFinished(programWaitMs)) << "still running; log:\n" << log().toStdString();
    EXPECT_EQ(0, program.exitCode()) << program.readAllStandardError().toStdString();
    const QImage shot = QImage(screenshot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull()) << log().toStdString();
    qint64 magenta = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            magenta += shot.pixel(x, y) == qRgb(255, 0, 255);
    // The docks take much of the window; nothing but the canvas is magenta.
    EXPECT_GT(magenta, qint64(shot.width()) * shot.height() / 25)
        << "the canvas does not show the edited shader; screenshot " << shot.width() << "x" << shot.height();
    EXPECT_FALSE(log().contains("compile error")) << log().toStdString();
}

} // namespace
