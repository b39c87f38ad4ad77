// Milliseconds per frame of the volume views (ray casting, simple slicing, multichannel slicing)
// on a 128^3 volume and of the chromosome territory renderer on 46 chromosomes of 400 loci, at
// 1280 x 720. Run under a display (xvfb-run -a).
#include "core/Tavrin.h"
#include "plugins/views/ChromosomeRenderer.h"
#include "plugins/views/RaycastingView.h"
#include "plugins/views/SimpleSliceVolumeView.h"
#include "plugins/views/SliceVolumeView.h"
#include "support/BenchmarkMain.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLFunctions_4_3_Core>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#ifndef GL_ALPHA32F_ARB
// Defined only when the GL headers lack it, so the 3D texture upload below still compiles.
#define GL_ALPHA32F_ARB 0x8816
#endif

namespace {

const int width = 1280;
const int height = 720;
// Voxels per side: 128^3 = 2,097,152 floats, or 8 MiB, are uploaded once per Scene.
const int grid = 128;

struct Scene
{
    // Needs an OpenGL context current on the calling thread. The GL setup runs before blobVolume
    // because that function makes GL calls through core.
    Scene()
        : core(QOpenGLContext::currentContext())
    {
        core.initializeGL();
        core.setShaderPath(":/shaders");
        core.resizeGL(width, height);
        core.gl43()->glViewport(0, 0, width, height);
        // The camera sits 3.5 units back, inside the 0.5 to 10 depth range of the projection, and
        // is tilted 30 degrees about the (1, 1, 0) axis.
        modelView.translate(0, 0, -3.5f);
        modelView.rotate(30.0f, 1, 1, 0);
        projection.perspective(45.0f, float(width) / float(height), 0.5f, 10.0f);
        volume = blobVolume();
    }

    // The texture is deleted in the body, while core, a member, still exists.
    ~Scene() { core.gl43()->glDeleteTextures(1, &volume); }

    // Two overlapping soft spheres of density.
    unsigned int blobVolume()
    {
        // The index is x fastest, then y, then z, the order glTexImage3D expects. For example,
        // voxel (x 1, y 2, z 3) lands at (3 * 128 + 2) * 128 + 1 = 49409.
        std::vector<float> densities(size_t(grid) * grid * grid);
        for (int z = 0; z < grid; ++z)
            for (int y = 0; y < grid; ++y)
                for (int x = 0; x < grid; ++x) {
                    // Falls off linearly from 1 at the centre to 0 at radius r. For the first
                    // blob, a voxel 20 voxels from (50, 60, 64) gets 1 - 20 / 40 = 0.5.
                    auto blob = [&](float cx, float cy, float cz, float r) {
                        const float dx = x - cx, dy = y - cy, dz = z - cz;
                        return std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy + dz * dz) / r);
                    };
                    // The centres are about 31.9 voxels apart, less than 40 + 30, so the blobs
                    // overlap. Their sum is capped at 1 there.
                    densities[(size_t(z) * grid + y) * grid + x] =
                        std::min(1.0f, blob(50, 60, 64, 40) + blob(80, 70, 60, 30));
                }
        QOpenGLFunctions_4_3_Core* functions = core.gl43();
        unsigned int texture = 0;
        functions->glGenTextures(1, &texture);
        functions->glBindTexture(GL_TEXTURE_3D, texture);
        // With GL_LINEAR as the minifying filter, no mipmap levels are needed, so level 0 alone
        // makes the texture complete.
        functions->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        functions->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        functions->glTexImage3D(GL_TEXTURE_3D, 0, GL_ALPHA32F_ARB, grid, grid, grid, 0, GL_ALPHA, GL_FLOAT,
                                densities.data());
        // Unbound, so later 3D texture calls do not act on this volume by accident.
        functions->glBindTexture(GL_TEXTURE_3D, 0);
        return texture;
    }

    // Gives every view the same target FBO, camera and projection, so the views differ only in how
    // they render.
    template <typename View>
    void place(View& view, const char* fbo)
    {
        view.setFboKey(fbo);
        view.setModelViewMatrix(modelView);
        view.setProjectionMatrix(projection);
    }

    Tavrin core;
    QMatrix4x4 modelView;
    QMatrix4x4 projection;
    unsigned int volume = 0;
};

// Blocks until the GPU is done, so wall time includes the rendering of the frame.
void finish(Tavrin& core)
{
    core.gl43()->glFinish();
}

// The program and FBO are registered on core before the view is constructed. All setup stays
// outside the timed loop.
void rayCasting(benchmark::State& state)
{
    Scene scene;
    scene.core.addShader("raycasting", "rendering/volumes/raycasting.vs", "rendering/volumes/raycasting.fs");
    scene.core.addFbo("volume");
    RaycastingView view(&scene.core);
    scene.place(view, "volume");
    view.setZClipping(0.0f);
    view.setVolume(scene.volume);
    for (auto _ : state) {
        view.render();
        finish(scene.core);
    }
}

void simpleSlicing(benchmark::State& state)
{
    Scene scene;
    scene.core.addShader("simple-slicing", "rendering/volumes/slicing.vs", "rendering/volumes/simple-slicing.fs");
    scene.core.addFbo("volume");
    SimpleSliceVolumeView view(&scene.core);
    scene.place(view, "volume");
    view.setZClipping(0.0f);
    view.setVolume(scene.volume);
    for (auto _ : state) {
        view.render();
        finish(scene.core);
    }
}

