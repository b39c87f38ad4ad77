// A pass under the state guard leaves each guarded piece of state as it found it: the test sets an
// unusual value first, runs a pass that changes the state the way full-screen passes do, and reads
// the state back once the guard is gone.
#include "core/ScopedGLState.h"
#include "support/GLTestContext.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using Gl = QOpenGLFunctions_4_3_Core;

struct GuardedState
{
    const char* name;
    std::function<void(Gl*, GLuint framebuffer)> setUnusual;
    std::function<void(Gl*)> changeLikeAPass;
    std::function<std::vector<GLint>(Gl*)> read;
};

void PrintTo(const GuardedState& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<GLint> integers(Gl* gl, GLenum name, int count)
{
    std::vector<GLint> values(size_t(count), -1);
    gl->glGetIntegerv(name, values.data());
    return values;
}

// A capability the test switches on or off before the pass, and the pass switches the other way.
GuardedState capabilityRow(const char* name, GLenum capability, bool enabledBefore)
{
    const auto setEnabled = [capability](Gl* gl, bool enabled) {
        if (enabled)
            gl->glEnable(capability);
        else
            gl->glDisable(capability);
    };
    return GuardedState{name, [=](Gl* gl, GLuint) { setEnabled(gl, enabledBefore); },
                        [=](Gl* gl) { setEnabled(gl, !enabledBefore); },
                        [=](Gl* gl) { return std::vector<GLint>{gl->glIsEnabled(capability)}; }};
}

class ScopedGLStateGLTest : public ::testing::TestWithParam<GuardedState>
{
protected:
    void SetUp() override
    {
        GLTestContext::makeCurrent();
        GLTestContext::resetState();
        gl = GLTestContext::context()->versionFunctions<Gl>();
        ASSERT_NE(nullptr, gl);
        gl->initializeOpenGLFunctions();
        entryFramebuffer = std::make_unique<QOpenGLFramebufferObject>(32, 16);
        passFramebuffer = std::make_unique<QOpenGLFramebufferObject>(32, 16);
    }

    void TearDown() override
    {
        // The shared context's reset leaves face culling and the depth mask alone; later tests draw
        // with culling off and depth writes on.
        gl->glDisable(GL_CULL_FACE);
        gl->glDepthMask(GL_TRUE);
        QOpenGLFramebufferObject::bindDefault();
        GLTestContext::resetState();
    }

    Gl* gl = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> entryFramebuffer;
    std::unique_ptr<QOpenGLFramebufferObject> passFramebuffer;
};

TEST_P(ScopedGLStateGLTest, PassLeavesStateAsFound)
{
    const GuardedState& row = GetParam();
    row.setUnusual(gl, entryFramebuffer->handle());
    const std::vector<GLint> before = row.read(gl);
    {
        const ScopedGLState guard;
        row.changeLikeAPass(gl);
        passFramebuffer->bind();
        ASSERT_NE(before, row.read(gl)) << "the pass must change the state for the test to mean anything";
    }
    EXPECT_EQ(before, row.read(gl));
    EXPECT_NO_GL_ERROR(row.name);
}

INSTANTIATE_TEST_SUITE_P(
    States, ScopedGLStateGLTest,
    testing::Values(
        capabilityRow("DepthTestOff", GL_DEPTH_TEST, false), capabilityRow("DepthTestOn", GL_DEPTH_TEST, true),
        GuardedState{"DepthMaskOff", [](Gl* gl, GLuint) { gl->glDepthMask(GL_FALSE); },
                     [](Gl* gl) { gl->glDepthMask(GL_TRUE); },
                     [](Gl* gl) { return integers(gl, GL_DEPTH_WRITEMASK, 1); }},
        GuardedState{"DepthMaskOn", [](Gl* gl, GLuint) { gl->glDepthMask(GL_TRUE); },
                     [](Gl* gl) { gl->glDepthMask(GL_FALSE); },
                     [](Gl* gl) { return integers(gl, GL_DEPTH_WRITEMASK, 1); }},
        capabilityRow("BlendOn", GL_BLEND, true), capabilityRow("BlendOff", GL_BLEND, false),
        capabilityRow("CullFaceOn", GL_CULL_FACE, true), capabilityRow("CullFaceOff", GL_CULL_FACE, false),
        GuardedState{"OddViewport", [](Gl* gl, GLuint) { gl->glViewport(3, 5, 17, 11); },
                     [](Gl* gl) { gl->glViewport(0, 0, 32, 16); },
                     [](Gl* gl) { return integers(gl, GL_VIEWPORT, 4); }},
        GuardedState{"DrawFramebuffer",
                     [](Gl* gl, GLuint framebuffer) { gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer); },
                     [](Gl*) {}, [](Gl* gl) { return integers(gl, GL_DRAW_FRAMEBUFFER_BINDING, 1); }}),
    [](const testing::TestParamInfo<GuardedState>& info) { return std::string(info.param.name); });

} // namespace
