// Placing proteins by rule through the rules manager, with collision tests on every attempt:
//   - a fill rule packs a 0.2-unit box with one 40 angstrom protein type until it jams (the rule
//     gives up after MaxErrors failed attempts in a row), then the rule is reverted;
//   - a distance rule places 10,000 instances on an icosahedron, then the rule is reverted; once
//     on a shell inside the octree's cube and once on a shell outside it (the same shell scaled
//     up with the molecules, so count and density are the same and only the place differs);
//   - the collision query the engine makes per attempt, on the 10,000 placed instances, against
//     both collision structures: the naive one (every element) and the octree the manager owns.
//   - the whole add of the sample shell (data/modeling/models/shell.model.json) through the
//     element library, as the console's "action library addModel=..." does it, with the shell's
//     radius set to 0.25 (inside the cube), 0.5 and 1 (outside it), 99.99 and 1e6 (far outside
//     it, where the outside grid's cell indices run past 2^20) and no MaxCount (0), so its rules
//     place until they fail 200 times in a row or the step limit ends them.
// Counters: instances placed per run, instances per second of placement, revert time per run,
// queries per second, and for the whole add its seconds. One run per process for the adds: compare
// builds by running them in turns (rounds) and taking medians.
// Run under an X server (xvfb-run -a ./bench/RulesEngineBenchmark).

#include "collisions/CollisionDetection.h"
#include "commands/Command.h"
#include "library/ElementsLibrary.h"
#include "collisions/OctTreeCollisionDetection.h"
#include "core/SmoothCamera.h"
#include "core/Tavrin.h"
#include "curvegenerator/CurveGenerator.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/spatial/BoxSkeleton.h"
#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "scene/Kestrow.h"
#include "support/BenchmarkMain.h"
#include "support/SampleData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>

namespace {

constexpr float proteinRadius = 40.0f;
// The scene's molecular scaling: a 40 angstrom protein is a sphere of 0.0084 units.
constexpr float sceneScaling = 0.0003f;
// Small enough that 10,000 proteins cover a fifth of the icosahedron's faces.
constexpr float icosahedronScaling = 0.0001f;
constexpr int icosahedronInstances = 10000;
constexpr int collisionProbes = 2000;

QOpenGLContext* benchmarkContext = nullptr;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The calling thread's processor time: on a shared machine the wall time also counts the waits for
// a processor, the thread's own time only the work.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A rules manager with one ingredient "P" and a model on the skeleton holding one rule. The manager
// owns the elements registered with it: the reference and the model with its skeleton.
class RuleScene
{
public:
    RuleScene(float scaling, Skeleton* skeleton, ModelingRule* rule)
        : core(benchmarkContext)
        , rule(rule)
    {
        core.initializeGL();
        core.setShaderPath(":/shaders");
        renderer = std::make_unique<ProteinRenderer>(&core);
        renderer->setMolecularScaling(scaling);
        renderer->proteinBoundingSpheresRadii = {proteinRadius};
        curves = std::make_unique<CurveGenerator>(&core);
        manager = std::make_unique<RulesManager>(&core, renderer.get(), curves.get(), &camera, nullptr);
        const int index = renderer->addProteinInstance(QVector4D(0, 0, 0, 1), QQuaternion(), QVector4D(0, 0, 1, 0));
        reference = new ProteinInstanceSceneElement(index, QStringLiteral("P"), renderer.get());
        manager->registerElement(reference, false, nullptr);
        manager->setTypeNames({{0, QStringLiteral("P")}});
        skeleton->setScaling(scaling);
        model = new SkeletalModel(skeleton, QString());
        model->addRule(rule);
        manager->registerElement(model, false, nullptr);
        manager->disableGPUUpdates();
    }

    int placedCount() const { return model->getElements(rule).size(); }

