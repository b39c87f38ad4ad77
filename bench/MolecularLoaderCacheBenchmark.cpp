// Building an ingredient set of 50,000 atoms (ten PDB structures of 5,000 atoms) into protein
// types from the structure files, against appending the same types back from the ingredient
// cache those types were written to. Run under an X server (xvfb-run -a): the clustering of
// the build runs on the graphics card.

#include "core/Tavrin.h"
#include "plugins/loaders/MolecularLoader.h"
#include "support/BenchmarkMain.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

constexpr int structureCount = 10;
constexpr int atomsPerStructure = 5000;
// These paths are relative to the working directory, so they point into the temporary directory
// only after the IngredientSet constructor has changed into it; both benchmarks call
// ingredientSet() before using them.
const char* const structureDirectory = "structures/";
const char* const cacheDirectory = "cache-files/";
const char* const cacheFile = "ingredients-cache.bin";

// Set by main's callback before any benchmark runs, and handed to the shared Tavrin that every
// loader works on.
QOpenGLContext* benchmarkContext = nullptr;

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Everything below critical is dropped, so the loader's own logging stays out of the benchmark
    // table.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

QString structureName(int index)
{
    // Index 3 gives "protein3", which serves as the file stem and as the type's names in build.
    return QString("protein%1").arg(index);
}

// Carbon, nitrogen, oxygen and sulphur atoms in a 60 Angstrom cube, in the fixed PDB columns.
void writeStructure(const QString& path, std::mt19937& random)
{
    static const char* const elements[] = {" C", " N", " O", " S"};
    std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
    QByteArray text;
    // Chain cycles A to D with atom % 4, residue number is atom / 10 (ten atoms per residue), and
    // element cycles C, N, O, S; atom 5 is chain B, residue 0, nitrogen.
    for (int atom = 0; atom < atomsPerStructure; ++atom)
        text += QString::asprintf("ATOM  %5d %-4s %-3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n",
                                  atom % 100000, "CA", "ALA", 'A' + atom % 4, atom / 10, double(coordinate(random)),
                                  double(coordinate(random)), double(coordinate(random)), 1.0, 0.0, elements[atom % 4])
                    .toLatin1();
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

class IngredientSet
{
public:
    IngredientSet()
    {
        // The process's working directory moves into the temporary directory, so every relative
        // path lands there and goes away with it.
        QDir::setCurrent(directory.path());
        QDir().mkpath(structureDirectory);
        // A default-seeded engine writes the same coordinates on every run.
        std::mt19937 random;
        for (int index = 0; index < structureCount; ++index)
            writeStructure(QString(structureDirectory) + structureName(index) + ".pdb", random);
        core = std::make_unique<Tavrin>(benchmarkContext);
        core->initializeGL();
        core->setShaderPath(":/shaders");
        // The first build fills this loader, whose types are then written out as the cache that
        // BM_ReadFromCache reads.
        MolecularLoader loader(core.get());
        build(loader);
        loader.writeToCacheFile(cacheDirectory, cacheFile);
    }

    static void build(MolecularLoader& loader)
    {
        for (int index = 0; index < structureCount; ++index)
            loader.loadNewProteinType(structureName(index), structureName(index), QString::number(index),
                                      structureDirectory, false);
    }

    // It is declared before core, so core is destroyed before the directory is removed.
    QTemporaryDir directory;
    std::unique_ptr<Tavrin> core;
};

IngredientSet& ingredientSet()
{
    // A function-local static is built once, on first use, which keeps file writing, the first
    // build and the cache write outside both timed loops.
    static IngredientSet set;
    return set;
}

void BM_BuildFromStructures(benchmark::State& state)
{
    IngredientSet& set = ingredientSet();
    for (auto _ : state) {
        // A fresh loader for each iteration starts from no types, so types from earlier iterations
        // are not appended to again.
        MolecularLoader loader(set.core.get());
        IngredientSet::build(loader);
        benchmark::DoNotOptimize(loader.proteinAtomPositions.data());
    }
    // 10 × 5,000 gives 50,000 atoms per iteration.
    state.counters["atoms"] = structureCount * atomsPerStructure;
}
BENCHMARK(BM_BuildFromStructures)->Unit(benchmark::kMillisecond);

void BM_ReadFromCache(benchmark::State& state)
{
    IngredientSet& set = ingredientSet();
    const QString path = QString(cacheDirectory) + cacheFile;
    for (auto _ : state) {
        MolecularLoader loader(set.core.get());
        // A missing or unreadable cache marks the benchmark as failed rather than timing an empty
        // load.
        if (!loader.readCacheFile(path))
            state.SkipWithError("the cache cannot be read");
        benchmark::DoNotOptimize(loader.proteinAtomPositions.data());
    }
    state.counters["atoms"] = structureCount * atomsPerStructure;
}
BENCHMARK(BM_ReadFromCache)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QGuiApplication>(argc, argv, quietMessages, [](BenchmarkGLContext& context) {
        benchmarkContext = context.context();
    });
}
