// Loading a text model into a fresh rules manager (reading and checking the lines, cloning one
// element per line, registering it with the collision structure, the model and, when it exists,
// the element tree, and the one upload at the end) and writing the same scene back, beside the
// plain passes over the same lines that bound what the format allows: splitting the file into
// lines and fields, and printing the lines with printf.
//
// The file holds 348,000 lines of four ingredients (a model of that size took 16 s to load and
// 26 s to save); TEXT_MODEL_LINES sets another count. A file of junk lines, each a single "x", is
// read beside it: such a file is refused, after every line is read (a 3 GiB one took 366 s).
// Run under an X server:
//   xvfb-run -a ./bench/TextModelLoadBenchmark
#include "core/Tavrin.h"
#include "library/ElementsLibrary.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "rules/TextModelReader.h"
#include "rules/TextModelWriter.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <random>

namespace {

int lineCount = 348000;
constexpr int junkLineCount = 4000000;
const char* const names[] = {"1ABC", "2DEF", "3GHI", "4JKL"};

BenchmarkGLContext* gl = nullptr;

QString modelFile(int digits)
{
    return digits == 6 ? QStringLiteral("model.txt") : QStringLiteral("model-%1-digits.txt").arg(digits);
}

void writeFiles()
{
    QDir().mkpath("data/modeling");
    QFile library("data/modeling/modeling-elements-library.json");
    library.open(QIODevice::WriteOnly);
    library.write(R"([{"name": "a", "source": {"pdb": "1abc"}}, {"name": "b", "source": {"pdb": "2def"}},
                      {"name": "c", "source": {"pdb": "3ghi"}}, {"name": "d", "source": {"pdb": "4jkl"}}])");

    std::mt19937 engine;
    std::uniform_real_distribution<float> coordinate(-0.3f, 0.3f);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    // The same model twice: with six digits, as printf's "%g" writes, and with the nine that keep
    // every float, as a scene placed by rules holds them.
    for (const int digits : {6, 9}) {
        QFile model(modelFile(digits));
        model.open(QIODevice::WriteOnly);
        model.write("#scale: 0.0003\n");
        for (int i = 0; i < lineCount; ++i) {
            const QQuaternion rotation =
                QQuaternion(component(engine), component(engine), component(engine), component(engine)).normalized();
            model.write(QString::asprintf("%s %.*g %.*g %.*g %.*g %.*g %.*g %.*g %d\n", names[i % 4], digits,
                                          double(coordinate(engine)), digits, double(coordinate(engine)), digits,
                                          double(coordinate(engine)), digits, double(rotation.scalar()), digits,
                                          double(rotation.x()), digits, double(rotation.y()), digits,
                                          double(rotation.z()), i)
                            .toLatin1());
        }
    }

    QFile junk("junk.txt");
    junk.open(QIODevice::WriteOnly);
    QByteArray junkLines;
    for (int i = 0; i < junkLineCount; ++i)
        junkLines += "x\n";
    junk.write(junkLines);
}

// A core, renderer, rules manager and library with the four reference elements, as the scene has
// them after start-up.
class Scene
{
public:
    Scene()
    {
        core = gl->makeCore();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        renderer->setMolecularScaling(0.0003f);
        renderer->proteinAtomCount = {100, 200, 300, 400};
        renderer->proteinBoundingSpheresRadii = {10, 20, 30, 40};
        manager = std::make_unique<RulesManager>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
        library = std::make_unique<ElementsLibrary>(core.get(), renderer.get(), nullptr, manager.get());
        library->setPath("data/modeling/");
        library->loadLibrary("modeling-elements-library.json");
        manager->setElementsLibrary(library.get());
    }

    std::unique_ptr<Tavrin> core;
    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<RulesManager> manager;
    std::unique_ptr<ElementsLibrary> library;
};

void countLines(benchmark::State& state)
{
    state.counters["lines"] = lineCount;
}

