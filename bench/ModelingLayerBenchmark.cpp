// Rebuilding the rules manager's "modeling" layer for 10,000 placed protein instances with their
// bounding spheres shown: the line hook alone, and the hook with the upload and the draw into the
// layer's frame buffer. The bytes counter is the size of the line buffer (hook) or of everything
// the layer uploads (rebuild) per rebuild.
// The drag frames move a few elements as a handle would (each reports itself through elementMoved),
// then draw the layer: upload_bytes is what the frame sent to the GPU, render_ms the CPU time of the
// layer's render call (before the GPU is waited for). The moves go to the GPU as a handle's do: the
// protein renderer uploads its instance positions (16 bytes x instances) once per moved element,
// which upload_bytes includes.
// Run under an X server (xvfb-run -a ./bench/ModelingLayerBenchmark).
#include "core/Tavrin.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QOpenGLFunctions_4_3_Core>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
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
    const qint64 bytesBefore = scene.core->transfers().bufferUploadByteCount();
    int rebuilds = 0;
    for (auto _ : state) {
        scene.layer->requestAndRender();
        scene.core->gl43()->glFinish();
        ++rebuilds;
    }
    state.counters["bytes"] = double(scene.core->transfers().bufferUploadByteCount() - bytesBefore) / double(std::max(rebuilds, 1));
    state.counters["elements"] = instanceCount + 1;
}
BENCHMARK(BM_LayerRebuildUploadAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragFrame(benchmark::State& state)
{
    Scene scene;
    const int dragged = int(state.range(0));
    scene.layer->requestAndRender();
    scene.core->gl43()->glFinish();
    const qint64 bytesBefore = scene.core->transfers().bufferUploadByteCount();
    const int uploadsBefore = scene.core->transfers().bufferUploadCount();
    double renderSeconds = 0.0;
    int frame = 0;
    for (auto _ : state) {
        const QVector3D step(frame % 2 == 0 ? 0.001f : -0.001f, 0.0f, 0.0f);
        for (int i = 1; i <= dragged; ++i) {
            ProteinInstanceSceneElement* element = scene.elements[size_t(i)].get();
            element->setPosition(element->getPosition() + step, true);
            scene.layer->elementMoved(element);
        }
        const auto start = std::chrono::steady_clock::now();
        scene.layer->render();
        renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        scene.core->gl43()->glFinish();
        ++frame;
    }
    const double frames = double(std::max(frame, 1));
    state.counters["upload_bytes"] = double(scene.core->transfers().bufferUploadByteCount() - bytesBefore) / frames;
    state.counters["uploads"] = double(scene.core->transfers().bufferUploadCount() - uploadsBefore) / frames;
    state.counters["render_ms"] = renderSeconds * 1000.0 / frames;
    state.counters["dragged"] = dragged;
}
BENCHMARK(BM_DragFrame)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QApplication>(argc, argv, dropDebugMessages, [](BenchmarkGLContext& context) {
        gl = &context;
    });
}
