// Frame time of the protein renderer at 1280 x 720, for 10k, 100k and 1M instances of two
// synthetic types (1000 and 5000 atoms, three proxy levels), with level of detail by distance
// and with every instance drawn in full atoms: the default path (culling and drawing passes)
// side by side with the multi-draw path (three compute passes and one multi-draw call), the
// multi-draw path's colour pass, and the occlusion pre-pass on a dense scene of 100k instances
// with the frames it saves.
// Instances are stored in Angstrom with the model scale equal to the molecular scaling, so that
// both paths place them alike. Atoms are drawn with radius 1.5 by the default path and 2 by
// the multi-draw path, which also gives proxy spheres the level radius instead of their own.
// Run under an X server (xvfb-run -a ./bench/ProteinRendererBenchmark).

#include "core/Tavrin.h"
#include "plugins/views/ProteinRenderer.h"
#include "support/BenchmarkMain.h"
#include "support/RandomSpheres.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_4_3_Core>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int frameWidth = 1280;
constexpr int frameHeight = 720;
constexpr float fieldOfView = 60.0f;
constexpr float nearestInstance = 0.3f;
constexpr float farthestInstance = 25.0f;
// Instances packed between 0.3 and 5 scene units: most of them hide behind nearer ones.
constexpr float farthestDenseInstance = 5.0f;
constexpr float molecularScaling = 0.001f;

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

class ProteinScene
{
public:
    ProteinScene(int instances, float farthest = farthestInstance)
    {
        benchmarkContext->makeCurrent(benchmarkSurface);
        core = std::make_unique<Tavrin>(benchmarkContext);
        core->initializeGL();
        core->setShaderPath(":/shaders");
        core->resizeGL(frameWidth, frameHeight);
        core->addShader("computespherebatches", "rendering/quenzel/proteins/computespherebatches.compute");
        core->addShader("renderproteins", "rendering/quenzel/proteins/renderproteins.vs",
                        "rendering/quenzel/proteins/renderproteins.fs");
        core->addFbo("molecules");
        for (int attachment = 1; attachment < 7; ++attachment)
            core->addColorAttachment("molecules", GL_RGBA32F);
        core->addFbo("colours");
        quietMessages = true;
        renderer = new ProteinRenderer(core.get());
        quietMessages = false;

        functions.initializeOpenGLFunctions();
        functions.glGenBuffers(1, &scalesBuffer);
        core->copyArrayToBuffer(std::vector<float>{molecularScaling}, scalesBuffer, GL_SHADER_STORAGE_BUFFER,
                                GL_STATIC_READ);
        renderer->setInstanceScalesGPUBuffer(scalesBuffer);
        renderer->setMolecularScaling(molecularScaling);

        std::mt19937 random;
        addType(1000, 20.0f, random);
        addType(5000, 35.0f, random);
        renderer->setNumLodLevels(3);
        addInstancesInTheFrustum(instances, farthest, random);
        renderer->copyDataToGPU();
        createMultiDrawTarget();

        QMatrix4x4 projection;
        projection.perspective(fieldOfView, float(frameWidth) / frameHeight, 0.01f, 100.0f);
        renderer->setProjectionMatrix(projection);
        renderer->setModelViewMatrix(QMatrix4x4());
        renderer->setMainCamModelViewMatrix(QMatrix4x4());
        renderer->setNearPlane(0.01f);
        renderer->setFarPlane(100.0f);
    }

    ~ProteinScene()
    {
        functions.glDeleteBuffers(1, &scalesBuffer);
        functions.glDeleteFramebuffers(1, &multiDrawFramebuffer);
        functions.glDeleteTextures(multiDrawAttachments, multiDrawTextures);
        functions.glDeleteTextures(1, &multiDrawDepth);
    }

    // One frame: culling, drawing, and waiting for the GPU to finish.
    void drawFrame()
    {
        renderer->computeSphereBatches(0);
        renderer->renderProteins("molecules", false);
        functions.glFinish();
    }

    // One frame of the multi-draw path: three compute passes, one multi-draw call, waiting.
    void drawFrameMultiDraw()
    {
        renderer->renderProteinsNew(multiDrawFramebuffer);
        functions.glFinish();
    }

    void colourPass()
    {
        renderer->renderColors("colours", QVector3D(1, 1, 1), multiDrawTextures[4], multiDrawTextures[3],
                               multiDrawDepth, multiDrawTextures[0]);
        functions.glFinish();
    }

    void occlusionPass()
    {
        renderer->renderProteinsOcclCull_Invisible("molecules");
        functions.glFinish();
    }

    // Share of the instances that the last occlusion pass saw.
    double visibleShare()
    {
        std::vector<int> flags(renderer->proteinInstancePositions.size());
        GLint buffer = 0;
        functions.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 3, &buffer);
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, GLuint(buffer));
        functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(flags.size() * sizeof(int)), flags.data());
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return double(std::count(flags.begin(), flags.end(), 1)) / double(std::max<size_t>(flags.size(), 1));
    }

    ProteinRenderer* renderer = nullptr;