// Argument 1: with the element tree the scene's panel shows, which gets one row per instance.
void BM_LoadTextModel(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        if (state.range(0) == 1)
            scene->manager->getHierarchyModel();
        state.ResumeTiming();
        scene->manager->loadModel("model.txt");
        state.PauseTiming();
        state.counters["instances"] = scene->renderer->getInstancesCount();
        scene.reset();
        state.ResumeTiming();
    }
    countLines(state);
}

// Argument: the digits of the model loaded, and so of the numbers saved.
void BM_SaveTextModel(benchmark::State& state)
{
    Scene scene;
    scene.manager->loadModel(modelFile(int(state.range(0))));
    for (auto _ : state)
        scene.manager->saveModel("saved.txt");
    state.counters["instances"] = scene.renderer->getInstancesCount();
    countLines(state);
}

// The writer alone, over the lines of the model with the digits of the argument, into memory.
void BM_WriteTextModelLines(benchmark::State& state)
{
    QFile file(modelFile(int(state.range(0))));
    file.open(QIODevice::ReadOnly);
    const QList<TextModelLine> lines = TextModelReader::read(file, file.fileName());
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        TextModelWriter::write(buffer, 0.0003f, lines);
        benchmark::DoNotOptimize(bytes.size());
    }
    countLines(state);
}

// The reader alone over the junk file, which it refuses with one warning.
void BM_ReadSkippedLines(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file("junk.txt");
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(TextModelReader::read(file, "junk.txt"));
    }
    state.counters["skipped lines/s"] =
        benchmark::Counter(double(junkLineCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The reference for loading: the file read whole, cut into lines and each line into its fields.
void BM_SplitLinesReference(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file("model.txt");
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        qint64 fields = 0;
        for (const QByteArray& line : bytes.split('\n'))
            fields += line.split(' ').size();
        benchmark::DoNotOptimize(fields);
    }
    countLines(state);
}

// The reference for saving: the same number of lines printed with printf's "%g" into a file.
void BM_PrintLinesReference(benchmark::State& state)
{
    for (auto _ : state) {
        FILE* file = std::fopen("printed.txt", "w");
        std::fprintf(file, "#scale: %g\n", 0.0003);
        for (int i = 0; i < lineCount; ++i)
            std::fprintf(file, "%s %g %g %g %g %g %g %g %d\n", names[i % 4], 0.123456 * i, -0.0123457, 1e-05,
                         0.707107, -0.5, 0.25, 0.353553, i);
        std::fclose(file);
    }
    countLines(state);
}

void registerBenchmarks()
{
    const auto settle = [](benchmark::internal::Benchmark* b) {
        b->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    settle(benchmark::RegisterBenchmark("BM_LoadTextModel", BM_LoadTextModel)->ArgName("tree")->Arg(0)->Arg(1));
    settle(benchmark::RegisterBenchmark("BM_SaveTextModel", BM_SaveTextModel)->ArgName("digits")->Arg(6)->Arg(9));
    settle(benchmark::RegisterBenchmark("BM_WriteTextModelLines", BM_WriteTextModelLines)->ArgName("digits")->Arg(6)->Arg(9));
    settle(benchmark::RegisterBenchmark("BM_ReadSkippedLines", BM_ReadSkippedLines));
    settle(benchmark::RegisterBenchmark("BM_SplitLinesReference", BM_SplitLinesReference));
    settle(benchmark::RegisterBenchmark("BM_PrintLinesReference", BM_PrintLinesReference));
}

} // namespace

int main(int argc, char** argv)
{
    bool isNumber = false;
    const int wanted = qEnvironmentVariableIntValue("TEXT_MODEL_LINES", &isNumber);
    if (isNumber && wanted > 0)
        lineCount = wanted;
    QTemporaryDir directory;
    QDir::setCurrent(directory.path());
    writeFiles();
    registerBenchmarks();
    return runGLBenchmarks<QApplication>(argc, argv, dropDebugMessages, [](BenchmarkGLContext& context) {
        gl = &context;
    });
}
