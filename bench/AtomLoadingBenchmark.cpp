// Loading atoms: a generated PDB file of a million atoms (mixed residues, many chains, ligands
// and waters) read by our reader and, when its headers are installed, by gemmi's: atoms per
// second, and the peak memory one load adds. Run the two readers interleaved and repeated
// (--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true) and compare medians.
// The level-of-detail proxies are measured by KMeansClusteringBenchmark.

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
