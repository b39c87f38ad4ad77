// One whole frame of the modeling scene, as the host draws it: camera, molecule renderer passes,
// the modeling and selection layers, depth copies, combine, axes, scale bar, overlay and the
// canvas's compose, with ambient occlusion, contours and the modeling layer on (the defaults).
//
// Scenes: the sample model (the icosahedral shell of data/modeling/models/shell.model.json) and
// the same model grown by its rules to about 10,000 and 100,000 instances (the shell's radius
// grows with the square root of the count, so the density stays; collision tests are off in the
// grown rules, so that setting them up takes seconds, not minutes; the camera backs off at most
// to distance 8, inside the far plane). Sizes 1280 x 720 and 1920 x 1080.
//
// Every round draws, interleaved, a reference pass and one frame. The reference is a full-screen
// pass of 64 texture taps (an 8 x 8 block of an RGBA32F texture) at the same size; every figure
// is reported as a multiple of it, which stays meaningful on a loaded machine where absolute
// times do not. Reported per benchmark (medians over the rounds):
//   - counters "frame_x_ref" (wall time of the frame, GPU finished) and "gpu_x_ref" (sum of the
//     timed passes), "ref_ms" (the reference's wall time) and "instances";
//   - a table on standard output: each pass's GPU time as a multiple of the reference and its
//     share of the frame's timed passes.
// The grown scenes run one round after the warm-up frame: at full detail one of their frames
// takes minutes on a software renderer.
// Run under an X server (xvfb-run -a -s "-screen 0 1920x1080x24" ./bench/KestrowFrameBenchmark).
#include "commands/Command.h"
#include "core/PassTimer.h"
#include "core/SmoothCamera.h"
#include "core/Tavrin.h"
#include "library/ElementsLibrary.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "scene/Kestrow.h"
#include "support/BenchmarkMain.h"
#include "support/Median.h"
#include "support/SampleData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

BenchmarkGLContext* gl = nullptr;

// Camera distance of the grown scenes at most: half the far plane's greatest distance.
constexpr float maxCameraDistance = 8.0f;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The sample model with every rule's count multiplied by `growth` and the shell's radius by its
// square root; collision tests off. Written next to the sample model under `name`.
bool writeGrownModel(const QString& modelsDir, const QString& name, double growth)
{
    QFile sample(modelsDir + "/shell.model.json");
    if (!sample.open(QIODevice::ReadOnly))
        return false;
    QJsonObject model = QJsonDocument::fromJson(sample.readAll()).object();
    QJsonArray rules = model["Rules"].toArray();
    for (int index = 0; index < rules.size(); ++index) {
        QJsonObject rule = rules[index].toObject();
        rule["MaxCount"] = int(std::lround(rule["MaxCount"].toDouble() * growth));
        rule["CollisionDetection"] = false;
        rules[index] = rule;
    }
    model["Rules"] = rules;
    model["Name"] = name + ".json";
    QJsonObject skeleton = model["Skeleton"].toObject();
    QJsonObject params = skeleton["Params"].toObject();
    params["X"] = params["X"].toDouble() * std::sqrt(growth);
    skeleton["Params"] = params;
    model["Skeleton"] = skeleton;
    QFile grown(modelsDir + "/" + name + ".json");
    return grown.open(QIODevice::WriteOnly) && grown.write(QJsonDocument(model).toJson()) > 0;
}

// Full-screen pass of 64 taps of an RGBA32F texture, the unit of every figure.
class ReferencePass
{
public:
    ReferencePass(Tavrin* core, int width, int height)
        : core(core)
        , source(width, height, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D, GL_RGBA32F)
        , target(width, height, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D, GL_RGBA32F)
    {
        program.addShaderFromSourceCode(QOpenGLShader::Vertex, R"(#version 430
in vec3 position;
out vec2 texCoords;
void main()
{
    texCoords = position.xy * 0.5 + 0.5;
    gl_Position = vec4(position, 1.0);
})");
        program.addShaderFromSourceCode(QOpenGLShader::Fragment, R"(#version 430
in vec2 texCoords;
uniform sampler2D source;
uniform vec2 texel;
layout(location = 0) out vec4 colour;
void main()
{
    vec4 sum = vec4(0.0);
    for (int y = -4; y < 4; ++y)
        for (int x = -4; x < 4; ++x)
            sum += texture(source, texCoords + vec2(x, y) * texel);
    colour = sum / 64.0;
})");
        linked = program.link();
        if (!linked)
            std::fprintf(stderr, "reference pass: %s\n", qPrintable(program.log()));
        // Content that varies per pixel, so no tap can be folded away.
        source.bind();
        core->gl43()->glClearColor(0.3f, 0.6f, 0.9f, 1.0f);
        core->gl43()->glClear(GL_COLOR_BUFFER_BIT);
        source.release();
    }

