// Loading atoms.
//   - a generated PDB file of a million atoms (mixed residues, many chains, ligands and waters)
//     read by our reader and, when its headers are installed, by gemmi's: atoms per second, and
//     the peak memory one load adds. Run the two readers interleaved and repeated
//     (--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true) and compare medians.
//   - repeated reads, ours and gemmi's interleaved in one process, a fresh process per round:
//     the first read of a file and the later ones, for generated files of several sizes and for a
//     real structure (data/modeling/pdb/4we2.pdb) tiled to those sizes. Medians over the rounds of
//     the reading thread's CPU time (its page faults included), which a busy machine disturbs
//     less than the time on the clock.
// The whole benchmark runs under the program's allocator setting (HeapPolicy), set first as the
// program sets it, so that reads cost here what they cost in the program.
// The level-of-detail proxies are measured by KMeansClusteringBenchmark.

#include "HeapPolicy.h"
#include "plugins/loaders/parsers/AtomFileReader.h"
#include "support/Median.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifdef TAVRIN_HAVE_GEMMI
#include <gemmi/pdb.hpp>
#endif

namespace {

const int generatedAtomCount = 1000000;

struct LoadFigures
{
    QString path;
    qint64 fileBytes = 0;
    double tavrinPeakMiB = 0.0;
    double gemmiPeakMiB = 0.0;
};
LoadFigures figures;

// The heavy atoms of a residue: atom name columns 13-16 and element symbol.
struct ResidueTemplate
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> atoms;
};

const std::vector<ResidueTemplate>& aminoAcids()
{
    static const std::vector<ResidueTemplate> residues = {
        {"ALA", {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "C"}}},
        {"GLY", {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}}},
        {"SER", {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "C"}, {" OG ", "O"}}},
        {"CYS", {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "C"}, {" SG ", "S"}}},
        {"ASP",
         {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "C"}, {" CG ", "C"},
          {" OD1", "O"}, {" OD2", "O"}}},
        {"LYS",
         {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "C"}, {" CG ", "C"},
          {" CD ", "C"}, {" CE ", "C"}, {" NZ ", "N"}}},
        {"MET",
         {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "C"}, {" CG ", "C"},
          {" SD ", "S"}, {" CE ", "C"}}},
        {"HIS",
         {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "C"}, {" CG ", "C"},
          {" ND1", "N"}, {" CD2", "C"}, {" CE1", "C"}, {" NE2", "N"}}},
        {"PHE",
         {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "C"}, {" CG ", "C"},
          {" CD1", "C"}, {" CD2", "C"}, {" CE1", "C"}, {" CE2", "C"}, {" CZ ", "C"}}},
        {"TRP",
         {{" N  ", "N"}, {" CA ", "C"}, {" C  ", "C"}, {" O  ", "O"}, {" CB ", "C"}, {" CG ", "C"},
          {" CD1", "C"}, {" CD2", "C"}, {" NE1", "N"}, {" CE2", "C"}, {" CE3", "C"}, {" CZ2", "C"},
          {" CZ3", "C"}, {" CH2", "C"}}},
    };
    return residues;
}

// A haem-like ligand of the HETATM records.
const ResidueTemplate& ligand()
{
    static const ResidueTemplate haem = {"HEM",
                                         {{"FE  ", "FE"}, {" NA ", "N"}, {" NB ", "N"}, {" NC ", "N"},
                                          {" ND ", "N"}, {" C1A", "C"}, {" C2A", "C"}, {" CAA", "C"},
                                          {" O1A", "O"}, {" O2A", "O"}}};
    return haem;
}

