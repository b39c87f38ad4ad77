// Milliseconds per frame of the metaball view over 45 chromosome territories of 2,000 spheres
// each (90,000 spheres), for the plain frame and for the coloured frame with its ambient
// occlusion and silhouette distance field. Run under a display (xvfb-run -a).
#include "core/Tavrin.h"
#include "data/FiberData.h"
#include "plugins/loaders/GenomeLoader.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/MetaballView.h"
#include "support/BenchmarkMain.h"

#include <QGuiApplication>
#include <QOpenGLFunctions_4_3_Core>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// The territories get fibre ids 1 to 45, which pick their colours and name their model instances.
const int territoryCount = 45;
const int spheresPerTerritory = 2000;

// Needs a GL context current when it is built, because the core takes whatever context is current.
// The explicit resets release the view and then the effects before the territories and the core
// go; by declaration order alone, the territories would be destroyed first.
struct TerritoryScene
{
    TerritoryScene(int width, int height)
        : core(QOpenGLContext::currentContext())
    {
        core.initializeGL();
        core.setShaderPath(":/shaders");
        core.resizeGL(width, height);
        registerPrograms();
        core.addFbo("metaballs");
        // Adds the colour attachments to "metaballs" in list order: two RGBA, then two RGBA32F.
        for (GLenum format : {GL_RGBA, GL_RGBA, GL_RGBA32F, GL_RGBA32F})
            core.addColorAttachment("metaballs", format);
        effects = std::make_unique<ScreenSpaceEffects>(&core);
        view = std::make_unique<MetaballView>(&core);
        view->setFboKey("metaballs");
        view->setEffects(effects.get());
        view->setSSAOparameters(0.02f, 1.0f, 1.0f, 2.0f, 0.0f);
        view->setParameters(3, 3, 3, 1.0f, 0.5f);
        QMatrix4x4 projection;
        projection.perspective(30.0f, float(width) / float(height), 0.1f, 10.0f);
        view->setProjectionMatrix(projection);
        QMatrix4x4 modelView;
        // The camera sits 2.5 in front of the origin, and every territory centre lies within 0.6
        // of it, so the nucleus stays well inside the 0.1 to 10 depth range.
        modelView.translate(0, 0, -2.5f);
        view->setModelViewMatrix(modelView);
        buildTerritories();
        core.gl43()->glViewport(0, 0, width, height);
    }

    void registerPrograms()
    {
        const char* fullscreen = "effects/fullscreenrect.vs";
        core.addShader("metaballs-newer", "rendering/metaballs-newer.vs", "rendering/metaballs-newer.fs");
        core.addShader("bfx", "f_vs_new.txt", "bfx_fs_new.txt");
        core.addShader("bfy", "f_vs_new.txt", "bfy_fs_new.txt");
        core.addShader("shading", "s_vs_new.txt", "s_fs_new.txt");
        core.addShader("blit", fullscreen, "effects/blit.fs");
        core.addShader("ssao2", "effects/ssao.vs", "effects/ssao.fs");
        core.addShader("ssao-composite", "effects/ssao.vs", "effects/ssao-composite.fs");
        core.addShader("gaussx-edge-preserve", fullscreen, "gaussx-edge-preserving.fs");
        core.addShader("gaussy-edge-preserve", fullscreen, "gaussy-edge-preserving.fs");
    }

    // Territories are random walks around centres spread over a ball, as in a nucleus.
    void buildTerritories()
    {
        // The fixed seed gives both benchmarks and every run the same territories.
        std::mt19937 engine(19);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int territory = 0; territory < territoryCount; ++territory) {
            auto data = std::make_unique<FiberData>();
            QVector3D centre(unit(engine), unit(engine), unit(engine));
            // The direction is random and the length is 0.6 times a uniform value in [0, 1], so
            // centres fill a ball of radius 0.6.
            centre = centre.normalized() * 0.6f * std::fabs(unit(engine));
            QVector3D walker = centre;
            for (int index = 0; index < spheresPerTerritory; ++index) {
                walker += QVector3D(unit(engine), unit(engine), unit(engine)) * 0.01f;
                // Shrinking the offset by 0.995 each step pulls the walk back toward its centre.
                // Steps of up to 0.01 per axis then settle at a spread of about 0.06 per axis,
                // instead of drifting without bound.
                walker = centre + (walker - centre) * 0.995f;
                Sphere sphere(walker, 0.012, GenomeLoader::chromosomeColor(territory + 1));
                sphere.fiberId = territory + 1;
                sphere.indexInFiber = index;
                data->spheres.append(sphere);
            }
            view->addDataWithColors(data.get());
            view->addModelInstance(territory + 1, QMatrix4x4());
            // The vector takes ownership without moving the FiberData, so the pointer handed to
            // addDataWithColors stays valid for as long as the scene lives.
            territories.push_back(std::move(data));
        }
    }

    ~TerritoryScene()
    {
        view.reset();
        effects.reset();
    }

    Tavrin core;
    std::unique_ptr<ScreenSpaceEffects> effects;
    std::unique_ptr<MetaballView> view;
    std::vector<std::unique_ptr<FiberData>> territories;
};

void plainFrame(benchmark::State& state)
{
    TerritoryScene scene(int(state.range(0)), int(state.range(1)));
    // One untimed render keeps first-use costs out of the rounds. glFinish makes each round's wall
    // time include the GPU's work.
    scene.view->render();
    scene.core.gl43()->glFinish();
    for (auto _ : state) {
        scene.view->render();
        scene.core.gl43()->glFinish();
    }
}

void colouredFrame(benchmark::State& state)
{
    TerritoryScene scene(int(state.range(0)), int(state.range(1)));
    scene.view->renderWithColors();
    scene.core.gl43()->glFinish();
    for (auto _ : state) {
        scene.view->renderWithColors();
        scene.core.gl43()->glFinish();
    }
}

// Wall time per frame: the work is on the (software) GPU, not the calling thread.
BENCHMARK(plainFrame)->Args({1280, 720})->Args({2800, 1250})->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// Args are width, then height.
BENCHMARK(colouredFrame)->Args({1280, 720})->Args({2800, 1250})->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // No setup callback here: each scene uses the context that is current when it is built.
    return runGLBenchmarks<QGuiApplication>(argc, argv, dropDebugMessages);
}
