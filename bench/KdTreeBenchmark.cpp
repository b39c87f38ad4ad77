// The kd-tree over 100,000 random instances: building it, and 1,000 cube queries through it
// against the same queries by brute force.

#include "data/MoleculeInstance.h"
#include "data/kdtree.h"

#include <QList>
#include <QSet>
#include <QVector4D>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr int instanceCount = 100000;
constexpr int queryCount = 1000;
// A cube of half-side 0.03 in the unit cube holds about 22 instances on average.
constexpr float queryHalfSide = 0.03f;

// Built once, on the first call, and shared by all three benchmarks; the engine's default seed
// gives the same positions on every run, so the rows see one cloud.
const std::vector<MoleculeInstance>& instances()
{
    static const std::vector<MoleculeInstance> all = [] {
        std::mt19937 engine;
        std::uniform_real_distribution<float> coordinate(0.0f, 1.0f);
        std::vector<MoleculeInstance> created(instanceCount);
        for (int i = 0; i < instanceCount; ++i) {
            created[size_t(i)].instanceId = i;
            created[size_t(i)].position = QVector3D(coordinate(engine), coordinate(engine), coordinate(engine));
            created[size_t(i)].radius = 0.001f;
        }
        return created;
    }();
    return all;
}

// The pointers point into the static vector, which is never resized, so they stay valid for the
// whole run; the const_cast is there because the tree and the brute force take non-const pointers.
QList<MoleculeInstance*> instancePointers()
{
    QList<MoleculeInstance*> pointers;
    pointers.reserve(instanceCount);
    for (const MoleculeInstance& instance : instances())
        pointers << const_cast<MoleculeInstance*>(&instance);
    return pointers;
}

// Seeded with 1, apart from the instances' engine, and rebuilt alike on each call, so the kd-tree
// and the brute force answer the same 1,000 cubes; w carries the half-side.
std::vector<QVector4D> queries()
{
    std::mt19937 engine(1);
    std::uniform_real_distribution<float> coordinate(0.0f, 1.0f);
    std::vector<QVector4D> cubes;
    for (int i = 0; i < queryCount; ++i)
        cubes.emplace_back(coordinate(engine), coordinate(engine), coordinate(engine), queryHalfSide);
    return cubes;
}

// Tests only the position, with inclusive bounds on each axis, and ignores the radius: a cube at x
// 0.5 with half-side 0.03 keeps x from 0.47 to 0.53, ends included.
QSet<MoleculeInstance*> bruteForce(const QList<MoleculeInstance*>& pointers, const QVector4D& cube)
{
    QSet<MoleculeInstance*> inside;
    for (MoleculeInstance* instance : pointers) {
        const QVector3D& p = instance->position;
        if (p.x() >= cube.x() - cube.w() && p.x() <= cube.x() + cube.w() && p.y() >= cube.y() - cube.w()
            && p.y() <= cube.y() + cube.w() && p.z() >= cube.z() - cube.w() && p.z() <= cube.z() + cube.w())
            inside.insert(instance);
    }
    return inside;
}

void BM_KdTreeBuild(benchmark::State& state)
{
    const QList<MoleculeInstance*> pointers = instancePointers();
    // Each iteration builds a fresh tree from the same pointers; reading its root keeps the build
    // from being optimised away.
    for (auto _ : state) {
        kdtree tree;
        tree.build(pointers);
        benchmark::DoNotOptimize(tree.getRoot());
    }
    state.counters["instances"] = instanceCount;
}

void BM_KdTreeQueries(benchmark::State& state)
{
    kdtree tree;
    tree.build(instancePointers());
    const std::vector<QVector4D> cubes = queries();
    size_t found = 0;
    for (auto _ : state) {
        // Reset per iteration, so "found" reports the total over one pass of all the cubes,
        // counted the same way as in the brute-force row.
        found = 0;
        for (const QVector4D& cube : cubes)
            found += size_t(tree.search(cube).size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["queries"] = queryCount;
    state.counters["found"] = double(found);
}

void BM_BruteForceQueries(benchmark::State& state)
{
    const QList<MoleculeInstance*> pointers = instancePointers();
    const std::vector<QVector4D> cubes = queries();
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QVector4D& cube : cubes)
            found += size_t(bruteForce(pointers, cube).size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["queries"] = queryCount;
    state.counters["found"] = double(found);
}

} // namespace

BENCHMARK(BM_KdTreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdTreeQueries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceQueries)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
