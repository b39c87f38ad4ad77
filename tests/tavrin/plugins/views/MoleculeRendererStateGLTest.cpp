// The state the molecular frame hands on: its passes that turn depth testing or depth writes off
// turn them back on, the ghosting and contoured passes end with blending off, and the guards
// inside the passes put back face culling, the viewport and the draw frame buffer as found.
#include "MoleculeRendererFixture.h"

#include "support/QtPrinters.h"

#include <optional>
#include <ostream>
#include <utility>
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
    void TearDown() override
    {
        // The shared context's reset leaves face culling and the depth mask alone; later tests draw
        // with culling off and depth writes on.
        functions.glDisable(GL_CULL_FACE);
        functions.glDepthMask(GL_TRUE);
        QOpenGLFramebufferObject::bindDefault();
        GLTestContext::resetState();
        MoleculeRendererFixture::TearDown();
    }

    // Depth test off, depth writes off, blending on: what an overlay pass may leave behind.
    void enterWithDepthOffAndBlendingOn()
    {
        functions.glDisable(GL_DEPTH_TEST);
        functions.glDepthMask(GL_FALSE);
        functions.glEnable(GL_BLEND);
    }

    bool depthTest() { return functions.glIsEnabled(GL_DEPTH_TEST); }
    bool blending() { return functions.glIsEnabled(GL_BLEND); }
    bool depthWrites()
    {
        GLboolean mask = GL_FALSE;
        functions.glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        return mask == GL_TRUE;
    }

    // Face culling, viewport and draw frame buffer.
    std::vector<GLint> restoredState()
    {
        std::vector<GLint> state = {functions.glIsEnabled(GL_CULL_FACE)};
        GLint viewport[4] = {};
        functions.glGetIntegerv(GL_VIEWPORT, viewport);
        state.insert(state.end(), viewport, viewport + 4);
        GLint drawFramebuffer = 0;
        functions.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        state.push_back(drawFramebuffer);
        return state;
    }
};

TEST_F(MoleculeRendererStateGLTest, ContouredSecondaryPartsPassEndsWithDepthOnAndBlendingOff)
{
    core->addFbo("contoured-target");
    PassRenderer pass(core.get());
    pass.setFboKey("molecules");
    QOpenGLFramebufferObject entry(32, 16);
    enterWithDepthOffAndBlendingOn();
    functions.glEnable(GL_CULL_FACE);
    functions.glViewport(3, 5, 17, 11);
    functions.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, entry.handle());
    const std::vector<GLint> before = restoredState();

    pass.addSecondaryPartsContoured(core->fbo("molecules"), core->fbo("molecules-alpha"), "contoured-target");

    EXPECT_TRUE(depthTest());
    EXPECT_TRUE(depthWrites());
    EXPECT_FALSE(blending());
    EXPECT_EQ(before, restoredState()) << "cull face, viewport, draw frame buffer";
    EXPECT_NO_GL_ERROR("contoured secondary parts");
}

struct FrameCase
{
    const char* name;
    std::vector<std::pair<const char*, QVariant>> settings;
    bool translucentProtein;
    // Blending after the frame; the do-not-render style has no pass that sets it.
    std::optional<bool> blendingAfter;
};

void PrintTo(const FrameCase& c, std::ostream* out)
{
    *out << c.name;
}

class MoleculeFrameEndStateGLTest : public MoleculeRendererStateGLTest, public ::testing::WithParamInterface<FrameCase>
{
};

// One protein selected and one not, so the styles for unselected molecules have something to show.
TEST_P(MoleculeFrameEndStateGLTest, FrameEndsWithDepthOnWhateverItFound)
{
    const FrameCase& c = GetParam();
    renderer->resizeGL(width, height);
    const int selected = addProtein(QVector3D(-0.24f, 0.0f, -1.0f), blob());
    const int other = addProtein(QVector3D(0.24f, 0.0f, -1.0f), blob());
    if (c.translucentProtein)
        renderer->getProteinRenderer()->proteinInstanceInfos[size_t(other)].setZ(0.5f);
    uploadProteins();
    renderer->hightlightInstances({selected});
    for (const auto& [key, value] : c.settings)
        set(key, value);

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        enterWithDepthOffAndBlendingOn();
        renderer->render();
        EXPECT_NO_GL_ERROR("frame");
        EXPECT_TRUE(depthTest());
        EXPECT_TRUE(depthWrites());
        if (c.blendingAfter) {
            EXPECT_EQ(*c.blendingAfter, blending());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MoleculeFrameEndStateGLTest,
    ::testing::Values(FrameCase{"GhostingTransparencyFrame", {{"style", "ghosting"}}, false, false},
                      FrameCase{"GhostingWithTranslucentProtein", {{"style", "ghosting"}}, true, false},
                      FrameCase{"ContoursTransparencyFrame", {{"style", "contours"}}, false, false},
                      FrameCase{"ContoursDefaultFrame", {{"style", "contours"}, {"enableTransparency", false}}, false,
                                false},
                      FrameCase{"GhostingNewDrawcall", {{"style", "ghosting"}, {"newDrawcall", true}}, false, false},
                      FrameCase{"DontRenderTransparencyFrame", {{"style", "don't render"}}, false, std::nullopt},
                      FrameCase{"DontRenderWithoutSsao", {{"style", "don't render"}, {"enableSSAO", false}}, true,
                                std::nullopt}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

} // namespace
