// Hot reload of shader programs from files on disk: a real edit changes what a pass draws.
#include "core/DynamicShader.h"
#include "core/Tavrin.h"
#include "core/TavrinObject.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Hands each vertex position straight through, so what the pass covers is set only by the drawn
// rectangle and the later stages.
const char* vertexSource = R"(#version 430
in vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
)";

// Builds a fragment shader that writes one constant colour, spliced into the text as given: "1, 0,
// 0, 1" becomes fragColor = vec4(1, 0, 0, 1), opaque red. The edits below change only this colour,
// so the pixel read back tells which version is linked.
QByteArray fragmentSource(const char* colour)
{
    return QByteArray("#version 430\nlayout(location = 0) out vec4 fragColor;\nvoid main() { fragColor = vec4(") +
           colour + "); }\n";
}

// Re-emits each incoming triangle unchanged, so this stage leaves the colour to the fragment stage
// and only gives the program a geometry file to edit.
const char* geometrySource = R"(#version 430
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() {
    for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }
    EndPrimitive();
}
)";

class DynamicShaderGLTest : public ::testing::Test
{
protected:
    // The context is made current before the core is built and initialised, and the shader path is
    // set before any addShader call, so the bare file names the tests pass resolve inside the
    // temporary directory. The 16 by 16 size matches the viewport and the centre pixel that
    // drawWith reads.
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        GLTestContext::makeCurrent();
        core = std::make_unique<Tavrin>(GLTestContext::context());
        core->initializeGL();
        core->setShaderPath(directory.path());
        core->resizeGL(16, 16);
        core->addFbo("target");
    }

    void write(const QString& name, const QByteArray& content)
    {
        ASSERT_TRUE(TestFiles::write(directory.filePath(name), content));
    }

    // Saves the way many editors do: a new file renamed over the old one.
    void writeByRename(const QString& name, const QByteArray& content)
    {
        write(name + ".swp", content);
        // The old file is removed first because QDir::rename does not replace an existing file;
        // afterwards the name points at a new file, which the watch has to pick up.
        QDir(directory.path()).remove(name);
        ASSERT_TRUE(QDir(directory.path()).rename(name + ".swp", name));
    }

    // Clears to transparent black, so a name with no linked program reads back as 0, 0, 0, 0, a
    // colour no test expects. The context is made current here because the tests release it so
    // reloads run outside a frame.
    QVector4D drawWith(const QString& program)
    {
        GLTestContext::makeCurrent();
        QOpenGLFramebufferObject* target = core->fbo("target");
        target->bind();
        core->gl43()->glViewport(0, 0, 16, 16);
        core->gl43()->glClearColor(0, 0, 0, 0);
        core->gl43()->glClear(GL_COLOR_BUFFER_BIT);
        if (QOpenGLShaderProgram* shader = core->shader(program)) {
            shader->bind();
            core->drawFullscreenRectNew();
            core->releaseShader();
        }
        target->release();
        return PixelReadback::pixelAt(target, 0, 8, 8);
    }

    // Waits in up to 50 steps of 100 ms, about five seconds, and stops once the spy holds
    // expectedCount signals. The count is cumulative, so one spy serves a run of edits waited for
    // with 1, 2, 3 and 4.
    bool waitForReload(QSignalSpy& spy, int expectedCount)
    {
        for (int attempt = 0; attempt < 50 && spy.count() < expectedCount; ++attempt)
            spy.wait(100);
        return spy.count() >= expectedCount;
    }

    QTemporaryDir directory;
    std::unique_ptr<Tavrin> core;
};

TEST_F(DynamicShaderGLTest, EditsRebuildTheProgramAndASyntaxErrorKeepsTheOldOne)
{
    write("pass.vs", vertexSource);
    write("pass.fs", fragmentSource("1, 0, 0, 1"));
    core->addShader("pass", "pass.vs", "pass.fs");
    EXPECT_TRUE(PixelReadback::near(drawWith("pass"), QVector4D(1, 0, 0, 1)));

    QSignalSpy recompiled(core->getObject(), &TavrinObject::shaderRecompiled);
    // The rebuild happens outside any frame: nothing is current when the watch fires.
    GLTestContext::context()->doneCurrent();
    write("pass.fs", fragmentSource("0, 1, 0, 1"));
    ASSERT_TRUE(waitForReload(recompiled, 1));
    EXPECT_TRUE(PixelReadback::near(drawWith("pass"), QVector4D(0, 1, 0, 1)));

    MessageCapture capture;
    // Source that cannot compile still ends in a shaderRecompiled signal, which is why the wait
    // below expects the count to reach 2.
    write("pass.fs", "#version 430\nvoid main() { this is not glsl }\n");
    ASSERT_TRUE(waitForReload(recompiled, 2));
    EXPECT_TRUE(capture.contains("Shader not linked:"));
    EXPECT_FALSE(capture.texts().filter("compile error in fragment stage of").isEmpty())
        << "the driver's compile log names the stage and the file";
    EXPECT_TRUE(PixelReadback::near(drawWith("pass"), QVector4D(0, 1, 0, 1))) << "the old program still draws";

    writeByRename("pass.fs", fragmentSource("0, 0, 1, 1"));
    ASSERT_TRUE(waitForReload(recompiled, 3));
    EXPECT_TRUE(PixelReadback::near(drawWith("pass"), QVector4D(0, 0, 1, 1)));

    // A second save by rename checks that the watch was set up again on the file the first rename
    // put in place.
    writeByRename("pass.fs", fragmentSource("1, 1, 0, 1"));
    ASSERT_TRUE(waitForReload(recompiled, 4)) << "the watch survives a save by rename";
    EXPECT_TRUE(PixelReadback::near(drawWith("pass"), QVector4D(1, 1, 0, 1)));
}