    bool isLinked() const { return linked; }

    void draw()
    {
        QOpenGLFunctions_4_3_Core* f = core->gl43();
        target.bind();
        f->glViewport(0, 0, target.width(), target.height());
        f->glDisable(GL_DEPTH_TEST);
        f->glDisable(GL_BLEND);
        program.bind();
        core->bindTexture(GL_TEXTURE_2D, source.texture(), 0);
        program.setUniformValue("source", 0);
        program.setUniformValue("texel", QVector2D(1.0f / float(target.width()), 1.0f / float(target.height())));
        const int location = program.attributeLocation("position");
        const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        program.enableAttributeArray(location);
        program.setAttributeArray(location, quad, 3);
        f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        program.disableAttributeArray(location);
        program.release();
        target.release();
    }

private:
    Tavrin* core;
    QOpenGLFramebufferObject source;
    QOpenGLFramebufferObject target;
    QOpenGLShaderProgram program;
    bool linked = false;
};

// The host's part of a frame: the scene's picture composed into "_", then "_" drawn to a window
// stand-in, each with the pass-through program.
void composeLikeTheCanvas(Tavrin* core, QOpenGLFramebufferObject* window)
{
    PassTimer::Scope timed(core->renderCosts().passTimer(), QStringLiteral("canvas compose"));
    QOpenGLFramebufferObject* composed = core->fbo("_");
    composed->bind();
    core->glClearColor(1, 1, 1, 1);
    core->glClear(GL_COLOR_BUFFER_BIT);
    core->bindTexture(GL_TEXTURE_2D, core->fbo("kestrow")->texture(), 0);
    core->drawFullscreenRectPassthrough();
    composed->release();
    window->bind();
    core->glClear(GL_COLOR_BUFFER_BIT);
    core->bindTexture(GL_TEXTURE_2D, composed->texture(), 0);
    core->drawFullscreenRectPassthrough();
    window->release();
}

struct SceneSize
{
    const char* model;
    double growth;
};

const SceneSize sceneSizes[] = {{"shell.model", 1.0}, {"grown-10k.model", 25.0}, {"grown-100k.model", 250.0}};

void printBreakdown(const std::string& title, const std::map<QString, std::vector<double>>& passes,
                    const std::vector<QString>& order, double referenceGpu, double frameRatio)
{
    double total = 0.0;
    for (const QString& pass : order)
        total += median(passes.at(pass));
    std::printf("\n%s: frame %.2f x ref (wall), timed passes %.2f x ref; reference %.1f ms GPU\n", title.c_str(),
                frameRatio, referenceGpu > 0 ? total / referenceGpu : 0.0, referenceGpu);
    std::printf("  %-30s %10s %8s\n", "pass", "x ref", "share");
    for (const QString& pass : order) {
        const double time = median(passes.at(pass));
        std::printf("  %-30s %10.3f %7.1f%%\n", qPrintable(pass), referenceGpu > 0 ? time / referenceGpu : 0.0,
                    total > 0 ? 100.0 * time / total : 0.0);
    }
    std::fflush(stdout);
}