    Tavrin core;
    SmoothCamera camera;
    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<CurveGenerator> curves;
    std::unique_ptr<RulesManager> manager;
    SceneRuleElement* reference = nullptr;
    SkeletalModel* model = nullptr;
    ModelingRule* rule;
};

// Applies the rule and reverts it once per iteration, timing both.
void runApplyAndRevert(benchmark::State& state, RuleScene& scene)
{
    double placeSeconds = 0.0;
    double placeThreadSeconds = 0.0;
    double revertSeconds = 0.0;
    double placed = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double threadStart = threadSeconds();
        scene.manager->reapplyRule(scene.rule);
        placeThreadSeconds += threadSeconds() - threadStart;
        placeSeconds += secondsSince(start);
        placed += scene.placedCount();
        const Clock::time_point revertStart = Clock::now();
        scene.manager->revertRule(scene.rule, nullptr, false);
        revertSeconds += secondsSince(revertStart);
    }
    const double runs = double(state.iterations());
    state.counters["placed"] = placed / runs;
    state.counters["instances/s"] = placeSeconds > 0.0 ? placed / placeSeconds : 0.0;
    state.counters["instances/cpu_s"] = placeThreadSeconds > 0.0 ? placed / placeThreadSeconds : 0.0;
    state.counters["revert_ms"] = revertSeconds * 1000.0 / runs;
}

void BM_FillBoxUntilJammed(benchmark::State& state)
{
    auto* box = new BoxSkeleton();
    box->setParams(QVector4D(0.2f, 0.2f, 0.2f, 0.0f));
    ModelingRule rule(QString(), QStringLiteral("P"), 5);
    rule.setMaxErrors(50);
    RuleScene scene(sceneScaling, box, &rule);
    runApplyAndRevert(state, scene);
}
BENCHMARK(BM_FillBoxUntilJammed)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Circumradius 0.95 times the radius parameter: about 0.25 keeps the shell inside the octree's
// cube (half-edge 0.3); at 1 the faces lie 0.75 from the centre, wholly outside it.
constexpr float insideShellRadius = 0.26f;
constexpr float outsideShellRadius = 1.0f;

IcosaSkeleton* makeIcosahedron(float radius = insideShellRadius)
{
    auto* icosahedron = new IcosaSkeleton();
    icosahedron->setParams(QVector4D(radius, 0.0f, 0.0f, 0.0f));
    icosahedron->update();
    return icosahedron;
}

// Arg 0: the shell inside the cube; 1: outside it, with the molecules scaled up as much as the
// shell, so the same count covers the same share of it.
void BM_PlaceOnIcosahedron(benchmark::State& state)
{
    const bool outside = state.range(0) == 1;
    const float radius = outside ? outsideShellRadius : insideShellRadius;
    ModelingRule rule(QString(), QStringLiteral("P"), 0);
    rule.addRelation(new ModelingRuleRelation(QQuaternion(), 0.0f, -1));
    rule.setMaxCount(icosahedronInstances);
    RuleScene scene(icosahedronScaling * radius / insideShellRadius, makeIcosahedron(radius), &rule);
    state.SetLabel(outside ? "outside the cube" : "inside the cube");
    runApplyAndRevert(state, scene);
}
BENCHMARK(BM_PlaceOnIcosahedron)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The candidate of the engine posed at each probe and tested against the placed instances.
void runCollisionQueries(benchmark::State& state, bool octree)
{
    ModelingRule rule(QString(), QStringLiteral("P"), 0);
    rule.addRelation(new ModelingRuleRelation(QQuaternion(), 0.0f, -1));
    rule.setMaxCount(icosahedronInstances);
    RuleScene scene(icosahedronScaling, makeIcosahedron(), &rule);
    scene.manager->reapplyRule(&rule);
    const QSet<SceneRuleElement*> placed = scene.model->getElements(&rule);

    std::unique_ptr<CollisionDetection> structure;
    if (octree)
        structure = std::make_unique<OctTreeCollisionDetection>(scene.renderer.get(), QVector3D(-0.3f, -0.3f, -0.3f),
                                                                QVector3D(0.3f, 0.3f, 0.3f), 4);
    else
        structure = std::make_unique<CollisionDetection>(scene.renderer.get());
    structure->addElements(placed);

    // Each probe lies next to a placed instance, where the engine tests its candidates.
    QList<SceneRuleElement*> placedList = placed.values();
    std::sort(placedList.begin(), placedList.end(),
              [](SceneRuleElement* a, SceneRuleElement* b) { return a->getId() < b->getId(); });
    std::mt19937 engine;
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, placedList.size() - 1);
    QVector<QVector3D> probes;
    for (int i = 0; i < collisionProbes; ++i) {
        const QVector3D offset = QVector3D(unit(engine), unit(engine), unit(engine)).normalized() * 0.004f;
        probes.append(placedList[pick(engine)]->getPosition() + offset);
    }

    double queries = 0.0;
    double collisions = 0.0;
    for (auto _ : state) {
        for (const QVector3D& probe : probes) {
            scene.reference->setPosition(probe, false);
            collisions += structure->isInCollision(scene.reference, 1.0f) ? 1.0 : 0.0;
            queries += 1.0;
        }
    }
    scene.reference->setPosition(QVector3D(100, 100, 100), false);
    state.counters["elements"] = double(placed.size());
    state.counters["queries/s"] = benchmark::Counter(queries, benchmark::Counter::kIsRate);
    state.counters["hit_share"] = queries > 0.0 ? collisions / queries : 0.0;
    scene.manager->revertRule(&rule, nullptr, false);
}