// Lays out structures as the PDB writes them: protein chains of 150-400 mixed residues (ATOM,
// closed by TER), a ligand after some chains (HETATM), and the waters of the chains (HETATM HOH)
// at the end, about 8 % of the atoms. Chain identifiers cycle through 62 characters, so chains
// repeat their identifiers as in large assemblies. Coordinates in a 200 Å box.
QByteArray generatePdb(int atomCount)
{
    static const char chainIds[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937 engine(54);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_int_distribution<int> residuesPerChain(150, 400);
    std::uniform_int_distribution<size_t> residueKind(0, aminoAcids().size() - 1);
    QByteArray content = "HEADER    GENERATED STRUCTURE\nREMARK   2 RESOLUTION.    2.10 ANGSTROMS.\n";
    content.reserve(qsizetype(atomCount) * 81 + 4096);
    char line[128];
    int serial = 0;
    auto append = [&](const char* record, const char* name, const char* residue, char chain, int residueNumber,
                      const char* element) {
        const int number = serial++;
        std::snprintf(line, sizeof(line), "%-6s%5d %-4s %-3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s  \n",
                      record, number % 100000, name, residue, chain, residueNumber % 10000, coordinate(engine),
                      coordinate(engine), coordinate(engine), 1.0, 20.0 + double(number % 40), element);
        content += line;
    };
    const int waterCount = atomCount / 12;
    const int polymerAtoms = atomCount - waterCount;
    int chainNumber = 0;
    while (serial < polymerAtoms) {
        const char chain = chainIds[chainNumber % 62];
        const int residueCount = residuesPerChain(engine);
        for (int residue = 1; residue <= residueCount && serial < polymerAtoms; ++residue) {
            const ResidueTemplate& kind = aminoAcids()[residueKind(engine)];
            for (const auto& [name, element] : kind.atoms)
                if (serial < polymerAtoms)
                    append("ATOM", name, kind.name, chain, residue, element);
        }
        std::snprintf(line, sizeof(line), "TER   %5d      %3s %c%4d\n", serial++ % 100000, "ALA", chain,
                      residueCount % 10000);
        content += line;
        if (chainNumber % 3 == 0)
            for (const auto& [name, element] : ligand().atoms)
                if (serial < polymerAtoms)
                    append("HETATM", name, ligand().name, chain, residueCount + 1, element);
        ++chainNumber;
    }
    for (int water = 0; water < waterCount; ++water)
        append("HETATM", " O  ", "HOH", chainIds[water % 62], 1000 + water / 62, "O");
    content += "END\n";
    return content;
}

// A real structure's coordinate records repeated until recordCount records: each copy is shifted
// 60 Å along x and takes the next chain identifier, so the tiled file reads like a large assembly.
QByteArray tilePdb(const QByteArray& structure, int recordCount)
{
    static const char chainIds[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QList<QByteArray> records;
    for (const QByteArray& line : structure.split('\n')) {
        if (line.startsWith("ENDMDL"))
            break;
        if ((line.startsWith("ATOM  ") || line.startsWith("HETATM")) && line.size() >= 54)
            records.append(line.leftJustified(80, ' ', true));
    }
    QByteArray content = "HEADER    TILED STRUCTURE\n";
    if (records.isEmpty())
        return content;
    content.reserve(qsizetype(recordCount) * 81 + 4096);
    char coordinates[32];
    for (int written = 0, copy = 0; written < recordCount; ++copy) {
        const float shift = 60.0f * float(copy % 40);
        for (const QByteArray& record : records) {
            if (written++ == recordCount)
                break;
            QByteArray line = record;
            line[21] = chainIds[copy % 62];
            std::snprintf(coordinates, sizeof(coordinates), "%8.3f", line.mid(30, 8).trimmed().toDouble() + shift);
            line.replace(30, 8, QByteArray(coordinates).right(8));
            content += line;
            content += '\n';
        }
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

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

#ifdef TAVRIN_HAVE_GEMMI
size_t loadWithGemmi(const QString& path)
{
    const gemmi::Structure structure = gemmi::read_pdb_file(path.toStdString());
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
        atomCount = loadWithGemmi(figures.path);
    reportLoad(state, atomCount, figures.gemmiPeakMiB);
}
BENCHMARK(BM_GemmiReadPdb)->Unit(benchmark::kMillisecond);
#endif

// The files of the repeated reads, made by main.
struct RepeatedReadFile
{
    std::string label;
    QString path;
};
std::vector<RepeatedReadFile> repeatedReadFiles;

const int readsPerReader = 4;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double cpuSecondsOf(const std::function<void()>& read)
{
    const double start = threadCpuSeconds();
    read();
    return threadCpuSeconds() - start;
}

void readAndFreeWithTavrin(const QString& path)
{
    const std::vector<Atom*> atoms = readPdbAtoms(path);
    benchmark::DoNotOptimize(atoms.data());
    for (Atom* atom : atoms)
        delete atom;
}

// One round in a fresh child process: the two readers take turns (the one that starts alternates
// with the round), each reading the file readsPerReader times. Answers each reader's times in
// read order, empty when the child failed.
struct RoundTimes
{
    std::vector<double> tavrin;
    std::vector<double> gemmi;
};

RoundTimes readRound(const QString& path, bool gemmiFirst)
{
    std::vector<double> times(2 * readsPerReader, 0.0);
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const auto readOnce = [&path](bool gemmiTurn) {
#ifdef TAVRIN_HAVE_GEMMI
            if (gemmiTurn)
                return cpuSecondsOf([&path] { benchmark::DoNotOptimize(loadWithGemmi(path)); });
#endif
            return gemmiTurn ? 0.0 : cpuSecondsOf([&path] { readAndFreeWithTavrin(path); });
        };
        for (int read = 0; read < readsPerReader; ++read)
            for (int turn = 0; turn < 2; ++turn) {
                const bool gemmiTurn = (turn == 0) == gemmiFirst;
                times[size_t(gemmiTurn ? readsPerReader + read : read)] = readOnce(gemmiTurn);
            }
        const ssize_t bytes = ssize_t(times.size() * sizeof(double));
        _exit(write(channel[1], times.data(), size_t(bytes)) == bytes ? 0 : 1);
    }
    close(channel[1]);
    const ssize_t expected = ssize_t(times.size() * sizeof(double));
    ssize_t received = 0;
    while (child > 0 && received < expected) {
        const ssize_t got = read(channel[0], reinterpret_cast<char*>(times.data()) + received, size_t(expected - received));
        if (got <= 0)
            break;
        received += got;
    }
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    if (received != expected)
        return {};
    return {std::vector<double>(times.begin(), times.begin() + readsPerReader),
            std::vector<double>(times.begin() + readsPerReader, times.end())};
}

// One iteration is one round. Counters: medians in CPU milliseconds of each reader's first read
// and of its later reads, and our time over gemmi's for both.
void BM_RepeatedReads(benchmark::State& state)
{
    const RepeatedReadFile& file = repeatedReadFiles.at(size_t(state.range(0)));
    state.SetLabel(file.label);
    std::vector<double> tavrinFirst, tavrinLater, gemmiFirst, gemmiLater;
    int round = 0;
    for (auto _ : state) {
        const RoundTimes times = readRound(file.path, round++ % 2 == 1);
        if (times.tavrin.empty()) {
            state.SkipWithError("the round's child process failed");
            break;
        }
        tavrinFirst.push_back(times.tavrin.front());
        tavrinLater.insert(tavrinLater.end(), times.tavrin.begin() + 1, times.tavrin.end());
        gemmiFirst.push_back(times.gemmi.front());
        gemmiLater.insert(gemmiLater.end(), times.gemmi.begin() + 1, times.gemmi.end());
        double total = 0.0;
        for (double seconds : times.tavrin)
            total += seconds;
        state.SetIterationTime(total);
    }
    const double ms = 1000.0;
    state.counters["ours_first_ms"] = median(tavrinFirst) * ms;
    state.counters["ours_later_ms"] = median(tavrinLater) * ms;
#ifdef TAVRIN_HAVE_GEMMI
    state.counters["gemmi_first_ms"] = median(gemmiFirst) * ms;
    state.counters["gemmi_later_ms"] = median(gemmiLater) * ms;
    state.counters["ratio_first"] = median(tavrinFirst) / median(gemmiFirst);
    state.counters["ratio_later"] = median(tavrinLater) / median(gemmiLater);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    HeapPolicy::keepLargeBlocksOutOfTheHeap();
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

    // Files of the repeated reads: generated ones across the sizes where the cost used to step,
    // and the real structure tiled to the same sizes.
    QFile real(QStringLiteral(SAMPLE_PDB_DIR "/4we2.pdb"));
    if (!real.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray realStructure = real.readAll();
    for (const int records : {100000, 500000, 900000}) {
        const QString count = QString::number(records / 1000) + "k";
        const QString generated = directory.filePath("generated-" + count + ".pdb");
        const QString tiled = directory.filePath("tiled-4we2-" + count + ".pdb");
        if (!writeFile(generated, generatePdb(records)) || !writeFile(tiled, tilePdb(realStructure, records)))
            return 1;
        repeatedReadFiles.push_back({"generated " + count.toStdString(), generated});
        repeatedReadFiles.push_back({"4we2 tiled " + count.toStdString(), tiled});
    }
    benchmark::RegisterBenchmark("BM_RepeatedReads", BM_RepeatedReads)
        ->DenseRange(0, int(repeatedReadFiles.size()) - 1)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    // Measured before the GUI application exists, so the child processes inherit no threads.
    figures.tavrinPeakMiB = peakMemoryMiB(loadWithTavrin);
#ifdef TAVRIN_HAVE_GEMMI
    figures.gemmiPeakMiB = peakMemoryMiB([] { benchmark::DoNotOptimize(loadWithGemmi(figures.path)); });
#endif

    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