TEST_F(DynamicShaderGLTest, StageSignalComesBeforeShaderReloaded)
{
    write("geo.vs", vertexSource);
    write("geo.gs", geometrySource);
    write("geo.fs", fragmentSource("1, 0, 1, 1"));
    core->addShader("geo", "geo.vs", "geo.fs", "geo.gs");
    EXPECT_TRUE(PixelReadback::near(drawWith("geo"), QVector4D(1, 0, 1, 1)));

    auto* program = core->getObject()->findChild<DynamicShader*>();
    ASSERT_NE(nullptr, program);
    QStringList order;
    QObject::connect(program, &DynamicShader::geometryShaderChanged, [&] { order << "geometry"; });
    QObject::connect(program, &DynamicShader::fragmentShaderChanged, [&] { order << "fragment"; });
    QObject::connect(program, &DynamicShader::shaderReloaded, [&] { order << "reloaded"; });
    QObject::connect(core->getObject(), &TavrinObject::shaderRecompiled, [&] { order << "recompiled"; });
    QSignalSpy reloaded(program, &DynamicShader::shaderReloaded);

    // Appending a newline changes the file without changing what the stage does, so only the order
    // of signals is under test.
    write("geo.gs", QByteArray(geometrySource) + "\n");
    ASSERT_TRUE(waitForReload(reloaded, 1));
    // The core's forwarding was connected first, so it reacts before the listener added here.
    EXPECT_EQ((QStringList{"geometry", "recompiled", "reloaded"}), order);
}

TEST_F(DynamicShaderGLTest, StageSelectionFollowsThePresentStages)
{
    GLTestContext::makeCurrent();
    // Built from source text, not file names: it is expected to link, and processing file changes
    // is expected to leave it with no child objects.
    DynamicShader literal(vertexSource, fragmentSource("1, 1, 1, 1"), false, false);
    EXPECT_NE(nullptr, literal.getShader());
    literal.processFileChanges();
    EXPECT_TRUE(literal.findChildren<QObject*>().isEmpty());

    write("t.vs", vertexSource);
    write("t.fs", fragmentSource("1, 1, 1, 1"));
    // Neither tessellation file is valid GLSL; with no geometry file the program is expected to
    // link from the vertex and fragment files alone, with exactly two shaders attached.
    write("t.tcs", "this would not compile");
    write("t.tes", "nor would this");
    DynamicShader tessellationWithoutGeometry(directory.filePath("t.vs"), directory.filePath("t.tcs"),
                                              directory.filePath("t.tes"), QString(), directory.filePath("t.fs"),
                                              true, true, true, true, true);
    ASSERT_NE(nullptr, tessellationWithoutGeometry.getShader()) << "built from vertex and fragment only";
    EXPECT_EQ(2, tessellationWithoutGeometry.getShader()->shaders().size());

    MessageCapture capture;
    // A one-path shader whose compute file does not exist has no program, and asking it to load
    // again still fails.
    DynamicShader missingCompute(directory.filePath("none.compute"));
    EXPECT_EQ(nullptr, missingCompute.getShader());
    EXPECT_FALSE(missingCompute.loadShader(true));

    DynamicShader empty;
    EXPECT_FALSE(empty.loadShader(true));
    EXPECT_EQ(nullptr, empty.getShader());
}

TEST_F(DynamicShaderGLTest, MissingSourceLeavesTheNameUnlinkedButRegistered)
{
    MessageCapture capture;
    // The name is registered although neither file exists: looking it up logs the link failure,
    // not the message for an unknown name.
    core->addShader("broken", "absent.vs", "absent.fs");
    EXPECT_EQ(nullptr, core->shader("broken"));
    EXPECT_FALSE(capture.contains("\"broken\" no such shader"));
    EXPECT_TRUE(capture.contains("Shader not linked:"));
}

} // namespace
