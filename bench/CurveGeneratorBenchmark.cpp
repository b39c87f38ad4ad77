// The curve pipeline of the rules engine: CurveGenerator::compute on clouds of points spread
// through the ball it keeps (radius 0.2), up to 10,000 points. The greedy backbone is quadratic in
// the number of points and dominates; the Catmull-Rom pass is linear.

#include "curvegenerator/CurveGenerator.h"
#include "support/BenchmarkMain.h"

#include <QVector>
#include <QVector3D>
#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <random>

namespace {

QVector<QVector3D> cloud(int count)
{
    std::mt19937 engine;
    std::uniform_real_distribution<float> coordinate(-0.115f, 0.115f); // the cube inside the ball
    QVector<QVector3D> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i)
        points.append(QVector3D(coordinate(engine), coordinate(engine), coordinate(engine)));
    return points;
}

void computeCurve(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QVector<QVector3D> points = cloud(count);
    CurveGenerator generator(nullptr);
    for (auto _ : state) {
        const QVector<QVector3D> curve = generator.compute(points);
        benchmark::DoNotOptimize(curve.constData());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(computeCurve)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(dropDebugMessages);
    return runBenchmarks(argc, argv);
}
