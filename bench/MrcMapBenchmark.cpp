// Reading a 256^3 float MRC map: our reader's share of a load (header, densities, normalised
// float volume, ratio and bounds, as the asynchronous load's task does), the full synchronous
// load with the texture upload, and gemmi's map reader on the same file when its headers are
// installed. Each run reports its wall time and the peak memory it added to the process.

#include "core/Tavrin.h"
#include "data/VolumeData.h"
#include "plugins/loaders/parsers/MRCParser.h"
#include "support/BenchmarkGLContext.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#ifdef HAVE_GEMMI
#include <gemmi/ccp4.hpp>
#endif

namespace {

constexpr int mapSize = 256;

// A mode-2 map of a few Gaussian blobs, written once into the temporary directory.
const QString& mapPath()
{
    static const QString path = [] {
        const QString file = QDir::temp().filePath("tavrin-benchmark-256.mrc");
        QByteArray header(1024, '\0');
        auto setInt = [&](int offset, qint32 value) { qToLittleEndian(value, header.data() + offset); };
        auto setFloat = [&](int offset, float value) { qToLittleEndian(value, header.data() + offset); };
        for (int axis = 0; axis < 3; ++axis) {
            setInt(4 * axis, mapSize);
            setInt(28 + 4 * axis, mapSize);
            setFloat(40 + 4 * axis, float(mapSize));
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
        QByteArray data(mapSize * mapSize * mapSize * 4, '\0');
        auto* values = reinterpret_cast<float*>(data.data());
        for (int z = 0; z < mapSize; ++z)
            for (int y = 0; y < mapSize; ++y)
                for (int x = 0; x < mapSize; ++x) {
                    const float dx = float(x - 100), dy = float(y - 140), dz = float(z - 128);
                    const float blob = std::exp(-(dx * dx + dy * dy + dz * dz) / (2.0f * 30.0f * 30.0f));
                    qToLittleEndian(blob, values + (x + mapSize * (y + mapSize * z)));
                }
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(header);
            out.write(data);
        }
        return file;
    }();
    return path;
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

// Peak resident memory that a piece of work adds to the process: the kernel's high-water mark
// is reset before and read after.
class PeakMemory
{
public:
    void start()
    {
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
    state.SetBytesProcessed(int64_t(state.iterations()) * mapSize * mapSize * mapSize * 4);
}

Tavrin* benchmarkCore = nullptr;

Tavrin& core()
{
    return *benchmarkCore;
}

void tavrinReadMap(benchmark::State& state)
{
    const QString path = mapPath();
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
    const QString path = mapPath();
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
void gemmiReadMap(benchmark::State& state)
{
    const std::string path = mapPath().toStdString();
    measure(state, [&] {
        gemmi::Ccp4<float> map;
        map.read_ccp4_file(path);
        map.setup(NAN);
        benchmark::DoNotOptimize(map.grid.data.data());
    });
}
BENCHMARK(gemmiReadMap)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
#endif

BENCHMARK(tavrinReadMap)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(tavrinLoadMapWithTexture)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
    QFile::remove(mapPath());
    return 0;
}