private:
    static constexpr int multiDrawAttachments = 6;

    // The molecule renderer's kind of target: float attachments 0 to 2, integer ids in 3 to 5.
    void createMultiDrawTarget()
    {
        functions.glGenFramebuffers(1, &multiDrawFramebuffer);
        functions.glBindFramebuffer(GL_FRAMEBUFFER, multiDrawFramebuffer);
        functions.glGenTextures(multiDrawAttachments, multiDrawTextures);
        for (int index = 0; index < multiDrawAttachments; ++index) {
            functions.glBindTexture(GL_TEXTURE_2D, multiDrawTextures[index]);
            functions.glTexStorage2D(GL_TEXTURE_2D, 1, index < 3 ? GL_RGBA32F : GL_RGBA32I, frameWidth, frameHeight);
            functions.glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + index), GL_TEXTURE_2D,
                                             multiDrawTextures[index], 0);
        }
        functions.glGenTextures(1, &multiDrawDepth);
        functions.glBindTexture(GL_TEXTURE_2D, multiDrawDepth);
        functions.glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32F, frameWidth, frameHeight);
        functions.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        functions.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        functions.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, multiDrawDepth, 0);
        if (functions.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            fprintf(stderr, "multi-draw target incomplete\n");
        functions.glBindTexture(GL_TEXTURE_2D, 0);
        functions.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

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
    void addInstancesInTheFrustum(int instances, float farthest, std::mt19937& random)
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float tanHalfHeight = std::tan(fieldOfView * 0.5f * float(M_PI) / 180.0f);
        const float tanHalfWidth = tanHalfHeight * frameWidth / frameHeight;
        const float nearCubed = std::pow(nearestInstance, 3.0f);
        const float farCubed = std::pow(farthest, 3.0f);
        for (int i = 0; i < instances; ++i) {
            const float depth = std::cbrt(nearCubed + unit(random) * (farCubed - nearCubed));
            const float x = (unit(random) * 2 - 1) * tanHalfWidth * depth;
            const float y = (unit(random) * 2 - 1) * tanHalfHeight * depth;
            const QQuaternion rotation = QQuaternion::fromAxisAndAngle(0, 1, 0, unit(random) * 360.0f);
            renderer->addProteinInstance(QVector4D(QVector3D(x, y, -depth) / molecularScaling, 1), rotation,
                                         QVector4D(float(i % 2), 0, 0, 0));
        }
    }

    std::unique_ptr<Tavrin> core;
    QOpenGLFunctions_4_3_Core functions;
    GLuint scalesBuffer = 0;
    GLuint multiDrawFramebuffer = 0;
    GLuint multiDrawTextures[multiDrawAttachments] = {};
    GLuint multiDrawDepth = 0;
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

// The same scenes and arguments through the multi-draw path.
void BM_ProteinFrameMultiDraw(benchmark::State& state)
{
    ProteinScene scene(int(state.range(0)));
    if (state.range(1) == 0) {
        scene.renderer->disableLod();
        scene.renderer->setManualLODLevel(0);
    }
    for (auto _ : state)
        scene.drawFrameMultiDraw();
}

BENCHMARK(BM_ProteinFrameMultiDraw)
    ->ArgNames({"instances", "lod"})
    ->Args({10000, 1})->Args({100000, 1})->Args({1000000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ProteinFrameMultiDraw)
    ->ArgNames({"instances", "lod"})
    ->Args({10000, 0})->Args({100000, 0})->Args({1000000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The colour pass over the ids of one multi-draw frame of 100k instances.
void BM_ProteinColourPass(benchmark::State& state)
{
    ProteinScene scene(100000);
    scene.drawFrameMultiDraw();
    for (auto _ : state)
        scene.colourPass();
}

BENCHMARK(BM_ProteinColourPass)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The occlusion pre-pass alone on a dense scene of 100k instances, against the depth of the
// frame before; counters give the share of instances it saw and the batches of a culling pass
// without and with its flags.
void BM_ProteinOcclusionPrePass(benchmark::State& state)
{
    ProteinScene scene(100000, farthestDenseInstance);
    scene.drawFrame();
    const double allBatches = scene.renderer->getDrawingBatchesNum();
    for (auto _ : state)
        scene.occlusionPass();
    state.counters["visibleShare"] = scene.visibleShare();
    scene.renderer->occlusionCulling = true;
    scene.renderer->computeSphereBatches(0);
    state.counters["batches"] = allBatches;
    state.counters["batchesCulled"] = double(scene.renderer->getDrawingBatchesNum());
}

BENCHMARK(BM_ProteinOcclusionPrePass)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole frames of the dense scene with the default path: without occlusion culling (0), and
// with the pre-pass against the frame before and culling by its flags (1).
void BM_ProteinDenseFrame(benchmark::State& state)
{
    ProteinScene scene(100000, farthestDenseInstance);
    const bool occlusion = state.range(0) != 0;
    scene.drawFrame();
    scene.renderer->occlusionCulling = occlusion;
    for (auto _ : state) {
        if (occlusion)
            scene.occlusionPass();
        scene.drawFrame();
    }
    state.counters["batches"] = double(scene.renderer->getDrawingBatchesNum());
}

BENCHMARK(BM_ProteinDenseFrame)
    ->ArgName("occlusion")
    ->Arg(0)->Arg(1)
    ->Iterations(3)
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
