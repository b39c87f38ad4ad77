// Molecular surface of a 5,000-atom protein-sized globule at subdivision 200: the grid's two region
// growths, the marching cubes, and both together. Counters: faces, vertices, and the process's peak
// resident memory (run one benchmark per process, with --benchmark_filter, for a per-case peak).
#include "modeling/surface/MolecularGrid.h"
#include "modeling/surface/MolecularSurface.h"
#include "modeling/surface/SurfaceMesh.h"

#include <QHash>
#include <QList>
#include <QVector4D>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <sys/resource.h>

namespace {

constexpr int atomCount = 5000;
constexpr int subdivision = 200;

// Heavy atoms at protein density (about 16.5 cubic angstrom each) in a ball of radius 27 angstrom,
// no two closer than 1.8 angstrom, with the radii of C, N, O and S in their usual proportions.
QList<QVector4D> proteinSizedGlobule()
{
    std::mt19937 engine;
    const float ballRadius = 27.0f;
    const float closest = 1.8f;
    std::uniform_real_distribution<float> coordinate(-ballRadius, ballRadius);
    std::uniform_real_distribution<float> element(0.0f, 1.0f);
    QHash<qint64, QList<QVector3D>> cells;
    auto cellOf = [&](float value) { return qint64(std::floor(value / closest)) + 64; };
    auto key = [](qint64 i, qint64 j, qint64 k) { return (i * 256 + j) * 256 + k; };

    QList<QVector4D> atoms;
    while (atoms.size() < atomCount) {
        const QVector3D position(coordinate(engine), coordinate(engine), coordinate(engine));
        if (position.length() > ballRadius)
            continue;
        const qint64 ci = cellOf(position.x()), cj = cellOf(position.y()), ck = cellOf(position.z());
        bool crowded = false;
        for (qint64 i = ci - 1; i <= ci + 1 && !crowded; ++i)
            for (qint64 j = cj - 1; j <= cj + 1 && !crowded; ++j)
                for (qint64 k = ck - 1; k <= ck + 1 && !crowded; ++k)
                    for (const QVector3D& other : cells.value(key(i, j, k)))
                        crowded = crowded || (other - position).length() < closest;
        if (crowded)
            continue;
        cells[key(ci, cj, ck)].append(position);
        const float draw = element(engine);
        const float radius = draw < 0.63f ? 1.7f : draw < 0.80f ? 1.55f : draw < 0.99f ? 1.52f : 1.8f;
        atoms.append(QVector4D(position, radius));
    }
    return atoms;
}

const QList<QVector4D>& globule()
{
    static const QList<QVector4D> atoms = proteinSizedGlobule();
    return atoms;
}

void reportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

float probeOf(const benchmark::State& state)
{
    return float(state.range(0)) / 10.0f;
}

void BM_MolecularGrid(benchmark::State& state)
{
    const QList<QVector4D>& atoms = globule();
    for (auto _ : state) {
        MolecularGrid grid(subdivision, probeOf(state), atoms);
        benchmark::DoNotOptimize(grid.getVolume());
    }
    reportPeakMemory(state);
}

void BM_MarchingCubes(benchmark::State& state)
{
    MolecularGrid grid(subdivision, probeOf(state), globule());
    int faces = 0;
    int vertices = 0;
    for (auto _ : state) {
        MolecularSurface surface(grid.getVolume(), 0);
        const std::unique_ptr<SurfaceMesh> mesh(surface.extract(grid.getVoxelSize(), grid.getMinimum()));
        faces = mesh->getFaces().size();
        vertices = mesh->getVertices().size();
    }
    state.counters["faces"] = faces;
    state.counters["vertices"] = vertices;
    reportPeakMemory(state);
}

void BM_MolecularSurface(benchmark::State& state)
{
    const QList<QVector4D>& atoms = globule();
    int faces = 0;
    for (auto _ : state) {
        MolecularGrid grid(subdivision, probeOf(state), atoms);
        MolecularSurface surface(grid.getVolume(), 0);
        const std::unique_ptr<SurfaceMesh> mesh(surface.extract(grid.getVoxelSize(), grid.getMinimum()));
        faces = mesh->getFaces().size();
    }
    state.counters["faces"] = faces;
    reportPeakMemory(state);
}

// Probe sizes in tenths of an angstrom: none, and water's 1.4.
BENCHMARK(BM_MolecularGrid)->Arg(0)->Arg(14)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarchingCubes)->Arg(0)->Arg(14)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MolecularSurface)->Arg(0)->Arg(14)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
