// Frame time of the whole molecular frame (MoleculeRenderer::render) at 1280 x 720: protein
// drawing, the two ambient-occlusion terms with their blur, the shading composite, contours,
// the style pass and the final frame, for 0, 10k and 100k instances of one synthetic protein
// type (500 atoms, three proxy levels, level of detail by distance), with ambient occlusion on
// and off and with the transparency frame on and off.
// Run under an X server (xvfb-run -a ./bench/MoleculeRendererBenchmark).

#include "core/Tavrin.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "scene/Group.h"
#include "scene/MolecularModel.h"
#include "scene/SceneGraph.h"
#include "support/BenchmarkMain.h"
#include "support/RandomSpheres.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_4_3_Core>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

namespace {

// The frame size sets the renderer's size, the viewport, the projection's aspect ratio and the
// horizontal extent used to place instances.
constexpr int frameWidth = 1280;
constexpr int frameHeight = 720;
constexpr float fieldOfView = 60.0f;
// These are depths in scene units in front of the camera; placement divides them by
// molecularScaling, so instances are stored in Angstrom.
constexpr float nearestInstance = 0.3f;
constexpr float farthestInstance = 25.0f;
// The model's scale of 0.001 means 1,000 Angstrom make one scene unit.
constexpr float molecularScaling = 0.001f;

QOpenGLContext* benchmarkContext = nullptr;
QOffscreenSurface* benchmarkSurface = nullptr;
// This is true only while the effects, renderer and scene graph are constructed, so their
// non-critical messages are dropped.
bool quietMessages = false;

void messageFilter(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (quietMessages && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    fprintf(stderr, "%s\n", qPrintable(message));
}

class MolecularScene
{
public:
    // The context is made current first because every GL call that follows depends on it.
    explicit MolecularScene(int instances)
    {
        benchmarkContext->makeCurrent(benchmarkSurface);
        core = std::make_unique<Tavrin>(benchmarkContext);
        core->initializeGL();
        core->setShaderPath(":/shaders");
        core->resizeGL(frameWidth, frameHeight);
        registerScenePrograms();
        // Both framebuffers get colour attachments 1 through 6, six in all, each RGBA32F.
        for (const char* name : {"molecules", "molecules-alpha"}) {
            core->addFbo(name);
            for (int attachment = 1; attachment < 7; ++attachment)
                core->addColorAttachment(name, GL_RGBA32F);
        }
        quietMessages = true;
        effects = std::make_unique<ScreenSpaceEffects>(core.get());
        renderer = std::make_unique<MoleculeRenderer>(core.get());
        graph = std::make_unique<SceneGraph>(core.get());
        quietMessages = false;

        renderer->setEffects(effects.get());
        renderer->setFboKey("molecules");
        renderer->setSceneGraph(graph.get());
        renderer->resizeGL(frameWidth, frameHeight);
        // One model whose scale turns the Angstrom positions into scene units.
        model = std::make_unique<MolecularModel>("model", QVector3D(), QQuaternion(),
                                                 QVector3D(molecularScaling, molecularScaling, molecularScaling));
        // The model joins the graph, and its instance is registered with the identity matrix
        // before loading is marked finished.
        graph->insert(model.get(), graph->getRoot());
        renderer->addModelInstance(int(model->getGlobalID()), QMatrix4x4());
        renderer->finishedLoading();

        // A default-seeded engine makes the type and the instance placements the same on every
        // run, so rows compare.
        std::mt19937 random;
        ProteinRenderer* proteins = renderer->getProteinRenderer();
        addType(proteins, 500, 20.0f, random);
        // Three levels of detail match the three proxy levels that addType appends for the type.
        renderer->setNumLodLevels(3);
        renderer->setMolecularScaling(molecularScaling);
        addInstancesInTheFrustum(proteins, instances, random);
        // The upload happens once, after the type and all instances exist.
        proteins->copyDataToGPU();

        QMatrix4x4 projection;
        projection.perspective(fieldOfView, float(frameWidth) / frameHeight, 0.01f, 100.0f);
        // An identity camera sits at the origin looking down negative z, which is why instances
        // are placed at -depth.
        QMatrix4x4 camera;
        renderer->setProjectionMatrix(projection);
        renderer->setModelViewMatrix(camera);
        renderer->setMainCamModelViewMatrix(camera);
        renderer->setNearPlane(0.01f);
        renderer->setFarPlane(100.0f);
        renderer->setSSAOparameters(0.05f, 0.1f, 1.0f, 1.0f, 0.3f, 0.1f, 1.0f, 2.0f);
        renderer->setBackgroundColor(QVector4D(1, 1, 1, 1));
        functions.initializeOpenGLFunctions();
        functions.glViewport(0, 0, frameWidth, frameHeight);
    }

    // The renderer was given pointers to the effects and the graph, so it goes first; core is
    // declared first and is destroyed last.
    ~MolecularScene()
    {
        renderer.reset();
        effects.reset();
        model.reset();
        graph.reset();
    }

    void setPasses(bool ssao, bool transparency)
    {
        // Both flags arrive in one "set" command addressed to "moleculerenderer".
        renderer->processCommand(Command(nullptr, "set", "moleculerenderer",
                                         QMap<QString, QVariant>{{"enableSSAO", ssao},
                                                                 {"enableTransparency", transparency}}));
    }

    void renderFrame()
    {
        renderer->render();
        // glFinish waits for the GPU, so each timed frame covers the drawing itself and not only
        // the submission of commands.
        functions.glFinish();
    }

private:
    // The fullscreen passes share the fullscreen-rectangle vertex shader, and the occlusion,
    // contour and composite passes use the ssao vertex shader.
    void registerScenePrograms()
    {
        const char* fullscreen = "effects/fullscreenrect.vs";
        core->addShader("blit", fullscreen, "effects/blit.fs");
        core->addShader("ssao2", "effects/ssao.vs", "effects/ssao.fs");
        core->addShader("protein-contours", "effects/ssao.vs", "effects/contour.fs");
        core->addShader("ssao-composite-two-passes", "effects/ssao.vs", "effects/ssao-composite-two-passes.fs");
        core->addShader("gaussx-edge-preserve", fullscreen, "gaussx-edge-preserving.fs");
        core->addShader("gaussy-edge-preserve", fullscreen, "gaussy-edge-preserving.fs");
        core->addShader("transfer-alpha", fullscreen, "transfer-alpha.fs");
        core->addShader("computespherebatches", "rendering/quenzel/proteins/computespherebatches.compute");
        core->addShader("renderproteins", "rendering/quenzel/proteins/renderproteins.vs",
                        "rendering/quenzel/proteins/renderproteins.fs");
    }

    static void addType(ProteinRenderer* proteins, int atoms, float ballRadius, std::mt19937& random)
    {
        proteins->loadedProteinIngredients.push_back(QStringLiteral("synthetic %1").arg(atoms));
        // The type's atoms start at the current end of the shared position list, so each type's
        // range follows the previous one.
        proteins->proteinAtomStart.push_back(int(proteins->proteinAtomPositions.size()));
        proteins->proteinAtomCount.push_back(atoms);
        for (const QVector4D& atom : ballOfSpheres(atoms, ballRadius, 1.5f, random)) {
            proteins->proteinAtomPositions.push_back(atom);
            proteins->proteinAtomInfos.push_back(QVector4D(0, 1, 0, 0));
        }
        // For 500 atoms the levels hold 125 spheres of radius 3, 25 of radius 6 and 5 of radius
        // 10, each recorded as a start and count in level order.
        const int divisors[] = {4, 20, 100};
        const float proxyRadii[] = {3.0f, 6.0f, 10.0f};
        for (int level = 0; level < 3; ++level) {
            const std::vector<QVector4D> proxies =
                ballOfSpheres(atoms / divisors[level], ballRadius, proxyRadii[level], random);
            proteins->proteinClusterStart.push_back(int(proteins->proteinClusterPositions.size()));
            proteins->proteinClusterCount.push_back(int(proxies.size()));
            proteins->proteinClusterPositions.insert(proteins->proteinClusterPositions.end(), proxies.begin(),
                                                     proxies.end());
        }
        // The bounding radius is the ball radius plus the atom radius of 1.5, so 21.5 for this
        // type.
        proteins->proteinBoundingSpheresRadii.push_back(ballRadius + 1.5f);
        proteins->proteinTypesColors.push_back(QVector4D(0.8f, 0.4f, 0.2f, 1));
        proteins->proteinIngredientInfos.push_back(QVector4D(0, 1, 0, 0));
    }

    // Uniform through the volume of the view frustum between the nearest and farthest distance.
    static void addInstancesInTheFrustum(ProteinRenderer* proteins, int instances, std::mt19937& random)
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // tan(30°) ≈ 0.577, and the half-width is 0.577 × 1280 / 720 ≈ 1.026.
        const float tanHalfHeight = std::tan(fieldOfView * 0.5f * float(M_PI) / 180.0f);
        const float tanHalfWidth = tanHalfHeight * frameWidth / frameHeight;
        const float nearCubed = std::pow(nearestInstance, 3.0f);
        const float farCubed = std::pow(farthestInstance, 3.0f);
        for (int i = 0; i < instances; ++i) {
            // A frustum slice's area grows with depth squared, so the volume up to a depth grows
            // with its cube; drawing uniformly between near³ and far³ and taking the cube root
            // spreads instances evenly by volume. u = 0.5 gives cbrt(7812.5) ≈ 19.8.
            const float depth = std::cbrt(nearCubed + unit(random) * (farCubed - nearCubed));
            // Scaling by depth keeps x and y inside the frustum's cross-section at that depth.
            const float x = (unit(random) * 2 - 1) * tanHalfWidth * depth;
            const float y = (unit(random) * 2 - 1) * tanHalfHeight * depth;
            const QQuaternion rotation = QQuaternion::fromAxisAndAngle(0, 1, 0, unit(random) * 360.0f);
            // Dividing by molecularScaling stores the position in Angstrom, and the model's 0.001
            // scale brings it back to scene units.
            proteins->addProteinInstance(QVector4D(QVector3D(x, y, -depth) / molecularScaling, 1), rotation,
                                         QVector4D(0, 0, 0, 0));
        }
    }

    std::unique_ptr<Tavrin> core;
    std::unique_ptr<ScreenSpaceEffects> effects;
    std::unique_ptr<SceneGraph> graph;
    std::unique_ptr<MolecularModel> model;
    std::unique_ptr<MoleculeRenderer> renderer;
    QOpenGLFunctions_4_3_Core functions;
};

// Arguments: instance count, ambient occlusion on (1) or off (0), transparency frame (1) or
// default frame (0).
void BM_MolecularFrame(benchmark::State& state)
{
    // The scene is rebuilt for each argument combination, so the instance count is fixed before
    // the timed loop.
    MolecularScene scene(int(state.range(0)));
    scene.setPasses(state.range(1) != 0, state.range(2) != 0);
    // One frame is rendered before the loop, which keeps first-frame work out of the measured
    // iterations.
    scene.renderFrame();
    for (auto _ : state)
        scene.renderFrame();
}

// There are eight combinations: 0 or 10,000 instances times occlusion on and off times
// transparency on and off. Real time is used because the GPU work awaited by glFinish does not
// show in CPU time.
BENCHMARK(BM_MolecularFrame)
    ->ArgNames({"instances", "ssao", "transparency"})
    ->ArgsProduct({{0, 10000}, {0, 1}, {0, 1}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A hundred thousand instances take seconds per frame on a software renderer.
BENCHMARK(BM_MolecularFrame)
    ->ArgNames({"instances", "ssao", "transparency"})
    ->ArgsProduct({{100000}, {0, 1}, {0, 1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The callback stores the context and the offscreen surface that MolecularScene makes current.
    return runGLBenchmarks<QGuiApplication>(argc, argv, messageFilter, [](BenchmarkGLContext& context) {
        benchmarkContext = context.context();
        benchmarkSurface = context.surface();
    });
}
