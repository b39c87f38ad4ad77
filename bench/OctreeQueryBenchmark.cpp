// Collision queries per second on the rules engine's octree (depth 4 over a cube of edge 0.6)
// holding 100,000 spheres of radius 0.003 spread at random: isInCollision, which stops at the
// first hit, and getElementsInCollision, which gathers every hit, for 10,000 probe spheres each,
// at the placement compensation 1 and at 2 (wider queries, more cells). The reference row is the
// query as it was before, at compensation 1: the leaves gathered into one hash set and their
// elements into another, then each candidate tested. Compare in one run, interleaved:
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.

#include "SphereElement.h"
#include "collisions/OctTreeCollisionDetection.h"
#include "collisions/OctTreeNode.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int storedCount = 100000;
constexpr int probeCount = 10000;
constexpr float halfEdge = 0.3f;
constexpr float radius = 0.003f;

using Spheres = std::vector<std::unique_ptr<SphereElement>>;

Spheres randomSpheres(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-halfEdge + radius, halfEdge - radius);
    Spheres spheres;
    spheres.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        spheres.push_back(std::make_unique<SphereElement>(
            QVector3D(coordinate(random), coordinate(random), coordinate(random)), radius, 0, 1, i));
    return spheres;
}

struct QueryScene
{
    QueryScene()
        : tree(nullptr, QVector3D(-halfEdge, -halfEdge, -halfEdge), QVector3D(halfEdge, halfEdge, halfEdge), 4)
        , stored(randomSpheres(storedCount, 5489u))
        , probes(randomSpheres(probeCount, 42u))
    {
        for (const auto& sphere : stored)
            tree.addElement(sphere.get());
    }

    OctTreeCollisionDetection tree;
    Spheres stored;
    Spheres probes;
};

QueryScene& scene()
{
    static QueryScene shared;
    return shared;
}

float compensationOf(const benchmark::State& state)
{
    return float(state.range(0));
}

void BM_OctreeIsInCollision(benchmark::State& state)
{
    QueryScene& s = scene();
    const float compensation = compensationOf(state);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& probe : s.probes)
            hits += s.tree.isInCollision(probe.get(), compensation) ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations() * probeCount);
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_OctreeIsInCollision)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_OctreeElementsInCollision(benchmark::State& state)
{
    QueryScene& s = scene();
    const float compensation = compensationOf(state);
    long long hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& probe : s.probes)
            hits += s.tree.getElementsInCollision(probe.get(), compensation).size();
    }
    state.SetItemsProcessed(state.iterations() * probeCount);
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_OctreeElementsInCollision)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// At compensation 1 and equal radii the tree's query cube has half-edge r (1 + 2e-4).
SceneRuleElement* referenceIsInCollision(OctTreeCollisionDetection& tree, SceneRuleElement* e)
{
    const QVector4D sphere = e->getBoundingSphere();
    QSet<OctTreeNode*> leaves;
    tree.getLeaves(QVector4D(sphere.toVector3D(), sphere.w() * (1.0f + 2.0e-4f)), leaves);
    QSet<SceneRuleElement*> candidates;
    for (OctTreeNode* leaf : qAsConst(leaves))
        candidates.unite(leaf->getElements());
    for (SceneRuleElement* outside : tree.getOutsideElements())
        candidates.insert(outside);
    for (SceneRuleElement* candidate : qAsConst(candidates)) {
        if (candidate != e && !candidate->isCollisionExcluded() && tree.spheresCollide(sphere, candidate, 1.0f, true))
            return candidate;
    }
    return nullptr;
}

void BM_ReferenceTwoHashSetIsInCollision(benchmark::State& state)
{
    QueryScene& s = scene();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& probe : s.probes)
            hits += referenceIsInCollision(s.tree, probe.get()) ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations() * probeCount);
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_ReferenceTwoHashSetIsInCollision)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
