// Removing every other instance of 100,000 from the protein renderer, with a scene graph of 1,000
// elements of which some are named after instances: the whole list in one call (one pass over
// the instance arrays and one walk over the graph) side by side with the same indices removed
// one call at a time from the top, which is what the renderer did for every index before
// (five array erases and one walk over the graph per index).
// The same removal through the rules engine (its octree, its renumbering of the remaining
// instances and the renderer), from 100,000 placed instances, is the last row.
// Run under an X server (xvfb-run -a ./bench/InstanceRemovalBenchmark). Compare the rows in one
// run, interleaved: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.

#include "core/Tavrin.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "plugins/views/ProteinRenderer.h"
#include "scene/Group.h"
#include "scene/MolecularModel.h"
#include "rules/RulesManager.h"
#include "scene/SceneGraph.h"
#include "support/BenchmarkMain.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int instanceCount = 100000;
constexpr int sceneElementCount = 1000;
// Every this many instances one has a scene element of its name.
constexpr int namedInstanceSpacing = 200;

BenchmarkGLContext* glContext = nullptr;

// The scene graph logs every insertion; only warnings and worse are shown.
void messageFilter(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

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

// Refills the scene before each timed removal.
template <typename Removal>
void removeFromFreshScenes(benchmark::State& state, Removal removal)
{
    RemovalScene scene;
    const QList<int> removed = everyOtherInstance();
    for (auto _ : state) {
        state.PauseTiming();
        scene.fill();
        state.ResumeTiming();
        removal(*scene.renderer, removed);
    }
    state.counters["remaining"] = double(scene.renderer->getInstancesCount());
}

void BM_RemoveEveryOtherInstanceInOneCall(benchmark::State& state)
{
    removeFromFreshScenes(state, [](ProteinRenderer& renderer, const QList<int>& removed) {
        renderer.removeProteinInstances(removed, false);
    });
}
BENCHMARK(BM_RemoveEveryOtherInstanceInOneCall)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveEveryOtherInstanceOneCallPerIndex(benchmark::State& state)
{
    removeFromFreshScenes(state, [](ProteinRenderer& renderer, const QList<int>& removed) {
        for (auto index = removed.crbegin(); index != removed.crend(); ++index)
            renderer.removeProteinInstances(QList<int>{*index}, false);
    });
}
BENCHMARK(BM_RemoveEveryOtherInstanceOneCallPerIndex)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Placed instances of one type spread over the scene, each registered with the engine.
struct EngineScene
{
    EngineScene()
    {
        core = glContext->makeCore();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->createGPUBuffers();
        renderer->setMolecularScaling(0.001f);
        renderer->proteinBoundingSpheresRadii.push_back(5.0f);
        engine = std::make_unique<RulesManager>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
        engine->setTypeNames({{0, QStringLiteral("a")}});
        std::mt19937 random(5489);
        std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
        for (int i = 0; i < instanceCount; ++i) {
            const QVector3D position(coordinate(random), coordinate(random), coordinate(random));
            const int index = renderer->addProteinInstance(QVector4D(position, 1.0f), QQuaternion(), QVector4D());
            instances.push_back(new ProteinInstanceSceneElement(index, QStringLiteral("a"), renderer.get()));
            engine->registerElement(instances.back(), false, nullptr);
        }
    }

    ~EngineScene()
    {
        engine.reset();
        renderer.reset();
    }

    QSet<SceneRuleElement*> everyOtherElement() const
    {
        QSet<SceneRuleElement*> elements;
        for (size_t i = 0; i < instances.size(); i += 2)
            elements.insert(instances[i]);
        return elements;
    }

    std::unique_ptr<Tavrin> core;
    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<RulesManager> engine;
    // Owned by the engine they are registered with.
    std::vector<ProteinInstanceSceneElement*> instances;
};

void BM_EngineRemovesEveryOtherInstance(benchmark::State& state)
{
    int remaining = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<EngineScene>();
        const QSet<SceneRuleElement*> removed = scene->everyOtherElement();
        state.ResumeTiming();
        scene->engine->removeElements(removed);
        state.PauseTiming();
        remaining = scene->renderer->getInstancesCount();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["remaining"] = double(remaining);
}
BENCHMARK(BM_EngineRemovesEveryOtherInstance)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QGuiApplication>(argc, argv, messageFilter,
                                            [](BenchmarkGLContext& context) { glContext = &context; });
}
