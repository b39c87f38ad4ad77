// Level-of-detail proxies on the graphics card: the three levels a protein type gets (15, 10 and
// 5 per cent of its atoms, at least 5) for globular structures of 5k, 20k, 50k and 200k atoms,
//   - BM_ProxiesPlainShaders: the plain k-means shaders, every point against every centroid and
//     every centroid over every point (bench/kmeans/), with the same seeding and read-back;
//   - BM_ProxiesGridShaders: the library's KMeansClustering (grid search, gathered members);
// and BM_LoadProteinType: one 50k-atom structure file loaded as a protein type (reading, the
// three proxy levels, centring), the load the clustering serves.
// The plain benchmark's "differing_centroids" counts the centroids of the two that are not the
// same bit for bit (the plain update pass loops over every point in one invocation, which
// llvmpipe ends after 65535 iterations: past that many atoms the plain shaders go wrong).
// Run under an X server, the two side by side, interleaved and repeated, and compare medians:
//   scripts/with-display.sh build/bench/KMeansClusteringBenchmark --benchmark_repetitions=3
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include "core/Tavrin.h"
#include "plugins/loaders/KMeansClustering.h"
#include "plugins/loaders/MolecularLoader.h"
#include "support/BenchmarkMain.h"
#include "support/RandomSpheres.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLShaderProgram>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>

namespace {

BenchmarkGLContext* glContext = nullptr;

const float proxyFractions[] = {0.15f, 0.1f, 0.05f};
const int loadedAtomCount = 50000;

Tavrin& sharedCore()
{
    static std::unique_ptr<Tavrin> core = glContext->makeCore();
    return *core;
}

// Heavy atoms of a globular protein fill about 11 cubic angstroms each.
std::vector<QVector4D> globularAtoms(int atomCount)
{
    std::mt19937 random(17);
    const float radius = std::cbrt(float(atomCount) * 11.0f / (4.0f / 3.0f * 3.14159265f));
    return ballOfSpheres(atomCount, radius, 1.5f, random);
}

int proxyCount(size_t atomCount, float fraction)
{
    return int(std::max(float(atomCount) * fraction, 5.0f));
}

// The plain mechanism: the same seeding, upload, five iterations of an assignment pass and an
// update pass over ceil(n / 64) work groups each, and read-back.
class PlainKMeans
{
public:
    PlainKMeans()
    {
        gl = sharedCore().gl43();
        findProgram.addShaderFromSourceFile(QOpenGLShader::Compute, ":/plain-kmeans/kmeansplainfind.compute");
        updateProgram.addShaderFromSourceFile(QOpenGLShader::Compute, ":/plain-kmeans/kmeansplainupdate.compute");
        linked = findProgram.link() && updateProgram.link();
        gl->glGenBuffers(3, buffers);
    }
    ~PlainKMeans() { gl->glDeleteBuffers(3, buffers); }
    PlainKMeans(const PlainKMeans&) = delete;
    PlainKMeans& operator=(const PlainKMeans&) = delete;

    bool isLinked() const { return linked; }

    std::vector<QVector4D> cluster(const std::vector<QVector4D>& points, int k)
    {
        const int pointCount = int(points.size());
        const size_t stride = size_t(std::ceil(float(pointCount) / float(k)));
        std::vector<QVector4D> seeds;
        for (size_t index = 0; index < size_t(k); ++index)
            seeds.push_back(index * stride < points.size() ? points[index * stride]
                                                           : points[size_t(std::rand()) % points.size()]);
        allocate(buffers[0], points.size() * sizeof(QVector4D), points.data());
        allocate(buffers[1], seeds.size() * sizeof(QVector4D), seeds.data());
        allocate(buffers[2], points.size() * sizeof(GLint), nullptr);
        const GLuint groups = GLuint((pointCount + 63) / 64);
        for (int iteration = 0; iteration < 5; ++iteration) {
            for (QOpenGLShaderProgram* program : {&findProgram, &updateProgram}) {
                program->bind();
                for (GLuint binding = 0; binding < 3; ++binding)
                    gl->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffers[binding]);
                program->setUniformValue("NumPoints", pointCount);
                program->setUniformValue("NumCentroids", k);
                gl->glDispatchCompute(groups, 1, 1);
                gl->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
            }
        }
        gl->glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        std::vector<QVector4D> centroids(static_cast<size_t>(k));
        gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[1]);
        gl->glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(centroids.size() * sizeof(QVector4D)),
                               centroids.data());
        gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return centroids;
    }

