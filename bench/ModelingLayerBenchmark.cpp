// Rebuilding the rules manager's "modeling" layer for 10,000 placed protein instances with their
// bounding spheres shown: the line hook alone, and the hook with the upload and the draw into the
// layer's frame buffer. The bytes counter is the size of the line buffer uploaded per rebuild.
// Run under an X server (xvfb-run -a ./bench/ModelingLayerBenchmark).
#include "core/Tavrin.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QOpenGLFunctions_4_3_Core>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int instanceCount = 10000;

BenchmarkGLContext* gl = nullptr;

// A layer whose buffers can be rebuilt on demand from the benchmark.
class Layer : public RulesManager
{
public:
    using RulesManager::RulesManager;
    void requestAndRender()
    {
        updateBuffersRequest();
        render();
    }
};

class Scene
{
public:
    Scene()
    {
        core = gl->makeCore();
        core->resizeGL(320, 180);
        core->addFbo("modeling");
        core->addColorAttachment("modeling", GL_RGBA32F);
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->setMolecularScaling(0.0003f);
        renderer->proteinBoundingSpheresRadii = {10, 20, 30, 40};
        layer = std::make_unique<Layer>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
        layer->setShowInstanceBoundingSpheres(true);
        std::mt19937 engine;
        std::uniform_real_distribution<float> coordinate(-0.3f, 0.3f);
        // The first instance becomes the parked reference element; every later one is placed.
        for (int i = 0; i <= instanceCount; ++i) {
            const QVector4D position(coordinate(engine), coordinate(engine), coordinate(engine), 1.0f);
            const int index = renderer->addProteinInstance(position, QQuaternion(), QVector4D(float(i % 4), 0, 1, 0));
            elements.push_back(std::make_unique<ProteinInstanceSceneElement>(index, "A", renderer.get()));
            layer->registerElement(elements.back().get(), false, nullptr);
        }
    }

    std::unique_ptr<Tavrin> core;
    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<Layer> layer;
    std::vector<std::unique_ptr<ProteinInstanceSceneElement>> elements;
};

void BM_LineHookWithBoundingSpheres(benchmark::State& state)
{
    Scene scene;
    int floats = 0;
    for (auto _ : state) {
        scene.layer->updateBuffersRequest();
        QVector<float> lines;
        scene.layer->renderLayerLinesBuffer(lines);
        floats = lines.size();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["bytes"] = double(floats) * sizeof(float);
    state.counters["elements"] = instanceCount + 1;
}
BENCHMARK(BM_LineHookWithBoundingSpheres)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayerRebuildUploadAndDraw(benchmark::State& state)
{
    Scene scene;
    QVector<float> lines;
    scene.layer->updateBuffersRequest();
    scene.layer->renderLayerLinesBuffer(lines);
    for (auto _ : state) {
        scene.layer->requestAndRender();
        scene.core->gl43()->glFinish();
    }
    state.counters["bytes"] = double(lines.size()) * sizeof(float);
    state.counters["elements"] = instanceCount + 1;
}
BENCHMARK(BM_LayerRebuildUploadAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QApplication>(argc, argv, dropDebugMessages, [](BenchmarkGLContext& context) {
        gl = &context;
    });
}
