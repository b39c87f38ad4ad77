#pragma once

// A modeling scene set up as the host does it, in a temporary working directory that holds the
// small modeling data set of ModelingDataFixture. The frame buffers are 320 x 180.

#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "core/Tavrin.h"
#include "scene/Kestrow.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/TemporaryWorkingDirectory.h"
#include "ModelingDataFixture.h"

#include <QDir>
#include <QString>
#include <initializer_list>
#include <memory>

class KestrowSceneGLTest : public CoreGLTest
{
protected:
    static constexpr int width = 320;
    static constexpr int height = 180;

    void SetUp() override
    {
        CoreGLTest::SetUp();
        writeDataSet();
        core->resizeGL(width, height);
        scene = std::make_unique<Kestrow>();
        scene->setStart(0);
        scene->setEnd(0);
        scene->init(core.get());
        core->addFbo(QStringLiteral("kestrow"));
    }

    void TearDown() override
    {
        GLTestContext::makeCurrent();
        scene.reset();
        CoreGLTest::TearDown();
    }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        ASSERT_TRUE(TestFiles::write(path, content)) << path.toStdString();
    }

    // The small data set; a fixture that needs the sample data set copies that instead.
    virtual void writeDataSet() { ASSERT_TRUE(ModelingDataFixture::write(QDir::currentPath())); }

    void renderFrames(std::initializer_list<int> times)
    {
        for (int time : times)
            scene->render(time);
    }

    // Everything logged from set-up on.
    MessageCapture messages;
    TemporaryWorkingDirectory workDirectory;
    std::unique_ptr<Kestrow> scene;
};

// The scene with the console the host gives it: lines typed or sent reach its receivers.
class KestrowConsoleSceneGLTest : public KestrowSceneGLTest
{
protected:
    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        commandLine = std::make_unique<CommandLine>(core.get());
        commandLine->init();
        console.reset(commandLine->getWidget());
        scene->setCommandLine(commandLine.get());
    }

    void TearDown() override
    {
        commandLine.reset();
        console.reset();
        KestrowSceneGLTest::TearDown();
    }

    std::unique_ptr<CommandLine> commandLine;
    std::unique_ptr<CommandLineWidget> console;
};
