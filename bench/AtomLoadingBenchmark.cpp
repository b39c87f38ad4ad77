// Loading atoms and computing level-of-detail proxies.
//   - a generated PDB file of 100,000 atoms read by our reader and, when its headers are
//     installed, by gemmi's: atoms per second, and the peak memory one load adds
//   - the three proxy levels a protein type gets (15, 10 and 5 per cent) for 5k, 20k and 50k atoms

#include "AtomUtils.h"
#include "plugins/loaders/KMeansClustering.h"
#include "plugins/loaders/parsers/AtomFileReader.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#ifdef TAVRIN_HAVE_GEMMI
#include <gemmi/pdb.hpp>
#endif

namespace {

const int generatedAtomCount = 100000;

struct LoadFigures
{
    QString path;
    qint64 fileBytes = 0;
    double tavrinPeakMiB = 0.0;
    double gemmiPeakMiB = 0.0;
};
LoadFigures figures;

// Residues of a few atoms each, chains of 4,000 atoms, coordinates in a 120 Å box, all columns
// filled as the PDB writes them, so neither reader skips an atom.
QByteArray generatePdb(int atomCount)
{
    static const char* const names[] = {" N  ", " CA ", " C  ", " O  ", " CB ", " SG "};
    static const char* const elements[] = {"N", "C", "C", "O", "C", "S"};
    static const char* const residues[] = {"ALA", "CYS", "GLU", "LYS", "SER", "TRP"};
    std::mt19937 engine;
    std::uniform_real_distribution<double> coordinate(-60.0, 60.0);
    QByteArray content = "HEADER    GENERATED STRUCTURE\n";
    content.reserve(atomCount * 81 + 100);
    for (int index = 0; index < atomCount; ++index) {
        const int slot = index % 6;
        const char chain = char('A' + (index / 4000) % 26);
        const int residueNumber = (index % 4000) / 6 + 1;
        content += QString::asprintf("ATOM  %5d %s %s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n",
                                     index % 100000, names[slot], residues[(index / 6) % 6], chain, residueNumber,
                                     coordinate(engine), coordinate(engine), coordinate(engine), 1.0, 20.0,
                                     elements[slot])
                       .toLatin1();
    }
    content += "END\n";
    return content;
}

// A "kB" line of /proc/self/status, such as "VmRSS:" or "VmHWM:".
long statusKiB(const char* key)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long value = 0;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof(line), status))
        if (std::strncmp(line, key, keyLength) == 0)
            value = std::atol(line + keyLength);
    std::fclose(status);
    return value;
}

// Runs the load in a child process, whose high-water mark of resident memory is reset first, and
// returns how far that memory rose during the load: each reader is measured alone, the result
// it builds included.
double peakMemoryMiB(const std::function<void()>& load)
{
    int channel[2];
    if (pipe(channel) != 0)
        return 0.0;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (std::FILE* clearRefs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clearRefs);
            std::fclose(clearRefs);
        }
        const long before = statusKiB("VmRSS:");
        load();
        const long rise = statusKiB("VmHWM:") - before;
        const ssize_t written = write(channel[1], &rise, sizeof(rise));
        _exit(written == sizeof(rise) ? 0 : 1);
    }
    close(channel[1]);
    long rise = 0;
    const bool received = child > 0 && read(channel[0], &rise, sizeof(rise)) == sizeof(rise);
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return received ? double(rise) / 1024.0 : 0.0;
}

void loadWithTavrin()
{
    const std::vector<Atom*> atoms = readPdbAtoms(figures.path);
    benchmark::DoNotOptimize(atoms.data());
    for (Atom* atom : atoms)
        delete atom;
}

#ifdef TAVRIN_HAVE_GEMMI
size_t loadWithGemmi()
{
    const gemmi::Structure structure = gemmi::read_pdb_file(figures.path.toStdString());
    size_t atomCount = 0;
    for (const gemmi::Chain& chain : structure.models.at(0).chains)
        for (const gemmi::Residue& residue : chain.residues)
            atomCount += residue.atoms.size();
    return atomCount;
}
#endif

void reportLoad(benchmark::State& state, size_t atomCount, double peakMiB)
{
    state.counters["atoms"] = double(atomCount);
    state.counters["atoms/s"] = benchmark::Counter(double(atomCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = peakMiB;
    state.SetBytesProcessed(state.iterations() * figures.fileBytes);
}

void BM_ReadPdbAtoms(benchmark::State& state)
{
    size_t atomCount = 0;
    for (auto _ : state) {
        const std::vector<Atom*> atoms = readPdbAtoms(figures.path);
        atomCount = atoms.size();
        for (Atom* atom : atoms)
            delete atom;
    }
    reportLoad(state, atomCount, figures.tavrinPeakMiB);
}
BENCHMARK(BM_ReadPdbAtoms)->Unit(benchmark::kMillisecond);

#ifdef TAVRIN_HAVE_GEMMI
void BM_GemmiReadPdb(benchmark::State& state)
{
    size_t atomCount = 0;
    for (auto _ : state)
        atomCount = loadWithGemmi();
    reportLoad(state, atomCount, figures.gemmiPeakMiB);
}
BENCHMARK(BM_GemmiReadPdb)->Unit(benchmark::kMillisecond);
#endif

void BM_LodProxies(benchmark::State& state)
{
    KMeansClustering kmeans;
    std::mt19937 engine;
    std::normal_distribution<float> spread(0.0f, 25.0f);
    std::vector<QVector4D> spheres;
    for (int index = 0; index < state.range(0); ++index)
        spheres.emplace_back(spread(engine), spread(engine), spread(engine), 1.5f);
    size_t proxyCount = 0;
    for (auto _ : state) {
        const auto levels = AtomUtils::computeLodProxies(spheres, {0.15f, 0.1f, 0.05f}, &kmeans);
        proxyCount = levels.front().size() + levels[1].size() + levels.back().size();
    }
    state.counters["proxies"] = double(proxyCount);
    state.counters["atoms/s"] = benchmark::Counter(double(spheres.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LodProxies)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir directory;
    figures.path = directory.filePath("generated.pdb");
    QFile file(figures.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(generatePdb(generatedAtomCount)) < 0)
        return 1;
    file.close();
    figures.fileBytes = file.size();

    // Measured before the GUI application exists, so the child processes inherit no threads.
    figures.tavrinPeakMiB = peakMemoryMiB(loadWithTavrin);
#ifdef TAVRIN_HAVE_GEMMI
    figures.gemmiPeakMiB = peakMemoryMiB([] { benchmark::DoNotOptimize(loadWithGemmi()); });
#endif

    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
