// Loads one OBJ file of a million triangles with MeshLoader and with Debian's Assimp importer,
// and reports the time and the peak memory each needs.
//   - the test mesh: a height field of 1000 x 500 quads, each cut into two triangles
//   - peak memory: growth of the peak resident set over the resident set before the load
//   - the two benchmarks and main (needs a display for the OpenGL context: run under xvfb-run)
// MeshLoader also uploads its buffers, which the software renderer keeps in process memory;
// Assimp only builds its scene in memory.
#include "core/Tavrin.h"
#include "data/MeshData.h"
#include "plugins/loaders/MeshLoader.h"
#include "support/BenchmarkGLContext.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int quadsAlongX = 1000;
constexpr int quadsAlongY = 500;
constexpr double trianglesInFile = 2.0 * quadsAlongX * quadsAlongY;

QString objPath;
Tavrin* core = nullptr;

bool writeHeightField(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    char line[128];
    for (int y = 0; y <= quadsAlongY; ++y) {
        for (int x = 0; x <= quadsAlongX; ++x) {
            const double height = 0.05 * std::sin(x * 0.05) * std::cos(y * 0.07);
            file.write(line, std::snprintf(line, sizeof(line), "v %.6f %.6f %.6f\n", x * 0.01, y * 0.01, height));
        }
    }
    const int row = quadsAlongX + 1;
    for (int y = 0; y < quadsAlongY; ++y) {
        for (int x = 0; x < quadsAlongX; ++x) {
            const int corner = y * row + x + 1;
            file.write(line, std::snprintf(line, sizeof(line), "f %d %d %d\nf %d %d %d\n", corner, corner + 1,
                                           corner + row + 1, corner, corner + row + 1, corner + row));
        }
    }
    return true;
}

long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

// Writing 5 to clear_refs resets the peak resident set to the current one.
long resetPeakAndReadResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKilobytes("VmRSS");
}

double peakGrowthMiB(long residentBefore)
{
    return double(statusKilobytes("VmHWM") - residentBefore) / 1024.0;
}

template <typename Load>
void measure(benchmark::State& state, Load load)
{
    double worstPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long residentBefore = resetPeakAndReadResident();
        state.ResumeTiming();
        if (!load()) {
            state.SkipWithError("the file did not load");
            return;
        }
        state.PauseTiming();
        worstPeak = std::max(worstPeak, peakGrowthMiB(residentBefore));
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = worstPeak;
    state.counters["triangles"] = trianglesInFile;
}

void BM_MeshLoaderObj(benchmark::State& state)
{
    MeshLoader loader(core);
    measure(state, [&loader] {
        std::unique_ptr<MeshData> mesh(loader.load(objPath, 0, 0, 0, 0, 0, 0));
        return mesh && mesh->getElementCount() == int(3 * trianglesInFile);
    });
}

void BM_AssimpObj(benchmark::State& state)
{
    measure(state, [] {
        Assimp::Importer importer;
        const aiScene* scene =
            importer.ReadFile(objPath.toStdString(), aiProcess_Triangulate | aiProcess_GenNormals);
        return scene && scene->mNumMeshes > 0 && scene->mMeshes[0]->mNumFaces == unsigned(trianglesInFile);
    });
}

BENCHMARK(BM_MeshLoaderObj)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpObj)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir directory;
    objPath = directory.filePath("height-field.obj");
    if (!writeHeightField(objPath)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(objPath));
        return 1;
    }
    std::printf("OBJ file: %.0f triangles, %lld bytes\n", trianglesInFile, QFile(objPath).size());

    BenchmarkGLContext gl;
    if (!gl.isCurrent())
        return 1;
    Tavrin tavrin(gl.context());
    tavrin.initializeGL();
    core = &tavrin;
    qInstallMessageHandler(dropDebugMessages);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
