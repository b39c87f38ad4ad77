// Loading a text model of 50,000 instance lines of four ingredients into a fresh rules manager:
// reading and checking the lines, cloning one element per line, registering it with the collision
// structure, the model and (when it exists) the element tree, and the one upload at the end. Writing the same scene back is measured
// beside it. Run under an X server (xvfb-run -a ./bench/TextModelLoadBenchmark).
#include "core/Tavrin.h"
#include "library/ElementsLibrary.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr int lineCount = 50000;
const char* const names[] = {"1ABC", "2DEF", "3GHI", "4JKL"};

BenchmarkGLContext* gl = nullptr;

void writeFiles()
{
    QDir().mkpath("data/modeling");
    QFile library("data/modeling/modeling-elements-library.json");
    library.open(QIODevice::WriteOnly);
    library.write(R"([{"name": "a", "source": {"pdb": "1abc"}}, {"name": "b", "source": {"pdb": "2def"}},
                      {"name": "c", "source": {"pdb": "3ghi"}}, {"name": "d", "source": {"pdb": "4jkl"}}])");

    std::mt19937 engine;
    std::uniform_real_distribution<float> coordinate(-0.3f, 0.3f);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    QFile model("model.txt");
    model.open(QIODevice::WriteOnly);
    model.write("#scale: 0.0003\n");
    for (int i = 0; i < lineCount; ++i) {
        const QQuaternion rotation =
            QQuaternion(component(engine), component(engine), component(engine), component(engine)).normalized();
        model.write(QString::asprintf("%s %g %g %g %g %g %g %g %d\n", names[i % 4], double(coordinate(engine)),
                                      double(coordinate(engine)), double(coordinate(engine)), double(rotation.scalar()),
                                      double(rotation.x()), double(rotation.y()), double(rotation.z()), i)
                        .toLatin1());
    }
}

// A core, renderer, rules manager and library with the four reference elements, as the scene has
// them after start-up.
class Scene
{
public:
    Scene()
    {
        core = gl->makeCore();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->setMolecularScaling(0.0003f);
        renderer->proteinAtomCount = {100, 200, 300, 400};
        renderer->proteinBoundingSpheresRadii = {10, 20, 30, 40};
        manager = std::make_unique<RulesManager>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
        library = std::make_unique<ElementsLibrary>(core.get(), renderer.get(), nullptr, manager.get());
        library->setPath("data/modeling/");
        library->loadLibrary("modeling-elements-library.json");
        manager->setElementsLibrary(library.get());
    }

    std::unique_ptr<Tavrin> core;
    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<RulesManager> manager;
    std::unique_ptr<ElementsLibrary> library;
};

// Argument 1: with the element tree the scene's panel shows, which gets one row per instance.
void BM_LoadTextModel(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        if (state.range(0) == 1)
            scene->manager->getHierarchyModel();
        state.ResumeTiming();
        scene->manager->loadModel("model.txt");
        state.PauseTiming();
        state.counters["instances"] = scene->renderer->getInstancesCount();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = lineCount;
}
BENCHMARK(BM_LoadTextModel)->ArgName("tree")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveTextModel(benchmark::State& state)
{
    Scene scene;
    scene.manager->loadModel("model.txt");
    for (auto _ : state)
        scene.manager->saveModel("saved.txt");
    state.counters["instances"] = scene.renderer->getInstancesCount();
}
BENCHMARK(BM_SaveTextModel)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir directory;
    QDir::setCurrent(directory.path());
    writeFiles();
    return runGLBenchmarks<QApplication>(argc, argv, dropDebugMessages, [](BenchmarkGLContext& context) {
        gl = &context;
    });
}
