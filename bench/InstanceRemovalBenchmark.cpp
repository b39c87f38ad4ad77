// Removing every other instance of 100,000 from the protein renderer, with a scene graph of 1,000
// elements of which some are named after instances: the whole list in one call (one pass over
// the instance arrays and one walk over the graph) side by side with the same indices removed
// one call at a time from the top, which is what the renderer did for every index before
// (five array erases and one walk over the graph per index).
// Run under an X server (xvfb-run -a ./bench/InstanceRemovalBenchmark). Compare the rows in one
// run, interleaved: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.

#include "core/Tavrin.h"
#include "plugins/views/ProteinRenderer.h"
#include "scene/Group.h"
#include "scene/MolecularModel.h"
#include "scene/SceneGraph.h"
#include "support/BenchmarkMain.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int instanceCount = 100000;
constexpr int sceneElementCount = 1000;
// Every this many instances one has a scene element of its name.
constexpr int namedInstanceSpacing = 200;

BenchmarkGLContext* glContext = nullptr;

struct RemovalScene
{
    RemovalScene()
    {
        core = glContext->makeCore();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        graph = std::make_unique<SceneGraph>(core.get());
        renderer->setSceneGraph(graph.get());
    }

    ~RemovalScene()
    {
        renderer->setSceneGraph(nullptr);
        graph.reset();
        elements.clear();
        renderer.reset();
    }

    void fill()
    {
        renderer->clearBuffers();
        for (int i = 0; i < instanceCount; ++i)
            renderer->addProteinInstance(QVector4D(float(i), 0.0f, 0.0f, 1.0f), QQuaternion(),
                                         QVector4D(0.0f, 0.0f, 1.0f, 0.0f));
        graph = std::make_unique<SceneGraph>(core.get());
        renderer->setSceneGraph(graph.get());
        elements.clear();
        for (int i = 0; i < sceneElementCount; ++i) {
            const std::string name = i % 2 == 0 ? "Instance " + std::to_string(i / 2 * namedInstanceSpacing)
                                                : "Group " + std::to_string(i);
            elements.push_back(std::make_unique<MolecularModel>(name, QVector3D(), QQuaternion(), QVector3D(1, 1, 1)));
            graph->insert(elements.back().get(), graph->getRoot());
        }
    }

    std::unique_ptr<Tavrin> core;
    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<SceneGraph> graph;
    std::vector<std::unique_ptr<MolecularModel>> elements;
};

QList<int> everyOtherInstance()
{
    QList<int> indices;
    indices.reserve(instanceCount / 2);
    for (int i = 0; i < instanceCount; i += 2)
        indices.append(i);
    return indices;
}

void BM_RemoveEveryOtherInstanceInOneCall(benchmark::State& state)
{
    RemovalScene scene;
    const QList<int> removed = everyOtherInstance();
    for (auto _ : state) {
        state.PauseTiming();
        scene.fill();
        state.ResumeTiming();
        scene.renderer->removeProteinInstances(removed, false);
    }
    state.counters["remaining"] = double(scene.renderer->getInstancesCount());
}
BENCHMARK(BM_RemoveEveryOtherInstanceInOneCall)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveEveryOtherInstanceOneCallPerIndex(benchmark::State& state)
{
    RemovalScene scene;
    const QList<int> removed = everyOtherInstance();
    for (auto _ : state) {
        state.PauseTiming();
        scene.fill();
        state.ResumeTiming();
        for (auto index = removed.crbegin(); index != removed.crend(); ++index)
            scene.renderer->removeProteinInstances(QList<int>{*index}, false);
    }
    state.counters["remaining"] = double(scene.renderer->getInstancesCount());
}
BENCHMARK(BM_RemoveEveryOtherInstanceOneCallPerIndex)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QGuiApplication>(argc, argv, nullptr,
                                            [](BenchmarkGLContext& context) { glContext = &context; });
}