void BM_WholeFrame(benchmark::State& state)
{
    const SceneSize& size = sceneSizes[state.range(0)];
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    const QString models = work.path() + "/data/modeling/models";
    if (!work.isValid() || !copySampleData(SAMPLE_DATA_DIR, work.path() + "/data/modeling")
        || (size.growth > 1.0 && !writeGrownModel(models, size.model, size.growth)) || !QDir::setCurrent(work.path())) {
        state.SkipWithError("cannot lay out the working directory");
        return;
    }
    std::unique_ptr<Tavrin> core = gl->makeCore();
    core->resizeGL(width, height);
    auto scene = std::make_unique<Kestrow>();
    scene->init(core.get());
    core->addFbo("kestrow");
    core->addFbo("_");
    QOpenGLFramebufferObject window(width, height);
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", size.model));
    const size_t instances = scene->getMoleculeRenderer()->getProteinInstancePositions().size();
    // The camera backs off with the shell's radius, so the grown shells fill the view as the sample
    // does, but no further than maxCameraDistance: the sample's camera is 4.6 from the centre, and
    // backed off by the full factor the grown shells would lie beyond the far plane (16 at most in
    // the scene's settings), where the culling pass keeps no instance.
    SmoothCamera* camera = scene->getCamera();
    const float distance = camera->getPosition().length();
    const float backOff = std::min(float(std::sqrt(size.growth)), distance > 0.0f ? maxCameraDistance / distance : 1.0f);
    camera->setPosition(camera->getPosition() * std::max(backOff, 1.0f));
    ReferencePass reference(core.get(), width, height);
    if (!reference.isLinked()) {
        state.SkipWithError("reference pass does not link");
        return;
    }
    PassTimer& timer = core->renderCosts().passTimer();
    timer.setEnabled(true);

    std::vector<double> referenceWall;
    std::vector<double> frameWall;
    std::vector<double> referenceGpu;
    std::map<QString, std::vector<double>> passes;
    std::vector<QString> order;
    int timeMs = 0;
    // One frame before the rounds: first-use costs (program links, storage) stay out of them.
    scene->render(timeMs);
    core->gl43()->glFinish();
    timer.beginFrame();
    for (auto _ : state) {
        // The GPU has finished when the timer closes a frame, so each frame's passes are
        // collected at once: the reference alone, then the scene's frame of the same round.
        Clock::time_point start = Clock::now();
        {
            PassTimer::Scope timed(timer, QStringLiteral("reference"));
            reference.draw();
        }
        core->gl43()->glFinish();
        referenceWall.push_back(millisecondsSince(start));
        timer.beginFrame();
        for (const PassTime& time : timer.latestFrame())
            referenceGpu.push_back(time.milliseconds);

        timeMs += 16;
        start = Clock::now();
        scene->render(timeMs);
        composeLikeTheCanvas(core.get(), &window);
        core->gl43()->glFinish();
        frameWall.push_back(millisecondsSince(start));
        timer.beginFrame();
        for (const PassTime& time : timer.latestFrame()) {
            if (!passes.count(time.pass))
                order.push_back(time.pass);
            passes[time.pass].push_back(time.milliseconds);
        }
    }
    timer.setEnabled(false);

    const double frameRatio = median(frameWall) / median(referenceWall);
    double timed = 0.0;
    for (const QString& pass : order)
        timed += median(passes[pass]);
    state.counters["instances"] = double(instances);
    state.counters["batches"] = double(scene->getMoleculeRenderer()->getProteinRenderer()->getDrawingBatchesNum());
    state.counters["ref_ms"] = median(referenceWall);
    state.counters["frame_x_ref"] = frameRatio;
    state.counters["gpu_x_ref"] = median(referenceGpu) > 0 ? timed / median(referenceGpu) : 0.0;
    const std::string title = std::string(size.model) + " " + std::to_string(width) + "x" + std::to_string(height);
    printBreakdown(title, passes, order, median(referenceGpu), frameRatio);
    scene.reset();
    core.reset();
    QDir::setCurrent(previous);
}

// Rounds per scene: enough for a median on a shared machine, few enough for the grown scenes.
BENCHMARK(BM_WholeFrame)
    ->ArgNames({"scene", "width", "height"})
    ->Args({0, 1280, 720})
    ->Args({0, 1920, 1080})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WholeFrame)
    ->ArgNames({"scene", "width", "height"})
    ->Args({1, 1280, 720})
    ->Args({1, 1920, 1080})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WholeFrame)
    ->ArgNames({"scene", "width", "height"})
    ->Args({2, 1280, 720})
    ->Args({2, 1920, 1080})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runGLBenchmarks<QApplication>(argc, argv, dropDebugMessages, [](BenchmarkGLContext& context) {
        gl = &context;
    });
}
