// One whole frame of the modeling scene at 1280 x 720 with the sample model (the icosahedral
// shell of data/modeling/models/shell.model.json) placed: camera, molecule renderer passes, the
// modeling and selection layers, depth copies, combine, axes, scale bar and overlay. The scene
// runs in a temporary working directory holding a copy of the sample data set.
// Run under an X server (xvfb-run -a ./bench/KestrowFrameBenchmark).
#include "commands/Command.h"
#include "core/Tavrin.h"
#include "library/ElementsLibrary.h"
#include "plugins/views/MoleculeRenderer.h"
#include "scene/Kestrow.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QOpenGLFunctions_4_3_Core>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

BenchmarkGLContext* gl = nullptr;

bool copySampleData(const QString& target)
{
    const QDir source(SAMPLE_DATA_DIR);
    QDirIterator files(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString destination = target + "/" + source.relativeFilePath(file);
        QDir().mkpath(QFileInfo(destination).path());
        if (!QFile::copy(file, destination))
            return false;
    }
    return QDir().mkpath(target + "/meshes");
}

void BM_WholeFrameWithSampleModel(benchmark::State& state)
{
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    if (!work.isValid() || !copySampleData(work.path() + "/data/modeling") || !QDir::setCurrent(work.path())) {
        state.SkipWithError("cannot lay out the working directory");
        return;
    }
    std::unique_ptr<Tavrin> core = gl->makeCore();
    core->resizeGL(1280, 720);
    auto scene = std::make_unique<Kestrow>();
    scene->init(core.get());
    core->addFbo("kestrow");
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "shell.model"));
    const size_t instances = scene->getMoleculeRenderer()->getProteinInstancePositions().size();

    int timeMs = 0;
    for (auto _ : state) {
        scene->render(timeMs);
        core->gl43()->glFinish();
        timeMs += 16;
    }
    state.counters["instances"] = double(instances);
    scene.reset();
    core.reset();
    QDir::setCurrent(previous);
}
BENCHMARK(BM_WholeFrameWithSampleModel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QApplication>(argc, argv, dropDebugMessages, [](BenchmarkGLContext& context) {
        gl = &context;
    });
}
