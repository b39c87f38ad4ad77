// The selections layer on 100,000 protein instances of two types: selecting 10,000 of them by a
// selection text, and switching the side masks of every type at once (one pass over the
// instances and one upload of the info buffer), the way the visibility panel's "All" and "None" do.
// Run under an X server (xvfb-run -a ./bench/SelectionsBenchmark).

#include "core/Tavrin.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "plugins/views/ProteinRenderer.h"
#include "selection/SelectionBackend.h"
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
constexpr int selectedCount = 10000;
constexpr int typeCount = 2;

BenchmarkGLContext* glContext = nullptr;

// The rules engine reduced to what the layer asks for, with instances looked up by index.
class InstanceTable : public SelectionBackend
{
public:
    RulesManager* rulesManager() const override { return nullptr; }
    void setSelectedElements(QList<SceneRuleElement*>*) override {}
    void updateSelection() override {}
    void clearScene() override {}
    SceneRuleElement* getElement(int id, int typeMask) const override
    {
        if (!(typeMask & SceneRuleElement::proteinInstanceType) || id < 0 || id >= int(instances.size()))
            return nullptr;
        return instances[size_t(id)].get();
    }
    SceneRuleElement* getModelBySkeletonId(int) const override { return nullptr; }
    SceneRuleElement* getReferenceByType(int typeId) const override
    {
        return typeId >= 0 && typeId < typeCount ? instances[size_t(typeId)].get() : nullptr;
    }
    QSet<SceneRuleElement*> getProteins() const override { return {}; }
    void registerElement(SceneRuleElement*, bool, SceneRuleElement*) override {}
    void removeElements(QSet<SceneRuleElement*>) override {}
    void copyDataToGPU(bool) override {}
    void elementMoved(SceneRuleElement*) override {}
    void requestLayerUpdate() override {}
    void processMousePress(QMouseEvent*) override {}
    void processMouseMove(QMouseEvent*) override {}
    void processMouseRelease(QMouseEvent*) override {}
    void setMousePosition(QVector3D) override {}
    SceneRuleElementsModel* getHierarchyModel() override { return nullptr; }
    bool getShowInstanceBs() const override { return false; }
    QMap<int, QString> getTypeNames() const override { return {{0, "a"}, {1, "b"}}; }
    QList<int> getIngredientTypeIds() const override { return {0, 1}; }

    std::vector<std::unique_ptr<ProteinInstanceSceneElement>> instances;
};

struct SelectionScene
{
    SelectionScene()
    {
        core = glContext->makeCore();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->createGPUBuffers();
        auto table = std::make_unique<InstanceTable>();
        std::mt19937 random(5489);
        std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
        for (int i = 0; i < instanceCount; ++i) {
            const QVector4D position(coordinate(random), coordinate(random), coordinate(random), 1.0f);
            const QVector4D info(float(i % typeCount), 0, 0, 0);
            const int index = renderer->addProteinInstance(position, QQuaternion(), info);
            table->instances.push_back(std::make_unique<ProteinInstanceSceneElement>(index, "P", renderer.get()));
        }
        renderer->copyDataToGPU();
        instances = table.get();
        manager = std::make_unique<SelectionsManager>(core.get(), renderer.get(), std::move(table), nullptr, nullptr);
    }

    ~SelectionScene()
    {
        manager.reset();
        renderer.reset();
    }

    std::unique_ptr<Tavrin> core;
    std::unique_ptr<ProteinRenderer> renderer;
    InstanceTable* instances = nullptr;
    std::unique_ptr<SelectionsManager> manager;
};

void BM_SelectByText(benchmark::State& state)
{
    SelectionScene scene;
    QStringList ids;
    for (int i = 0; i < selectedCount; ++i)
        ids << QString::number(typeCount + i * (instanceCount / selectedCount));
    const QString text = QStringLiteral("proteins:") + ids.join(QLatin1Char(','));
    const Command select(nullptr, "action", "selections", "select", text);
    for (auto _ : state) {
        scene.manager->processCommand(select);
        // The next frame's highlight of the new selection, with its one upload.
        scene.manager->render();
        scene.manager->processCommand(Command(nullptr, "action", "selections", "select", QString()));
    }
    state.counters["selected"] = double(scene.manager->getSelectedElements().size());
}
BENCHMARK(BM_SelectByText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToggleVisibilityOfAllTypes(benchmark::State& state)
{
    SelectionScene scene;
    const QMap<int, bool> inverts{{0, false}, {1, false}};
    int mask = 0;
    for (auto _ : state) {
        scene.manager->setTypesVisibility({{0, mask}, {1, mask}}, inverts);
        mask = mask == 0 ? 63 : 0;
    }
}
BENCHMARK(BM_ToggleVisibilityOfAllTypes)->Unit(benchmark::kMillisecond)->UseRealTime();

// One type at a time, as before "All" and "None" went through one pass: for comparison.
void BM_ToggleVisibilityTypeByType(benchmark::State& state)
{
    SelectionScene scene;
    int mask = 0;
    for (auto _ : state) {
        for (int type = 0; type < typeCount; ++type)
            scene.manager->setTypeVisibility(type, mask, false);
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