// Six programs, and the slices FBO gains five RGBA16F attachments. The blur radius comes from the
// benchmark argument, 2 below.
void multichannelSlicing(benchmark::State& state)
{
    Scene scene;
    const char* slices = "rendering/volumes/slicing.vs";
    const char* fullscreen = "effects/fullscreenrect.vs";
    scene.core.addShader("slicing", slices, "rendering/volumes/slicing.fs");
    scene.core.addShader("slicing2", slices, "rendering/volumes/slicing2.fs");
    scene.core.addShader("compose", fullscreen, "rendering/volumes/compose.fs");
    scene.core.addShader("copy", fullscreen, "rendering/volumes/copy.fs");
    scene.core.addShader("gfx", fullscreen, "rendering/volumes/gfx.fs");
    scene.core.addShader("gfy", fullscreen, "rendering/volumes/gfy.fs");
    scene.core.addFbo("slices");
    for (int attachment = 1; attachment < 6; ++attachment)
        scene.core.addColorAttachment("slices", GL_RGBA16F);
    SliceVolumeView view(&scene.core);
    scene.place(view, "slices");
    view.setZClipping(0.0f);
    view.setVolume(scene.volume);
    view.setBlurRadius(int(state.range(0)));
    view.setMultichannelAttribs({scene.volume}, {scene.volume}, 0.5, {QVector4D(0.2f, 1.0f, 0.3f, 1.0f)});
    for (auto _ : state) {
        view.render();
        finish(scene.core);
    }
}

// Writes 46 chromosomes. Each centre is uniform in [-8, 8] on every axis, with 400 loci scattered
// around it (normal, standard deviation 1.5) and tagged with the chromosome number, 18,400 lines
// in all. The default-seeded engine makes the files the same on every run.
void writeTerritoryFiles(const QString& folder)
{
    std::mt19937 engine;
    std::normal_distribution<float> spread(0.0f, 1.5f);
    std::uniform_real_distribution<float> place(-8.0f, 8.0f);
    QFile centres(folder + "/chromosome_center_pos.txt"), loci(folder + "/loci_pos.txt"),
        colours(folder + "/territory-col.txt");
    centres.open(QIODevice::WriteOnly);
    loci.open(QIODevice::WriteOnly);
    colours.open(QIODevice::WriteOnly);
    // The streams are declared after the files, so they are destroyed first and flush their text
    // before the files close.
    QTextStream centreText(&centres), lociText(&loci), colourText(&colours);
    for (int chromosome = 1; chromosome <= 46; ++chromosome) {
        const float cx = place(engine), cy = place(engine), cz = place(engine);
        centreText << cx << ' ' << cy << ' ' << cz << '\n';
        // Each channel is a modulo step scaled into 0 to 1. For example, chromosome 7 gets (1 / 2,
        // 2 / 4, 0 / 6) = (0.5, 0.5, 0).
        colourText << (chromosome % 3) / 2.0 << ' ' << (chromosome % 5) / 4.0 << ' ' << (chromosome % 7) / 6.0 << '\n';
        for (int locus = 0; locus < 400; ++locus)
            lociText << cx + spread(engine) << ' ' << cy + spread(engine) << ' ' << cz + spread(engine) << ' '
                     << chromosome << '\n';
    }
}

// The territory files live in a temporary directory that exists for the whole function. The
// working directory points there only while loadTerritories runs, and it is restored before the
// timed loop.
void chromosomeTerritories(benchmark::State& state)
{
    Scene scene;
    QTemporaryDir directory;
    QDir(directory.path()).mkdir("data");
    writeTerritoryFiles(directory.path() + "/data");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(directory.path());
    const QString folder = "rendering/territories/renderterritories";
    // One program of five stages: vertex, tessellation control, tessellation evaluation, geometry
    // and fragment.
    scene.core.addShader("renderterritories", folder + ".vs", folder + ".tcs", folder + ".tes", folder + ".gs",
                         folder + ".fs");
    scene.core.addFbo("territories");
    for (int attachment = 1; attachment < 5; ++attachment)
        scene.core.addColorAttachment("territories", GL_RGBA32F);
    ChromosomeRenderer renderer(&scene.core);
    QMatrix4x4 modelView;
    // Its own camera, 40 units back, replaces the Scene's model-view. The Scene's projection is
    // kept.
    modelView.translate(0, 0, -40.0f);
    renderer.setFboKey("territories");
    renderer.setModelViewMatrix(modelView);
    renderer.setProjectionMatrix(scene.projection);
    renderer.setScreenSize(QVector2D(width, height));
    renderer.loadTerritories();
    QDir::setCurrent(previous);
    for (auto _ : state) {
        renderer.render();
        finish(scene.core);
    }
}

// Wall time per frame: the work is on the (software) GPU, not the calling thread.
BENCHMARK(rayCasting)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(simpleSlicing)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// The single argument is the blur radius passed to setBlurRadius.
BENCHMARK(multichannelSlicing)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(chromosomeTerritories)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QGuiApplication>(argc, argv, nullptr);
}
