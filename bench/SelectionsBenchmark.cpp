// The selections layer on the real rules engine with 100,000 placed protein instances of two
// types: selecting ids by a selection text (each id looked up in the engine), and switching the
// side masks of every type at once (one pass over the instances and one upload of the info
// buffer), the way the visibility panel's "All" and "None" do.
//   - the scene: renderer, rules engine, layer
//   - selecting by text, with the engine's id index and with the walk over every element it replaced
//   - side masks
// Run under an X server (xvfb-run -a ./bench/SelectionsBenchmark). Compare the two selection rows
// in one run, interleaved: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
// The walk takes tens of milliseconds per id: its 10,000-id row runs for minutes.

#include "collisions/OctTreeCollisionDetection.h"
#include "core/Tavrin.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "selection/RulesManagerBackend.h"
#include "selection/SelectionsManager.h"
#include "support/BenchmarkMain.h"

#include <QGuiApplication>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int instanceCount = 100000;
constexpr int typeCount = 2;

BenchmarkGLContext* glContext = nullptr;

// The engine's look-up by id as it was before the id index: the collision structure lists every
// element of the kinds, and the list is walked. For comparison only.
class ElementWalkBackend : public RulesManagerBackend
{
public:
    explicit ElementWalkBackend(RulesManager* rulesManager)
        : RulesManagerBackend(rulesManager, nullptr)
        , engine(rulesManager)
    {
    }

    SceneRuleElement* getElement(int id, int typeMask) const override
    {
        for (SceneRuleElement* element : engine->getCollisionDetection()->getElements(typeMask, nullptr)) {
            if (element->getId() == id)
                return element;
        }
        return nullptr;
    }

private:
    RulesManager* engine;
};

enum class Lookup { IdIndex, ElementWalk };

// One reference instance per type (the first registered of each name), then the placed instances.
struct SelectionScene
{
    explicit SelectionScene(Lookup lookup)
    {
        core = glContext->makeCore();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->createGPUBuffers();
        renderer->setMolecularScaling(0.001f);
        for (int type = 0; type < typeCount; ++type)
            renderer->proteinBoundingSpheresRadii.push_back(5.0f);
        engine = std::make_unique<RulesManager>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
        engine->setTypeNames({{0, QStringLiteral("a")}, {1, QStringLiteral("b")}});
        std::mt19937 random(5489);
        std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
        for (int i = 0; i < typeCount + instanceCount; ++i) {
            const QVector3D position(coordinate(random), coordinate(random), coordinate(random));
            addInstance(position, i % typeCount);
        }
        renderer->copyDataToGPU();
        if (lookup == Lookup::IdIndex)
            layer = std::make_unique<SelectionsManager>(core.get(), renderer.get(), engine.get(), nullptr, nullptr,
                                                        nullptr);
        else
            layer = std::make_unique<SelectionsManager>(core.get(), renderer.get(),
                                                        std::make_unique<ElementWalkBackend>(engine.get()), nullptr,
                                                        nullptr);
    }

    ~SelectionScene()
    {
        layer.reset();
        engine.reset();
        renderer.reset();
    }

    void addInstance(QVector3D position, int type)
    {
        const int index = renderer->addProteinInstance(QVector4D(position, 1.0f), QQuaternion(),
                                                       QVector4D(float(type), 0.0f, 0.0f, 0.0f));
        const QString name = type == 0 ? QStringLiteral("a") : QStringLiteral("b");
        instances.push_back(new ProteinInstanceSceneElement(index, name, renderer.get()));
        engine->registerElement(instances.back(), false, nullptr);
    }

    std::unique_ptr<Tavrin> core;
    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<RulesManager> engine;
    // Owned by the engine they are registered with.
    std::vector<ProteinInstanceSceneElement*> instances;
    std::unique_ptr<SelectionsManager> layer;
};

// "proteins:" with `count` placed instances spread evenly over the scene.
QString selectionText(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QString::number(typeCount + i * (instanceCount / count));
    return QStringLiteral("proteins:") + ids.join(QLatin1Char(','));
}

void selectByText(benchmark::State& state, Lookup lookup)
{
    SelectionScene scene(lookup);
    const Command select(nullptr, "action", "selections", "select", selectionText(int(state.range(0))));
    const Command deselect(nullptr, "action", "selections", "deselect", "*");
    int selected = 0;
    for (auto _ : state) {
        scene.layer->processCommand(select);
        // The next frame's highlight of the new selection, with its one upload.
        scene.layer->render();
        selected = scene.layer->getSelectedElements().size();
        scene.layer->processCommand(deselect);
    }
    state.counters["selected"] = double(selected);
}

void BM_SelectByTextWithIdIndex(benchmark::State& state)
{
    selectByText(state, Lookup::IdIndex);
}
BENCHMARK(BM_SelectByTextWithIdIndex)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectByTextWalkingEveryElement(benchmark::State& state)
{
    selectByText(state, Lookup::ElementWalk);
}
BENCHMARK(BM_SelectByTextWalkingEveryElement)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ToggleVisibilityOfAllTypes(benchmark::State& state)
{
    SelectionScene scene(Lookup::IdIndex);
    const QMap<int, bool> inverts{{0, false}, {1, false}};
    int mask = 0;
    for (auto _ : state) {
        scene.layer->setTypesVisibility({{0, mask}, {1, mask}}, inverts);
        mask = mask == 0 ? 63 : 0;
    }
}
BENCHMARK(BM_ToggleVisibilityOfAllTypes)->Unit(benchmark::kMillisecond)->UseRealTime();

// One type at a time, as before "All" and "None" went through one pass: for comparison.
void BM_ToggleVisibilityTypeByType(benchmark::State& state)
{
    SelectionScene scene(Lookup::IdIndex);
    int mask = 0;
    for (auto _ : state) {
        for (int type = 0; type < typeCount; ++type)
            scene.layer->setTypeVisibility(type, mask, false);
        mask = mask == 0 ? 63 : 0;
    }
}
BENCHMARK(BM_ToggleVisibilityTypeByType)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QGuiApplication>(argc, argv, dropDebugMessages, [](BenchmarkGLContext& context) {
        glContext = &context;
    });
}