private:
    void allocate(GLuint buffer, size_t bytes, const void* data)
    {
        gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        gl->glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(bytes), data, GL_STATIC_READ);
    }

    QOpenGLFunctions_4_3_Core* gl = nullptr;
    QOpenGLShaderProgram findProgram;
    QOpenGLShaderProgram updateProgram;
    GLuint buffers[3] = {0, 0, 0};
    bool linked = false;
};

template <typename Clustering>
std::vector<std::vector<QVector4D>> proxyLevels(Clustering& clustering, const std::vector<QVector4D>& atoms)
{
    std::vector<std::vector<QVector4D>> levels;
    for (const float fraction : proxyFractions) {
        std::srand(1);
        levels.push_back(clustering.cluster(atoms, proxyCount(atoms.size(), fraction)));
    }
    return levels;
}

int differingCentroids(const std::vector<std::vector<QVector4D>>& first,
                       const std::vector<std::vector<QVector4D>>& second)
{
    int differing = 0;
    for (size_t level = 0; level < first.size(); ++level) {
        if (first[level].size() != second[level].size())
            return -1;
        for (size_t index = 0; index < first[level].size(); ++index)
            differing += std::memcmp(&first[level][index], &second[level][index], sizeof(QVector4D)) != 0;
    }
    return differing;
}

void reportProxies(benchmark::State& state, const std::vector<std::vector<QVector4D>>& levels, size_t atomCount)
{
    size_t proxies = 0;
    for (const auto& level : levels)
        proxies += level.size();
    state.counters["proxies"] = double(proxies);
    state.counters["atoms/s"] = benchmark::Counter(double(atomCount), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ProxiesPlainShaders(benchmark::State& state)
{
    PlainKMeans plain;
    if (!plain.isLinked()) {
        state.SkipWithError("the plain shaders do not link");
        return;
    }
    const std::vector<QVector4D> atoms = globularAtoms(int(state.range(0)));
    std::vector<std::vector<QVector4D>> levels;
    for (auto _ : state)
        levels = proxyLevels(plain, atoms);
    reportProxies(state, levels, atoms.size());
    KMeansClustering grid(&sharedCore());
    state.counters["differing_centroids"] = differingCentroids(levels, proxyLevels(grid, atoms));
}

void BM_ProxiesGridShaders(benchmark::State& state)
{
    KMeansClustering grid(&sharedCore());
    const std::vector<QVector4D> atoms = globularAtoms(int(state.range(0)));
    std::vector<std::vector<QVector4D>> levels;
    for (auto _ : state)
        levels = proxyLevels(grid, atoms);
    reportProxies(state, levels, atoms.size());
}

void atomCounts(benchmark::internal::Benchmark* run)
{
    run->Arg(5000)->Arg(20000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ProxiesPlainShaders)->Apply(atomCounts);
BENCHMARK(BM_ProxiesGridShaders)->Apply(atomCounts);

// A structure file of carbon, nitrogen, oxygen and sulphur atoms in the fixed PDB columns.
class StructureFile
{
public:
    StructureFile()
    {
        QByteArray text;
        static const char* const elements[] = {" C", " N", " O", " S"};
        const std::vector<QVector4D> atoms = globularAtoms(loadedAtomCount);
        for (size_t atom = 0; atom < atoms.size(); ++atom)
            text += QString::asprintf("ATOM  %5d %-4s %-3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n",
                                      int(atom % 100000), "CA", "ALA", 'A' + int(atom % 4), int(atom / 10 % 10000),
                                      double(atoms[atom].x()), double(atoms[atom].y()), double(atoms[atom].z()), 1.0,
                                      0.0, elements[atom % 4])
                        .toLatin1();
        QFile file(directory.filePath("globular.pdb"));
        written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    QString folder() const { return directory.path() + "/"; }
    bool isWritten() const { return written; }

private:
    QTemporaryDir directory;
    bool written = false;
};

void BM_LoadProteinType(benchmark::State& state)
{
    static StructureFile structure;
    if (!structure.isWritten()) {
        state.SkipWithError("the structure file cannot be written");
        return;
    }
    size_t proxies = 0;
    for (auto _ : state) {
        MolecularLoader loader(&sharedCore());
        loader.loadNewProteinType("globular", "globular", "globular", structure.folder(), false);
        proxies = loader.lodProxyPositions.size();
    }
    state.counters["atoms"] = loadedAtomCount;
    state.counters["proxies"] = double(proxies);
}
BENCHMARK(BM_LoadProteinType)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QGuiApplication>(argc, argv, dropDebugMessages,
                                            [](BenchmarkGLContext& context) { glContext = &context; });
}
