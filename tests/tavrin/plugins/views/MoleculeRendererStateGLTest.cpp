// A full-screen pass of the molecule renderer leaves the shared state as it found it, even when
// what it found is not the usual depth-on, blend-off state.
#include "MoleculeRendererFixture.h"

#include <vector>

namespace {

class PassRenderer : public MoleculeRenderer
{
public:
    using MoleculeRenderer::addSecondaryPartsContoured;
    using MoleculeRenderer::MoleculeRenderer;
};

class MoleculeRendererStateGLTest : public MoleculeRendererFixture
{
protected:
    std::vector<GLint> sharedState()
    {
        std::vector<GLint> state = {functions.glIsEnabled(GL_DEPTH_TEST), functions.glIsEnabled(GL_BLEND),
                                    functions.glIsEnabled(GL_CULL_FACE)};
        GLboolean depthMask = GL_TRUE;
        functions.glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        state.push_back(depthMask);
        GLint viewport[4] = {};
        functions.glGetIntegerv(GL_VIEWPORT, viewport);
        state.insert(state.end(), viewport, viewport + 4);
        GLint drawFramebuffer = 0;
        functions.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        state.push_back(drawFramebuffer);
        return state;
    }
};

TEST_F(MoleculeRendererStateGLTest, ContouredSecondaryPartsPassPutsStateBack)
{
    core->addFbo("contoured-target");
    PassRenderer pass(core.get());
    pass.setFboKey("molecules");
    QOpenGLFramebufferObject entry(32, 16);
    functions.glDisable(GL_DEPTH_TEST);
    functions.glEnable(GL_BLEND);
    functions.glEnable(GL_CULL_FACE);
    functions.glDepthMask(GL_FALSE);
    functions.glViewport(3, 5, 17, 11);
    functions.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry.handle());
    const std::vector<GLint> before = sharedState();

    pass.addSecondaryPartsContoured(core->fbo("molecules"), core->fbo("molecules-alpha"), "contoured-target");

    EXPECT_EQ(before, sharedState()) << "depth test, blend, cull face, depth mask, viewport, draw frame buffer";
    EXPECT_NO_GL_ERROR("contoured secondary parts");
    // The shared context's reset leaves face culling and the depth mask alone; later tests draw
    // with culling off and depth writes on.
    functions.glDisable(GL_CULL_FACE);
    functions.glDepthMask(GL_TRUE);
    QOpenGLFramebufferObject::bindDefault();
    GLTestContext::resetState();
}

} // namespace
