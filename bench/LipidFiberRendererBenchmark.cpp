// Frame time of the lipid renderer (culling pass and drawing) for a membrane of 200k lipids of
// 50 atoms, and of the fibre renderer for one RNA strand of 10k control points, at 1280 x 720.
// Run under an X server (xvfb-run -a ./bench/LipidFiberRendererBenchmark).

#include "core/Tavrin.h"
#include "plugins/views/FiberRenderer.h"
#include "plugins/views/LipidRenderer.h"
#include "support/BenchmarkMain.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int frameWidth = 1280;
constexpr int frameHeight = 720;
constexpr float fieldOfView = 60.0f;
constexpr float moleculeScale = 0.001f;

QOpenGLContext* benchmarkContext = nullptr;
QOffscreenSurface* benchmarkSurface = nullptr;

void messageFilter(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg || type == QtWarningMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// A core at the benchmark size with the molecule frame buffer and the renderers' programs.
std::unique_ptr<Tavrin> makeCore()
{
    benchmarkContext->makeCurrent(benchmarkSurface);
    auto core = std::make_unique<Tavrin>(benchmarkContext);
    core->initializeGL();
    core->setShaderPath(":/shaders");
    core->resizeGL(frameWidth, frameHeight);
    core->addShader("computelipidspherebatches", "rendering/quenzel/lipids/computelipidspherebatches.compute");
    core->addShader("renderlipids", "rendering/quenzel/lipids/renderlipids.vs",
                    "rendering/quenzel/lipids/renderlipids.fs");
    core->addShader("rendercurveingredients", "rendering/quenzel/strands/rendercurve.vs",
                    "rendering/quenzel/strands/rendercurve.fs");
    core->addFbo("molecules");
    for (int attachment = 1; attachment < 7; ++attachment)
        core->addColorAttachment("molecules", GL_RGBA32F);
    return core;
}

QMatrix4x4 projection()
{
    QMatrix4x4 matrix;
    matrix.perspective(fieldOfView, float(frameWidth) / frameHeight, 0.01f, 100.0f);
    return matrix;
}

// Clears the molecule frame buffer the way the molecule renderer does before its passes.
void clearMolecules(Tavrin& core, QOpenGLFunctions_4_3_Core& functions)
{
    QOpenGLFramebufferObject* target = core.fbo("molecules");
    target->bind();
    functions.glViewport(0, 0, frameWidth, frameHeight);
    GLenum attachments[7];
    for (int index = 0; index < 7; ++index)
        attachments[index] = GLenum(GL_COLOR_ATTACHMENT0 + index);
    functions.glDrawBuffers(7, attachments);
    functions.glClearColor(-1.0f, -1.0f, -1.0f, 0.0f);
    functions.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    target->release();
}

// A square bilayer patch of lipids 8 Angstrom apart, tilted by 60 degrees and filling the view
// from two scene units away. Each lipid is a head and two tails of 50 atoms in a 25 Angstrom
// column along the membrane normal; the lower leaflet is the upper one turned over.
void fillMembrane(LipidRenderer& renderer, int lipids, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const int atomsPerLipid = 50;
    std::vector<QVector4D> atoms;
    for (int atom = 0; atom < atomsPerLipid; ++atom) {
        const float along = 12.5f - 25.0f * float(atom) / atomsPerLipid;
        const float tail = atom % 2 == 0 ? -2.0f : 2.0f;
        atoms.emplace_back(tail + unit(random), unit(random), along, 1.0f);
    }
    renderer.loadedLipidIngredients = {"POPC upper", "POPC lower"};
    const int perLeaflet = lipids / 2;
    const int side = int(std::ceil(std::sqrt(double(perLeaflet))));
    QMatrix4x4 placement;
    placement.translate(0, 0, -2.0f / moleculeScale);
    placement.rotate(60.0f, 1, 0, 0);
    for (int lipid = 0; lipid < lipids; ++lipid) {
        const int leaflet = lipid < perLeaflet ? 0 : 1;
        const int slot = lipid % perLeaflet;
        const QVector3D local(8.0f * (float(slot % side) - side / 2.0f), 8.0f * (float(slot / side) - side / 2.0f),
                              leaflet == 0 ? 13.0f : -13.0f);
        renderer.lipidInstancePositions.emplace_back(placement.map(local), 14.0f);
        renderer.lipidInstanceInfos.emplace_back(float(leaflet), float(renderer.lipidAtomPositions.size()),
                                                 float(atomsPerLipid), 0.0f);
        renderer.lipidInstanceHighlights.emplace_back();
        for (const QVector4D& atom : atoms) {
            const QVector3D turned = leaflet == 0 ? atom.toVector3D() : -atom.toVector3D();
            renderer.lipidAtomPositions.emplace_back(placement.mapVector(turned), atom.w());
        }
    }
}

// One strand of control points 6 Angstrom apart on a slowly turning random walk packed into a
// ball of 1000 Angstrom two scene units away, with a nucleotide-like repeat unit of 10 steps per
// segment, 20 spheres per step and a twist of 36 degrees.
void fillRna(FiberRenderer& renderer, int controlPoints, std::mt19937& random)
{
    std::normal_distribution<float> wobble(0.0f, 0.3f);
    renderer.loadedFiberIngredients = {"RNA"};
    renderer.curveIngredientInfos = {QVector4D(10, 36, 0, 0)};
    renderer.curveIngredientColors = {QVector4D(0.2f, 0.6f, 1.0f, 1.0f)};
    renderer.curveIngredientAtomStart = {0};
    renderer.curveIngredientAtomCount = {20};
    for (int sphere = 0; sphere < 20; ++sphere) {
        const float angle = float(sphere) * 0.6f;
        renderer.curveIngredientAtoms.emplace_back(std::cos(angle) * 8.0f, float(sphere % 5) - 2.0f,
                                                   std::sin(angle) * 8.0f, 1.6f);
    }
    const QVector3D centre(0, 0, -2.0f / moleculeScale);
    QVector3D position = centre;
    QVector3D direction(1, 0, 0);
    for (int point = 0; point < controlPoints; ++point) {
        direction = (direction + QVector3D(wobble(random), wobble(random), wobble(random))).normalized();
        if ((position + direction * 6.0f - centre).length() > 1000.0f)
            direction = (centre - position).normalized();
        position += direction * 6.0f;
        const QVector3D side = QVector3D::crossProduct(direction, QVector3D(0, 1, 0));
        const QVector3D normal = side.length() > 1e-3f ? side.normalized() : QVector3D(1, 0, 0);
        renderer.curveControlPoints.emplace_back(position, 1.0f);
        renderer.curveControlPointNormals.emplace_back(normal, 0.0f);
        renderer.curveControlPointInfos.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
        renderer.fiberInstanceControlPoints[0].push_back(point);
        renderer.fiberInstanceControlPointPositions[0].push_back(position);
    }
    renderer.fiberInstanceTypes = {0};
    renderer.fiberInstanceInfos = {QVector4D()};
}

void BM_LipidFrame(benchmark::State& state)
{
    std::unique_ptr<Tavrin> core = makeCore();
    QOpenGLFunctions_4_3_Core functions;
    functions.initializeOpenGLFunctions();
    auto* renderer = new LipidRenderer(core.get());
    renderer->setMolecularScaling(moleculeScale);
    renderer->setProjectionMatrix(projection());
    std::mt19937 random;
    fillMembrane(*renderer, int(state.range(0)), random);
    renderer->copyDataToGPU();
    for (auto _ : state) {
        clearMolecules(*core, functions);
        renderer->computeLipidSphereBatches(0);
        renderer->renderLipids(QStringLiteral("molecules"));
        functions.glFinish();
    }
    state.counters["atoms"] = double(renderer->lipidAtomPositions.size());
}

void BM_RnaFrame(benchmark::State& state)
{
    std::unique_ptr<Tavrin> core = makeCore();
    QOpenGLFunctions_4_3_Core functions;
    functions.initializeOpenGLFunctions();
    auto* renderer = new FiberRenderer(core.get());
    renderer->setMolecularScaling(moleculeScale);
    renderer->setProjectionMatrix(projection());
    std::mt19937 random;
    fillRna(*renderer, int(state.range(0)), random);
    renderer->copyDataToGPU();
    for (auto _ : state) {
        clearMolecules(*core, functions);
        renderer->renderCurveIngredients(QStringLiteral("molecules"));
        functions.glFinish();
    }
    state.counters["spheres"] = double(state.range(0) - 3) * 10 * 20;
}

BENCHMARK(BM_LipidFrame)
    ->ArgName("lipids")
    ->Arg(200000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RnaFrame)
    ->ArgName("controlPoints")
    ->Arg(10000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QGuiApplication>(argc, argv, messageFilter, [](BenchmarkGLContext& context) {
        benchmarkContext = context.context();
        benchmarkSurface = context.surface();
    });
}
