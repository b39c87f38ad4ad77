// Reading float MRC maps of 256^3 and 512^3 values (64 and 512 MiB of data):
//   - tavrinReadMap: our reader's share of a load (header, densities, normalised float volume,
//     ratio and bounds, as the asynchronous load's task does)
//   - tavrinLoadMapWithTexture: the full synchronous load with the texture upload
//   - gemmiReadMap: gemmi's map reader on the same file, plus one normalisation pass over its
//     grid (what a viewer does before the upload), when gemmi's headers are installed
// Each run reports its wall time, the map's data size (map_MiB) and the peak memory the load
// added to the process (peak_MiB): before every iteration freed heap memory goes back to the
// system (malloc_trim) and the kernel's high-water mark of resident memory is reset
// (/proc/self/clear_refs), so the mark after the iteration is that load's own peak, the same
// quantity getrusage's ru_maxrss gives for a whole process. For figures, run each benchmark in a
// process of its own (--benchmark_filter=<name>/<size>) and interleave the processes.

#include "core/Tavrin.h"
#include "data/VolumeData.h"
#include "plugins/loaders/parsers/MRCParser.h"
#include "support/BenchmarkGLContext.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef HAVE_GEMMI
#include <gemmi/ccp4.hpp>
#endif

namespace {

QString mapFileName(int size)
{
    return QDir::temp().filePath(QString("tavrin-benchmark-%1.mrc").arg(size));
}

QByteArray mapHeader(int size)
{
    QByteArray header(1024, '\0');
    auto setInt = [&](int offset, qint32 value) { qToLittleEndian(value, header.data() + offset); };
    auto setFloat = [&](int offset, float value) { qToLittleEndian(value, header.data() + offset); };
    for (int axis = 0; axis < 3; ++axis) {
        setInt(4 * axis, size);
        setInt(28 + 4 * axis, size);
        setFloat(40 + 4 * axis, float(size));
        setFloat(52 + 4 * axis, 90.0f);
        setInt(64 + 4 * axis, axis + 1);
    }
    setInt(12, 2);
    setFloat(76, 0.0f);
    setFloat(80, 1.0f);
    setInt(88, 1);
    std::memcpy(header.data() + 208, "MAP ", 4);
    header[212] = 0x44;
    header[213] = 0x44;
    return header;
}

// A mode-2 map of a Gaussian blob, written slice by slice into the temporary directory once per
// size, so that writing it adds no full-size buffer to the measured process.
const QString& mapPath(int size)
{
    static std::map<int, QString> paths;
    auto found = paths.find(size);
    if (found != paths.end())
        return found->second;
    const QString file = mapFileName(size);
    QFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(mapHeader(size));
        const float centre[3] = {0.39f * float(size), 0.55f * float(size), 0.5f * float(size)};
        const float width = 0.12f * float(size);
        std::vector<float> slice(size_t(size) * size_t(size));
        for (int z = 0; z < size; ++z) {
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const float dx = float(x) - centre[0], dy = float(y) - centre[1], dz = float(z) - centre[2];
                    const float blob = std::exp(-(dx * dx + dy * dy + dz * dz) / (2.0f * width * width));
                    qToLittleEndian(blob, &slice[size_t(x) + size_t(size) * size_t(y)]);
                }
            out.write(reinterpret_cast<const char*>(slice.data()), qint64(slice.size() * sizeof(float)));
        }
    }
    return paths.emplace(size, file).first->second;
}

void removeMaps()
{
    for (int size : {256, 512})
        QFile::remove(mapFileName(size));
}

long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            std::istringstream values(line.substr(std::strlen(field)));
            long kilobytes = 0;
            values >> kilobytes;
            return kilobytes;
        }
    }
    return 0;
}

// Peak resident memory that a piece of work adds to the process.
class PeakMemory
{
public:
    void start()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        baseline = statusKilobytes("VmRSS:");
    }
    void stop() { largest = std::max(largest, statusKilobytes("VmHWM:") - baseline); }
    double mebibytes() const { return double(largest) / 1024.0; }

private:
    long baseline = 0;
    long largest = 0;
};

// The paged volume announces each page on standard output; keep that out of the report.
class SilencedOutput
{
public:
    SilencedOutput() { previous = std::cout.rdbuf(sink.rdbuf()); }
    ~SilencedOutput() { std::cout.rdbuf(previous); }

private:
    std::ostringstream sink;
    std::streambuf* previous = nullptr;
};

template <typename Work>
void measure(benchmark::State& state, Work work)
{
    const int64_t mapBytes = int64_t(state.range(0)) * state.range(0) * state.range(0) * 4;
    PeakMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        memory.start();
        state.ResumeTiming();
        work();
        state.PauseTiming();
        memory.stop();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = memory.mebibytes();
    state.counters["map_MiB"] = double(mapBytes) / double(1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * mapBytes);
}

Tavrin* benchmarkCore = nullptr;

Tavrin& core()
{
    return *benchmarkCore;
}

void tavrinReadMap(benchmark::State& state)
{
    const QString path = mapPath(int(state.range(0)));
    measure(state, [&] {
        SilencedOutput silenced;
        MRCParser parser(&core());
        parser.setParameters(path, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
        if (parser.load_original() != 0) {
            state.SkipWithError("map not read");
            return;
        }
        parser.createTextureData();
        parser.calculateRatio();
        parser.calculateBoundingBox(0.5f);
        benchmark::DoNotOptimize(parser.getTData());
    });
}

void tavrinLoadMapWithTexture(benchmark::State& state)
{
    const QString path = mapPath(int(state.range(0)));
    measure(state, [&] {
        SilencedOutput silenced;
        MRCParser parser(&core());
        std::unique_ptr<VolumeData> data(parser.load(path));
        if (!data) {
            state.SkipWithError("map not loaded");
            return;
        }
        core().glFinish();
        GLuint texture = data->getTexture();
        core().glDeleteTextures(1, &texture);
    });
}

#ifdef HAVE_GEMMI
// The header's density range maps the values to 0..1, unknown values to 0, as our reader does.
void normalise(gemmi::Ccp4<float>& map)
{
    const float low = map.header_float(20);
    const float range = map.header_float(21) - low;
    for (float& value : map.grid.data)
        value = std::isfinite(value) ? (value - low) / range : 0.0f;
}

void gemmiReadMap(benchmark::State& state)
{
    const std::string path = mapPath(int(state.range(0))).toStdString();
    measure(state, [&] {
        gemmi::Ccp4<float> map;
        map.read_ccp4_file(path);
        map.setup(NAN);
        normalise(map);
        benchmark::DoNotOptimize(map.grid.data.data());
    });
}
BENCHMARK(gemmiReadMap)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif

BENCHMARK(tavrinReadMap)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(tavrinLoadMapWithTexture)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    BenchmarkGLContext gl;
    if (!gl.isCurrent())
        return 1;
    qInstallMessageHandler(dropDebugMessages);
    auto sharedCore = std::make_unique<Tavrin>(gl.context());
    sharedCore->initializeGL();
    benchmarkCore = sharedCore.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    removeMaps();
    return 0;
}
