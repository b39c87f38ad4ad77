// Frame time of the protein renderer's culling and drawing passes at 1280 x 720, for 10k, 100k
// and 1M instances of two synthetic types (1000 and 5000 atoms, three proxy levels), with level
// of detail by distance and with every instance drawn in full atoms.
// Run under an X server (xvfb-run -a ./bench/ProteinRendererBenchmark).

#include "core/Tavrin.h"
#include "plugins/views/ProteinRenderer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_4_3_Core>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int frameWidth = 1280;
constexpr int frameHeight = 720;
constexpr float fieldOfView = 60.0f;
constexpr float nearestInstance = 0.3f;
constexpr float farthestInstance = 25.0f;

QOpenGLContext* benchmarkContext = nullptr;
QOffscreenSurface* benchmarkSurface = nullptr;
// Set while the renderer registers the programs of passes this benchmark does not run.
bool quietMessages = false;

void messageFilter(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (quietMessages && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    fprintf(stderr, "%s\n", qPrintable(message));
}

// Atoms spread through a ball of the given radius (Angstrom), radius 1.5 each.
std::vector<QVector4D> ballOfSpheres(int count, float ballRadius, float sphereRadius, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<QVector4D> spheres;
    while (int(spheres.size()) < count) {
        const QVector3D point(unit(random), unit(random), unit(random));
        if (point.lengthSquared() <= 1.0f)
            spheres.emplace_back(point * ballRadius, sphereRadius);
    }
    return spheres;
}

class ProteinScene
{
public:
    ProteinScene(int instances)
    {
        benchmarkContext->makeCurrent(benchmarkSurface);
        core = std::make_unique<Tavrin>(benchmarkContext);
        core->initializeGL();
        core->setShaderPath(":/shaders");
        core->resizeGL(frameWidth, frameHeight);
        core->addShader("computespherebatches", "rendering/quenzel/proteins/computespherebatches.compute");
        core->addShader("renderproteins", "rendering/quenzel/proteins/renderproteins.vs",
                        "rendering/quenzel/proteins/renderproteins.tcs",
                        "rendering/quenzel/proteins/renderproteins.tes",
                        "rendering/quenzel/proteins/renderproteins.gs",
                        "rendering/quenzel/proteins/renderproteins.fs");
        core->addFbo("molecules");
        for (int attachment = 1; attachment < 7; ++attachment)
            core->addColorAttachment("molecules", GL_RGBA32F);
        quietMessages = true;
        renderer = new ProteinRenderer(core.get());
        quietMessages = false;

        functions.initializeOpenGLFunctions();
        functions.glGenBuffers(1, &scalesBuffer);
        core->copyArrayToBuffer(std::vector<float>{1.0f}, scalesBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
        renderer->setInstanceScalesGPUBuffer(scalesBuffer);
        renderer->setMolecularScaling(0.001f);

        std::mt19937 random;
        addType(1000, 20.0f, random);
        addType(5000, 35.0f, random);
        renderer->setNumLodLevels(3);
        addInstancesInTheFrustum(instances, random);
        renderer->copyDataToGPU();

        QMatrix4x4 projection;
        projection.perspective(fieldOfView, float(frameWidth) / frameHeight, 0.01f, 100.0f);
        renderer->setProjectionMatrix(projection);
        renderer->setModelViewMatrix(QMatrix4x4());
        renderer->setMainCamModelViewMatrix(QMatrix4x4());
    }

    ~ProteinScene()
    {
        functions.glDeleteBuffers(1, &scalesBuffer);
    }

    // One frame: culling, drawing, and waiting for the GPU to finish.
    void drawFrame()
    {
        renderer->computeSphereBatches(0);
        renderer->renderProteins("molecules", false);
        functions.glFinish();
    }

    ProteinRenderer* renderer = nullptr;

private:
    void addType(int atoms, float ballRadius, std::mt19937& random)
    {
        const int type = int(renderer->proteinAtomCount.size());
        renderer->loadedProteinIngredients.push_back(QStringLiteral("synthetic %1").arg(atoms));
        renderer->proteinAtomStart.push_back(int(renderer->proteinAtomPositions.size()));
        renderer->proteinAtomCount.push_back(atoms);
        for (const QVector4D& atom : ballOfSpheres(atoms, ballRadius, 1.5f, random)) {
            renderer->proteinAtomPositions.push_back(atom);
            renderer->proteinAtomInfos.push_back(QVector4D(0, 0, 0, 0));
        }
        // Proxy levels of a quarter, a twentieth and a hundredth of the atoms, growing radii.
        const int divisors[] = {4, 20, 100};
        const float proxyRadii[] = {3.0f, 6.0f, 10.0f};
        for (int level = 0; level < 3; ++level) {
            const std::vector<QVector4D> proxies = ballOfSpheres(atoms / divisors[level], ballRadius, proxyRadii[level],
                                                                 random);
            renderer->proteinClusterStart.push_back(int(renderer->proteinClusterPositions.size()));
            renderer->proteinClusterCount.push_back(int(proxies.size()));
            renderer->proteinClusterPositions.insert(renderer->proteinClusterPositions.end(), proxies.begin(),
                                                     proxies.end());
        }
        renderer->proteinBoundingSpheresRadii.push_back(ballRadius + 1.5f);
        renderer->proteinTypesColors.push_back(QVector4D(1, 1, 1, 1));
        renderer->proteinIngredientInfos.push_back(QVector4D(float(type), 1, 0, 0));
    }

    // Uniform through the volume of the view frustum between the nearest and farthest distance.
    void addInstancesInTheFrustum(int instances, std::mt19937& random)
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float tanHalfHeight = std::tan(fieldOfView * 0.5f * float(M_PI) / 180.0f);
        const float tanHalfWidth = tanHalfHeight * frameWidth / frameHeight;
        const float nearCubed = std::pow(nearestInstance, 3.0f);
        const float farCubed = std::pow(farthestInstance, 3.0f);
        for (int i = 0; i < instances; ++i) {
            const float depth = std::cbrt(nearCubed + unit(random) * (farCubed - nearCubed));
            const float x = (unit(random) * 2 - 1) * tanHalfWidth * depth;
            const float y = (unit(random) * 2 - 1) * tanHalfHeight * depth;
            const QQuaternion rotation = QQuaternion::fromAxisAndAngle(0, 1, 0, unit(random) * 360.0f);
            renderer->addProteinInstance(QVector4D(x, y, -depth, 1), rotation, QVector4D(float(i % 2), 0, 0, 0));
        }
    }

    std::unique_ptr<Tavrin> core;
    QOpenGLFunctions_4_3_Core functions;
    GLuint scalesBuffer = 0;
};

// Arguments: instance count, level of detail on (1) or every instance in full atoms (0).
void BM_ProteinFrame(benchmark::State& state)
{
    ProteinScene scene(int(state.range(0)));
    if (state.range(1) == 0) {
        scene.renderer->disableLod();
        scene.renderer->setManualLODLevel(0);
    }
    for (auto _ : state)
        scene.drawFrame();
    state.counters["batches"] = double(scene.renderer->getDrawingBatchesNum());
}

// Frames in full atoms take seconds to minutes on a software renderer: one frame each.
BENCHMARK(BM_ProteinFrame)
    ->ArgNames({"instances", "lod"})
    ->Args({10000, 1})->Args({100000, 1})->Args({1000000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProteinFrame)
    ->ArgNames({"instances", "lod"})
    ->Args({10000, 0})->Args({100000, 0})->Args({1000000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    qInstallMessageHandler(messageFilter);
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    benchmarkContext = &context;
    benchmarkSurface = &surface;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
