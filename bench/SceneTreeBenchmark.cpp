// How the scene element tree copes with large models: expanding a model with many placed
// instances in a shown tree view (rows built, sorted as text, drawn), collapsing it again,
// mirroring a large selection of the scene into the view, and removing every other instance's
// row of 100,000 in one call. All of them run on the GUI thread while the user waits, so they
// must stay interactive at 10,000 elements.
#include "modeling/SkeletalModel.h"
#include "panels/SceneRuleElementItem.h"
#include "panels/SceneRuleElementsModel.h"
#include "panels/SelectionsWidget.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

class PlacedInstance : public SceneRuleElement
{
public:
    explicit PlacedInstance(int instanceId)
        : SceneRuleElement(SceneRuleElement::proteinInstanceType)
        , instanceId(instanceId)
    {
        name = QStringLiteral("protein");
    }

    int getId() const override { return instanceId; }
    void setId(int id) override { instanceId = id; }
    QString getLabel() const override { return name; }
    QVector3D getPosition() const override { return QVector3D(); }
    QVector4D getPosition4D() const override { return QVector4D(); }
    void setPosition(QVector3D, bool) override {}
    QQuaternion getRotation() const override { return QQuaternion(); }
    void setRotation(QQuaternion, bool) override {}
    QVector4D getBoundingSphere() const override { return QVector4D(); }
    SceneRuleElement* clone() override { return new PlacedInstance(instanceId); }

    int instanceId;
};

// A model with its instances, shown in the selections panel's tree. The tree has no keyboard
// focus, so the scene's selection is mirrored into it.
struct LargeScene
{
    explicit LargeScene(int instanceCount)
        : model(nullptr, QStringLiteral("large.json"))
    {
        for (int id = 0; id < instanceCount; ++id) {
            instances.push_back(std::make_unique<PlacedInstance>(id));
            model.addSubelement(instances.back().get());
        }
        tree.insertElement(&model, nullptr);
        panel.setModel(&tree);
        view = panel.findChild<QTreeView*>(QStringLiteral("hierarchy"));
        panel.show();
        QCoreApplication::processEvents();
        view->clearFocus();
    }

    QModelIndex modelRow() const { return tree.getItem(const_cast<SkeletalModel*>(&model))->index(); }

    std::vector<std::unique_ptr<PlacedInstance>> instances;
    SkeletalModel model;
    SceneRuleElementsModel tree;
    SelectionsWidget panel;
    QTreeView* view = nullptr;
};

void BM_ExpandLargeModel(benchmark::State& state)
{
    LargeScene scene(int(state.range(0)));
    for (auto _ : state) {
        scene.view->expand(scene.modelRow());
        QCoreApplication::processEvents();

        state.PauseTiming();
        scene.view->collapse(scene.modelRow());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExpandLargeModel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CollapseLargeModel(benchmark::State& state)
{
    LargeScene scene(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.view->expand(scene.modelRow());
        QCoreApplication::processEvents();
        state.ResumeTiming();

        scene.view->collapse(scene.modelRow());
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollapseLargeModel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every other instance is selected, the worst case for merging rows into ranges.
void BM_MirrorLargeSelection(benchmark::State& state)
{
    const int selectedCount = int(state.range(0));
    LargeScene scene(2 * selectedCount);
    scene.view->expand(scene.modelRow());
    QList<SceneRuleElement*> selection;
    for (int i = 0; i < selectedCount; ++i)
        selection.append(scene.instances[size_t(2 * i)].get());
    for (auto _ : state) {
        scene.tree.selectElements(selection);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * selectedCount);
}
BENCHMARK(BM_MirrorLargeSelection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A contiguous block of instances: one range.
void BM_MirrorLargeContiguousSelection(benchmark::State& state)
{
    const int selectedCount = int(state.range(0));
    LargeScene scene(selectedCount);
    scene.view->expand(scene.modelRow());
    QList<SceneRuleElement*> selection;
    for (const auto& instance : scene.instances)
        selection.append(instance.get());
    for (auto _ : state) {
        scene.tree.selectElements(selection);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * selectedCount);
}
BENCHMARK(BM_MirrorLargeContiguousSelection)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every other row goes: as many separate runs of rows as there are removed elements.
void BM_RemoveEveryOtherRow(benchmark::State& state)
{
    LargeScene scene(int(state.range(0)));
    QSet<SceneRuleElement*> removed;
    for (size_t i = 0; i < scene.instances.size(); i += 2)
        removed.insert(scene.instances[i].get());
    for (auto _ : state) {
        state.PauseTiming();
        scene.view->collapse(scene.modelRow());
        scene.view->expand(scene.modelRow());
        QCoreApplication::processEvents();
        state.ResumeTiming();

        scene.tree.removeElements(removed);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * removed.size());
}
BENCHMARK(BM_RemoveEveryOtherRow)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
