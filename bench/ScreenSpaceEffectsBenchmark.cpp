// Milliseconds per frame of the full screen-space chain of the molecular frame: two ambient
// occlusion terms with their blurs, the shading composite, contours and the layer composition.
// Run under a display (xvfb-run -a).
#include "core/Tavrin.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "support/BenchmarkMain.h"

#include <QGuiApplication>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

struct EffectChain
{
    // Builds on whatever OpenGL context is current on the calling thread, so one must be current
    // before construction. initializeGL, the shader path and the size come first. The programs,
    // FBOs and attachments are registered next, and ScreenSpaceEffects is created last, over the
    // finished core.
    EffectChain(int width, int height)
        : core(QOpenGLContext::currentContext())
    {
        core.initializeGL();
        core.setShaderPath(":/shaders");
        core.resizeGL(width, height);
        registerPrograms();
        for (const char* name : {"molecules", "ssao1", "ssao2", "ssaoBlurInterstep", "blurred1", "blurred2",
                                 "shaded", "contoured", "modeling", "selections", "final-frame-combined"})
            core.addFbo(name);
        core.addFbo("molecules-alpha");
        // frame() reads the molecules texture list up to index 6, so after these six additions
        // that list must hold at least seven entries.
        for (int attachment = 0; attachment < 6; ++attachment)
            core.addColorAttachment("molecules", GL_RGBA32F);
        for (int attachment = 0; attachment < 6; ++attachment)
            core.addColorAttachment("molecules-alpha", GL_RGBA32F);
        core.addColorAttachment("final-frame-combined", GL_RGBA32F);
        core.addColorAttachment("final-frame-combined", GL_RGBA32F);
        effects = std::make_unique<ScreenSpaceEffects>(&core);
        // One buffer of 1000 vec4 values, each (1, 1, 1, 0), filled once here and handed seven
        // times to ssaoCombine.
        core.gl43()->glGenBuffers(1, &infos);
        core.copyArrayToBuffer(std::vector<QVector4D>(1000, QVector4D(1, 1, 1, 0)), infos, GL_SHADER_STORAGE_BUFFER,
                               GL_STATIC_READ);
        // Only a texture name is generated: this file gives it no storage before passing it to
        // combineResults.
        core.gl43()->glGenTextures(1, &depthCopy);
        // For 1280 x 720 the aspect ratio is 1280 / 720 ≈ 1.78, and depth runs from 0.1 to 100.
        projection.perspective(45.0f, float(width) / float(height), 0.1f, 100.0f);
        core.gl43()->glViewport(0, 0, width, height);
    }

    ~EffectChain()
    {
        // ScreenSpaceEffects holds a pointer to core, so it is destroyed first. The GL names are
        // then deleted while core, a member, is still alive.
        effects.reset();
        core.gl43()->glDeleteBuffers(1, &infos);
        core.gl43()->glDeleteTextures(1, &depthCopy);
    }

    void registerPrograms()
    {
        const char* fullscreen = "effects/fullscreenrect.vs";
        core.addShader("ssao2", "effects/ssao.vs", "effects/ssao.fs");
        core.addShader("protein-contours", "effects/ssao.vs", "effects/contour.fs");
        core.addShader("ssao-composite-two-passes", "effects/ssao.vs", "effects/ssao-composite-two-passes.fs");
        core.addShader("gaussx-edge-preserve", fullscreen, "gaussx-edge-preserving.fs");
        core.addShader("gaussy-edge-preserve", fullscreen, "gaussy-edge-preserving.fs");
        core.addShader("depth-composition", fullscreen, "modeling/depth-compose-modeling.fs");
    }

    // One frame in dependency order. Each ambient occlusion pass is blurred before ssaoCombine
    // reads both blurred results into shaded. The contour pass then reads shaded, and
    // combineResults reads contoured.
    void frame()
    {
        QOpenGLFramebufferObject* molecules = core.fbo("molecules");
        const QVector<GLuint> attachments = molecules->textures();
        // The two passes differ only in the fourth argument, 0.5 here and 2.0 below, and write to
        // ssao1 and ssao2.
        effects->ssao2(attachments[2], attachments[1], projection, "ssao1", 0.5f, 100.0f, 10.0f);
        effects->ssaoBlur(core.fbo("ssao1")->texture(), attachments[2], 2.0f, "blurred1");
        effects->ssao2(attachments[2], attachments[1], projection, "ssao2", 2.0f, 100.0f, 10.0f);
        effects->ssaoBlur(core.fbo("ssao2")->texture(), attachments[2], 2.0f, "blurred2");
        effects->ssaoCombine(0.1f, 100.0f, false, attachments[0], core.fbo("blurred1")->texture(),
                             core.fbo("blurred2")->texture(), attachments[4], attachments[3], attachments[6], infos,
                             infos, infos, infos, infos, infos, infos, QVector4D(1, 1, 1, 1), "shaded");
        effects->proteinContour(core.fbo("shaded")->texture(), attachments[3], "contoured");
        unsigned int depths[] = {attachments[6], attachments[6], attachments[6], attachments[6]};
        effects->combineResults("final-frame-combined", core.fbo("contoured"), core.fbo("modeling"),
                                core.fbo("selections"), depthCopy, QVector4D(1, 1, 1, 1), depths, true,
                                core.fbo("molecules-alpha"));
        // Waits for the GPU, so the measured wall time covers the frame's rendering and not just
        // the issuing of commands.
        core.gl43()->glFinish();
    }

    Tavrin core;
    std::unique_ptr<ScreenSpaceEffects> effects;
    unsigned int infos = 0;
    unsigned int depthCopy = 0;
    QMatrix4x4 projection;
};

void effectChain(benchmark::State& state)
{
    // Built once per argument pair, outside the timed loop. range(0) is the width and range(1) the
    // height, for example 2800 x 1250.
    EffectChain chain(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        chain.frame();
}

// Wall time per frame: the work is on the (software) GPU, not the calling thread.
BENCHMARK(effectChain)->Args({1280, 720})->Args({2800, 1250})->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QGuiApplication>(argc, argv, nullptr);
}