void BM_CollisionQueryNaive(benchmark::State& state)
{
    runCollisionQueries(state, false);
}
BENCHMARK(BM_CollisionQueryNaive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CollisionQueryOctree(benchmark::State& state)
{
    runCollisionQueries(state, true);
}
BENCHMARK(BM_CollisionQueryOctree)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sample shell with the skeleton's radius parameter set and every rule's MaxCount 0, written
// over the sample model.
bool writeShell(const QString& modelsDir, double radius)
{
    QFile file(modelsDir + "/shell.model.json");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject model = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray rules = model["Rules"].toArray();
    for (int index = 0; index < rules.size(); ++index) {
        QJsonObject rule = rules[index].toObject();
        rule["MaxCount"] = 0;
        rules[index] = rule;
    }
    model["Rules"] = rules;
    QJsonObject skeleton = model["Skeleton"].toObject();
    QJsonObject params = skeleton["Params"].toObject();
    params["X"] = radius;
    skeleton["Params"] = params;
    model["Skeleton"] = skeleton;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(model).toJson()) > 0;
}

// Arg: the shell's radius parameter in hundredths.
void BM_AddShell(benchmark::State& state)
{
    const double radius = double(state.range(0)) / 100.0;
    const QString previous = QDir::currentPath();
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    double placed = 0.0;
    for (auto _ : state) {
        QTemporaryDir work;
        if (!work.isValid() || !copySampleData(SAMPLE_DATA_DIR, work.path() + "/data/modeling")
            || !writeShell(work.path() + "/data/modeling/models", radius) || !QDir::setCurrent(work.path())) {
            state.SkipWithError("cannot lay out the working directory");
            break;
        }
        Tavrin core(benchmarkContext);
        core.initializeGL();
        core.setShaderPath(":/shaders");
        core.resizeGL(320, 180);
        {
            Kestrow scene;
            scene.setStart(0);
            scene.setEnd(0);
            scene.init(&core);
            const int before = scene.getRulesManager()->placedInstanceCount();
            const Clock::time_point start = Clock::now();
            const double threadStart = threadSeconds();
            scene.getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "shell.model"));
            cpuSeconds += threadSeconds() - threadStart;
            seconds += secondsSince(start);
            placed += scene.getRulesManager()->placedInstanceCount() - before;
        }
        QDir::setCurrent(previous);
    }
    const double runs = double(state.iterations());
    state.counters["placed"] = placed / runs;
    state.counters["add_s"] = seconds / runs;
    state.counters["add_cpu_s"] = cpuSeconds / runs;
    state.counters["instances/s"] = seconds > 0.0 ? placed / seconds : 0.0;
}
BENCHMARK(BM_AddShell)->Arg(25)->Arg(50)->Arg(100)->Arg(9999)->Arg(100000000)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Rule runs log a line per step; they would bury the figures.
    return runGLBenchmarks<QApplication>(argc, argv, dropDebugMessages, [](BenchmarkGLContext& context) {
        benchmarkContext = context.context();
    });
}
