/*
 * Runs screen-space passes over rendered textures (blurs, ambient occlusion, fog, depth of field,
 * contours, transparency transfer) and composes several rendered layers by depth into one frame
 * buffer. Each pass fetches a program by name from the core, binds input textures to units, points
 * sampler uniforms at those units, sets uniforms and draws a full-screen rectangle. Passes either
 * draw into whatever frame buffer is already bound (beginPass, endPass) or bind, clear and release
 * a named frame buffer themselves (beginTargetPass, endTargetPass, beginComposition,
 * endComposition). A missing program or frame buffer ends a pass before it draws. The setters
 * store flags that only the full ssaoCombine overload reads, and compositions bind the random
 * colour buffer built at construction.
 */
#include "plugins/misc/ScreenSpaceEffects.h"

#include "core/MathHelper.h"
#include "core/Tavrin.h"

#include <QDebug>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <random>

// ---------------------------------------------------------------------------------------------
// Construction and settings
// ---------------------------------------------------------------------------------------------

ScreenSpaceEffects::ScreenSpaceEffects(Tavrin* core)
    : MPlugin(core)
{
    // One random colour per entry, generated once. The same list is returned by getRandomColors
    // and passed to the buffer below, so both give the same colours in the same order.
    const int colorCount = 100000;
    randomColors.reserve(colorCount);
    for (int index = 0; index < colorCount; ++index)
        randomColors.push_back(MathHelper::getRandomColor());
    // This is the storage buffer that endComposition binds at shader storage binding 0 for every
    // composition program.
    randomColorsBuffer = GLName(GLName::Kind::Buffer);
    core->copyArrayToBuffer(randomColors, randomColorsBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);

    registerOwnPrograms();
}

// The programs of the passes that no scene registers: the molecule renderer's outlines, the
// effects whose sources ship with the library, and the three-layer composition.
void ScreenSpaceEffects::registerOwnPrograms()
{
    const char* fullscreen = "effects/fullscreenrect.vs";
    const std::pair<const char*, const char*> programs[] = {
        {"protein-contours-integer-id-texture", "effects/contour-integer-id-tex.fs"},
        {"contours-only-single-color", "effects/contours-only-single-color.fs"},
        {"contours-only", "effects/contours-only.fs"},
        {"ssao", "effects/ssao-one-pass.fs"},
        {"contours", "effects/depth-contours.fs"},
        {"contours-compose", "effects/contours-compose.fs"},
        {"depth-composition-two-fbos", "effects/depth-compose-two-fbos.fs"},
        {"dof", "effects/dof.fs"},
        {"fog", "effects/fog.fs"},
        {"depth-composition-three-layers", "effects/depth-compose.fs"},
    };
    // Every registered program pairs the shared full-screen rectangle vertex shader with its own
    // fragment shader. The names here must match the ones the passes below look up, such as
    // "contours" or "depth-composition-three-layers".
    for (const auto& [name, fragment] : programs)
        core->addShader(name, fullscreen, fragment);
}

ScreenSpaceEffects::~ScreenSpaceEffects() = default;

void ScreenSpaceEffects::setGrayscaleMixAmount(float amount)
{
    grayscaleMixAmount = amount;
}

void ScreenSpaceEffects::setHighlightTransitionProgress(float progress)
{
    highlightTransitionProgress = progress;
}

void ScreenSpaceEffects::setUseExternalColor(bool use)
{
    useExternalColor = use;
}

void ScreenSpaceEffects::setUseInstanceColors(bool use)
{
    useInstanceColors = use;
}

const std::vector<QVector4D>& ScreenSpaceEffects::getRandomColors() const
{
    return randomColors;
}

unsigned int ScreenSpaceEffects::getRandomColorsBuffer() const
{
    return randomColorsBuffer;
}

// ---------------------------------------------------------------------------------------------
// Pass frame
// ---------------------------------------------------------------------------------------------

// A missing program is logged by the core's lookup; the pass is then skipped.
QOpenGLShaderProgram* ScreenSpaceEffects::beginPass(const QString& programName)
{
    QOpenGLShaderProgram* program = core->shader(programName);
    if (program)
        program->bind();
    return program;
}

void ScreenSpaceEffects::endPass()
{
    // Draws with the program from beginPass still bound, then releases it; frame buffer and
    // texture bindings are left as they are.
    core->drawFullscreenRectNew();
    core->releaseShader();
}

void ScreenSpaceEffects::bindTextures(std::initializer_list<unsigned int> textures)
{
    // Units follow list order from 0: {a, b} puts a on unit 0 and b on unit 1, which must match
    // the sampler values set afterwards.
    unsigned int unit = 0;
    for (unsigned int texture : textures)
        core->bindTexture(GL_TEXTURE_2D, texture, unit++);
}

void ScreenSpaceEffects::bindTexturesOnUnits(std::initializer_list<std::pair<unsigned int, unsigned int>> textureUnits)
{
    // Each pair names its own unit, so list order only matters when two pairs share a unit, and
    // then the later one wins.
    for (const auto& [texture, unit] : textureUnits)
        core->bindTexture(GL_TEXTURE_2D, texture, unit);
}

void ScreenSpaceEffects::setSamplerUnits(QOpenGLShaderProgram* program, std::initializer_list<const char*> samplers)
{
    // Assigns units in list order from 0, mirroring bindTextures, so the sampler list must name
    // textures in the order they were bound. The program must already be bound for setUniformValue
    // to reach it.
    int unit = 0;
    for (const char* sampler : samplers)
        program->setUniformValue(sampler, unit++);
}

void ScreenSpaceEffects::setScreenSize(QOpenGLShaderProgram* program, const char* name)
{
    // Passes the core's internal render size as a float vec2; an internal size of 1920 by 1080
    // becomes (1920.0, 1080.0).
    program->setUniformValue(name, QVector2D(float(core->internalWidth()), float(core->internalHeight())));
}

QOpenGLFramebufferObject* ScreenSpaceEffects::beginTargetPass(const QString& fbo, TargetSetup setup,
                                                              const QVector4D& clearColor)
{
    QOpenGLFramebufferObject* target = core->fbo(fbo);
    // Without the frame buffer, nothing is bound or cleared, and callers skip the pass.
    if (!target)
        return nullptr;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    switch (setup) {
    // Draws to attachment 0 only and clears it and depth to clearColor, which most callers pass as
    // opaque red. Depth testing stays off for the rest of the pass.
    case TargetSetup::ClearRed: {
        functions->glDrawBuffer(GL_COLOR_ATTACHMENT0);
        functions->glClearColor(clearColor.x(), clearColor.y(), clearColor.z(), clearColor.w());
        functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        functions->glDisable(GL_DEPTH_TEST);
        break;
    }
    // Draws to attachments 0 and 1 together. Both are first cleared to transparent black, then
    // attachment 1 alone is overwritten with -1 in its first three channels, the value the contour
    // programs' output starts from.
    case TargetSetup::ClearTwoAttachments: {
        const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        functions->glDrawBuffers(2, buffers);
        functions->glClearColor(0, 0, 0, 0);
        functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const float noInstance[] = {-1, -1, -1, 0};
        functions->glClearBufferfv(GL_COLOR, 1, noInstance);
        functions->glDisable(GL_DEPTH_TEST);
        break;
    }
    // Prepares a depth-tested pass. Depth is cleared, the rectangle passes where its depth is at
    // most the stored one, and blending is off, so the fragment output replaces the colour.
    case TargetSetup::TransparencyDepth: {
        functions->glDrawBuffer(GL_COLOR_ATTACHMENT0);
        functions->glClearColor(0, 0, 0, 0);
        functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        functions->glEnable(GL_DEPTH_TEST);
        functions->glDisable(GL_BLEND);
        functions->glDepthFunc(GL_LEQUAL);
        break;
    }
    }
    return target;
}

void ScreenSpaceEffects::endTargetPass(QOpenGLFramebufferObject* target)
{
    // Draws before releasing the target so the rectangle lands in it, then unbinds texture unit 0;
    // units from 1 up keep their textures.
    core->drawFullscreenRectNew();
    target->release();
    core->releaseShader();
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Passes into the bound frame buffer
// ---------------------------------------------------------------------------------------------

void ScreenSpaceEffects::separableBlur(const char* programName, unsigned int texture, float amount)
{
    // Shared body of the horizontal and vertical blurs. Only the program name differs; both read
    // unit 0 and get the internal size.
    QOpenGLShaderProgram* program = beginPass(programName);
    if (!program)
        return;
    bindTextures({texture});
    program->setUniformValue("tex0", 0);
    program->setUniformValue("amount", amount);
    setScreenSize(program, "size");
    endPass();
}

void ScreenSpaceEffects::blurX(unsigned int texture, float amount)
{
    separableBlur("gaussx", texture, amount);
}

void ScreenSpaceEffects::blurY(unsigned int texture, float amount)
{
    separableBlur("gaussy", texture, amount);
}

// Like separableBlur, but also reads viewPosTexture on unit 1 alongside the colour on unit 0.
void ScreenSpaceEffects::edgePreservingBlur(const char* programName, unsigned int colorTexture,
                                            unsigned int viewPosTexture, float amount)
{
    QOpenGLShaderProgram* program = beginPass(programName);
    if (!program)
        return;
    bindTextures({colorTexture, viewPosTexture});
    program->setUniformValue("colorTex", 0);
    program->setUniformValue("viewPosTex", 1);
    program->setUniformValue("amount", amount);
    setScreenSize(program, "size");
    endPass();
}

void ScreenSpaceEffects::blurXEdgePreserve(unsigned int colorTexture, unsigned int viewPosTexture, float amount)
{
    edgePreservingBlur("gaussx-edge-preserve", colorTexture, viewPosTexture, amount);
}

void ScreenSpaceEffects::blurYEdgePreserve(unsigned int colorTexture, unsigned int viewPosTexture, float amount)
{
    edgePreservingBlur("gaussy-edge-preserve", colorTexture, viewPosTexture, amount);
}

void ScreenSpaceEffects::ssao(unsigned int textureA, unsigned int textureB, float amount, float density, float radius)
{
    QOpenGLShaderProgram* program = beginPass("ssao");
    if (!program)
        return;
    // Clears whatever frame buffer is already bound, not one chosen here, to white with zero alpha
    // before drawing.
    gl43()->glClearColor(1, 1, 1, 0);
    gl43()->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Bound in swapped order: textureB goes to unit 0 as texture0 and textureA to unit 1 as
    // texture1.
    bindTextures({textureB, textureA});
    program->setUniformValue("texture0", 0);
    program->setUniformValue("texture1", 1);
    setScreenSize(program, "screensize");
    // A fixed orange fog colour that callers cannot change.
    program->setUniformValue("fogColor", QVector3D(1.0f, 0.5f, 0.0f));
    program->setUniformValue("amount", amount);
    program->setUniformValue("density", density);
    program->setUniformValue("radius", radius);
    endPass();
}

void ScreenSpaceEffects::contours(unsigned int colorTexture, unsigned int depthTexture, int mode, float thickness,
                                  float strength)
{
    QOpenGLShaderProgram* program = beginPass("contours");
    if (!program)
        return;
    bindTextures({colorTexture, depthTexture});
    program->setUniformValue("colorTexture", 0);
    program->setUniformValue("depthTexture", 1);
    setScreenSize(program, "screensize");
    program->setUniformValue("mode", mode);
    program->setUniformValue("thickness", thickness);
    program->setUniformValue("strength", strength);
    endPass();
}

void ScreenSpaceEffects::dof(unsigned int colorTexture, unsigned int depthTexture, float distance, float dof,
                             float amount)
{
    QOpenGLShaderProgram* program = beginPass("dof");
    if (!program)
        return;
    bindTextures({colorTexture, depthTexture});
    program->setUniformValue("colorTexture", 0);
    program->setUniformValue("depthTexture", 1);
    program->setUniformValue("distance", distance);
    program->setUniformValue("dof", dof);
    program->setUniformValue("amount", amount);
    endPass();
}

void ScreenSpaceEffects::fog(unsigned int depthTexture, unsigned int surroundingDepthTexture, bool volumetric,
                             float start, float end, float density)
{
    QOpenGLShaderProgram* program = beginPass("fog");
    if (!program)
        return;
    // Blending is switched on and left on after the pass. Colour blends over the target by source
    // alpha, while the stored alpha becomes source alpha squared plus the old alpha: 0.5 drawn
    // over 0.4 gives 0.25 + 0.4 = 0.65.
    gl43()->glEnable(GL_BLEND);
    gl43()->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE);
    bindTextures({depthTexture, surroundingDepthTexture});
    program->setUniformValue("depthTexture", 0);
    program->setUniformValue("surroundingDepthTexture", 1);
    program->setUniformValue("start", start);
    program->setUniformValue("end", end);
    program->setUniformValue("density", density);
    program->setUniformValue("volumetric", volumetric ? 1 : 0);
    endPass();
}

// ---------------------------------------------------------------------------------------------
// Ambient occlusion
// ---------------------------------------------------------------------------------------------

// Noise and kernel come from one freshly seeded engine, so every call draws the same ones: the
// noise takes the first 32 draws and the kernel the draws after them.
std::vector<QVector3D> ScreenSpaceEffects::ssaoKernel()
{
    std::mt19937 engine;
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    // Discards 32 draws, the count ssaoNoiseTexture takes from its own fresh engine (16 texels
    // times two values).
    const int noiseDraws = 32;
    for (int skipped = 0; skipped < noiseDraws; ++skipped)
        uniform(engine);
    std::vector<QVector3D> kernel;
    kernel.reserve(64);
    for (int index = 0; index < 64; ++index) {
        // z is drawn from 0 to 1 and x and y from -1 to 1, so every sample points into the
        // positive-z half space.
        const float z = uniform(engine);
        const float y = 2.0f * uniform(engine) - 1.0f;
        const float x = 2.0f * uniform(engine) - 1.0f;
        QVector3D sample = QVector3D(x, y, z).normalized();
        // Scales the unit direction by a fresh draw in 0..1, so sample lengths lie between 0 and
        // 1; a draw of 0.25 leaves a quarter-length sample.
        sample *= uniform(engine);
        kernel.push_back(sample);
    }
    return kernel;
}

unsigned int ScreenSpaceEffects::ssaoNoiseTexture()
{
    // Built on first use and reused afterwards; an OpenGL context must be current at that first
    // call.
    if (noiseTexture)
        return noiseTexture;
    std::mt19937 engine;
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::vector<float> noise;
    for (int index = 0; index < 16; ++index) {
        const float y = 2.0f * uniform(engine) - 1.0f;
        const float x = 2.0f * uniform(engine) - 1.0f;
        // Each texel holds a random x and y in -1..1 and z of 0, giving 48 floats in all.
        noise.insert(noise.end(), {x, y, 0.0f});
    }
    QOpenGLFunctions_4_3_Core* functions = gl43();
    noiseTexture = GLName(GLName::Kind::Texture);
    functions->glBindTexture(GL_TEXTURE_2D, noiseTexture);
    // Uploads a 4 by 4 RGB16F texture with nearest filtering. Repeat wrapping makes coordinates
    // beyond 0..1 wrap around, so the pattern repeats.
    functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16F, 4, 4, 0, GL_RGB, GL_FLOAT, noise.data());
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_REPEAT);
    return noiseTexture;
}

void ScreenSpaceEffects::ssao2(unsigned int viewPosTexture, unsigned int normalTexture, QMatrix4x4 projection,
                               QString fbo, float radius, float threshold, float falloff)
{
    // The program is looked up before the target, so a missing program leaves the target
    // untouched. It is bound only after beginTargetPass has bound and cleared the target.
    QOpenGLShaderProgram* program = core->shader("ssao2");
    if (!program)
        return;
    QOpenGLFramebufferObject* target = beginTargetPass(fbo, TargetSetup::ClearRed, QVector4D(1, 0, 0, 1));
    if (!target)
        return;
    program->bind();
    // Regenerated on every call; ssaoKernel always yields the same 64 samples, uploaded as the
    // samples array.
    const std::vector<QVector3D> kernel = ssaoKernel();
    program->setUniformValueArray("samples", kernel.data(), int(kernel.size()));
    // ssaoNoiseTexture runs before any unit is bound here, since on its first call it binds the
    // new texture on the active unit. Noise ends up on unit 0, positions on 1 and normals on 2.
    bindTextures({ssaoNoiseTexture(), viewPosTexture, normalTexture});
    program->setUniformValue("noiseTex", 0);
    program->setUniformValue("viewPosTex", 1);
    program->setUniformValue("normalTex", 2);
    program->setUniformValue("projectionMatrix", projection);
    // Width and height go as separate floats here, unlike the vec2 the other passes get from
    // setScreenSize.
    program->setUniformValue("width", float(core->internalWidth()));
    program->setUniformValue("height", float(core->internalHeight()));
    program->setUniformValue("radius", radius);
    program->setUniformValue("ssao_threshold", threshold);
    program->setUniformValue("ssao_falloff", falloff);
    endTargetPass(target);
}

void ScreenSpaceEffects::ssaoBlur(unsigned int texture, unsigned int viewPosTexture, float amount, QString fbo)
{
    // Two-step blur: horizontal from texture into the ssaoBlurInterstep frame buffer, then
    // vertical from that buffer's texture into fbo. Both frame buffers must exist, or nothing is
    // drawn.
    QOpenGLFramebufferObject* interstep = core->fbo("ssaoBlurInterstep");
    QOpenGLFramebufferObject* target = core->fbo(fbo);
    if (!interstep || !target)
        return;
    interstep->bind();
    // Each step clears its target to opaque white before drawing.
    gl43()->glClearColor(1, 1, 1, 1);
    gl43()->glClear(GL_COLOR_BUFFER_BIT);
    blurXEdgePreserve(texture, viewPosTexture, amount);
    interstep->release();

    target->bind();
    gl43()->glClearColor(1, 1, 1, 1);
    gl43()->glClear(GL_COLOR_BUFFER_BIT);
    blurYEdgePreserve(interstep->texture(), viewPosTexture, amount);
    target->release();
}

// ---------------------------------------------------------------------------------------------
// Shading composites, contours and transparency
// ---------------------------------------------------------------------------------------------

void ScreenSpaceEffects::ssaoCombine(unsigned int colorTexture, unsigned int occlusionTexture, QString fbo)
{
    // Simplest composite: colour on unit 0 and occlusion on unit 1, drawn into fbo after it is
    // cleared to opaque red.
    QOpenGLShaderProgram* program = core->shader("ssao-composite");
    if (!program)
        return;
    QOpenGLFramebufferObject* target = beginTargetPass(fbo, TargetSetup::ClearRed, QVector4D(1, 0, 0, 1));
    if (!target)
        return;
    program->bind();
    bindTextures({colorTexture, occlusionTexture});
    program->setUniformValue("colorTex", 0);
    program->setUniformValue("ssaoTex", 1);
    endTargetPass(target);
}

void ScreenSpaceEffects::ssaoCombine(float zNear, float zFar, bool somethingSelected, unsigned int color,
                                     unsigned int ssao1, unsigned int ssao2, unsigned int atomIds,
                                     unsigned int instanceIds, unsigned int depth, unsigned int proteinInstanceInfos,
                                     unsigned int ingredientInfos, unsigned int atomInfos,
                                     unsigned int fiberInstanceInfos, unsigned int lipidInstanceInfos,
                                     unsigned int externalColors, unsigned int instanceColors, QVector4D clearColor,
                                     QString fbo)
{
    // Full composite and the only pass that reads all the setter flags. It uses six textures on
    // units 0 to 5 and seven storage buffers on bindings 0 to 6, and fbo is cleared to clearColor.
    QOpenGLShaderProgram* program = core->shader("ssao-composite-two-passes");
    if (!program)
        return;
    QOpenGLFramebufferObject* target = beginTargetPass(fbo, TargetSetup::ClearRed, clearColor);
    if (!target)
        return;
    program->bind();
    bindTextures({color, ssao1, ssao2, atomIds, instanceIds, depth});
    setSamplerUnits(program, {"colorTex", "ssaoTex1", "ssaoTex2", "atomIdTex", "instanceIdTex", "depthBufferTex"});
    program->setUniformValue("zNear", zNear);
    program->setUniformValue("zFar", zFar);
    program->setUniformValue("highlightTransitionProgress", highlightTransitionProgress);
    program->setUniformValue("somethingIsSelected", somethingSelected ? 1 : 0);
    program->setUniformValue("grayscaleAmount", grayscaleMixAmount);
    program->setUniformValue("useExternalIngredientColors", useExternalColor ? 1 : 0);
    program->setUniformValue("useInstanceColors", useInstanceColors ? 1 : 0);
    // Binding order differs from parameter order: atomInfos goes to binding 0,
    // proteinInstanceInfos to 1, ingredientInfos to 2, then fibre, lipid, external colour and
    // instance colour buffers to 3 through 6.
    const unsigned int buffers[] = {atomInfos, proteinInstanceInfos, ingredientInfos, fiberInstanceInfos,
                                    lipidInstanceInfos, externalColors, instanceColors};
    for (unsigned int binding = 0; binding < 7; ++binding)
        gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffers[binding]);
    endTargetPass(target);
}

void ScreenSpaceEffects::ssaoCombine(float zNear, float zFar, bool somethingSelected, unsigned int color,
                                     unsigned int ssao1, unsigned int ssao2, unsigned int atomIds,
                                     unsigned int instanceIds, unsigned int depth, unsigned int proteinInstanceInfos,
                                     unsigned int ingredientInfos, unsigned int atomInfos, QString fbo)
{
    // Same program and texture layout as the overload above, but only bindings 0 to 2 are set, fbo
    // is cleared to opaque white, and the highlight, grayscale and colour-source uniforms are not
    // written by this call.
    QOpenGLShaderProgram* program = core->shader("ssao-composite-two-passes");
    if (!program)
        return;
    QOpenGLFramebufferObject* target = beginTargetPass(fbo, TargetSetup::ClearRed, QVector4D(1, 1, 1, 1));
    if (!target)
        return;
    program->bind();
    bindTextures({color, ssao1, ssao2, atomIds, instanceIds, depth});
    setSamplerUnits(program, {"colorTex", "ssaoTex1", "ssaoTex2", "atomIdTex", "instanceIdTex", "depthBufferTex"});
    program->setUniformValue("zNear", zNear);
    program->setUniformValue("zFar", zFar);
    program->setUniformValue("somethingIsSelected", somethingSelected ? 1 : 0);
    gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, atomInfos);
    gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, proteinInstanceInfos);
    gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, ingredientInfos);
    endTargetPass(target);
}

// Shared by the two protein contour passes, which differ only in program name; colour goes on unit
// 0 and instance ids on unit 1.
void ScreenSpaceEffects::runContourPass(const char* programName, unsigned int colorTexture,
                                        unsigned int instanceIdTexture, QString fbo)
{
    QOpenGLShaderProgram* program = core->shader(programName);
    if (!program)
        return;
    QOpenGLFramebufferObject* target = beginTargetPass(fbo, TargetSetup::ClearRed, QVector4D(1, 0, 0, 1));
    if (!target)
        return;
    program->bind();
    bindTextures({colorTexture, instanceIdTexture});
    program->setUniformValue("colorTex", 0);
    program->setUniformValue("instanceIdTex", 1);
    endTargetPass(target);
}

void ScreenSpaceEffects::proteinContour(unsigned int colorTexture, unsigned int instanceIdTexture, QString fbo)
{
    runContourPass("protein-contours", colorTexture, instanceIdTexture, fbo);
}

void ScreenSpaceEffects::proteinContourIntTexture(unsigned int colorTexture, unsigned int instanceIdTexture,
                                                  QString fbo)
{
    runContourPass("protein-contours-integer-id-texture", colorTexture, instanceIdTexture, fbo);
}

void ScreenSpaceEffects::proteinContourCompose(unsigned int backgroundColorTexture, unsigned int colorStencilTexture,
                                               unsigned int instanceIdStencilTexture, QVector4D backgroundColor,
                                               QString fbo)
{
    QOpenGLShaderProgram* program = core->shader("contours-compose");
    if (!program)
        return;
    QOpenGLFramebufferObject* target = beginTargetPass(fbo, TargetSetup::ClearRed, QVector4D(1, 0, 0, 1));
    if (!target)
        return;
    program->bind();
    // The background colour texture, colour stencil and instance id stencil go on units 0 to 2,
    // with the flat background colour passed beside them as bgColor.
    bindTextures({backgroundColorTexture, colorStencilTexture, instanceIdStencilTexture});
    program->setUniformValue("bgColor", backgroundColor);
    program->setUniformValue("colorTexBackground", 0);
    program->setUniformValue("colorStencilTex", 1);
    program->setUniformValue("instanceIdStencilTex", 2);
    endTargetPass(target);
}

void ScreenSpaceEffects::contoursOnly(unsigned int colorTexture, unsigned int instanceIdTexture, QVector4D,
                                      QString fbo)
{
    QOpenGLShaderProgram* program = core->shader("contours-only");
    if (!program)
        return;
    // Draws into attachments 0 and 1, starting from the -1 values that beginTargetPass writes into
    // attachment 1.
    QOpenGLFramebufferObject* target = beginTargetPass(fbo, TargetSetup::ClearTwoAttachments, QVector4D());
    if (!target)
        return;
    program->bind();
    bindTextures({colorTexture, instanceIdTexture});
    program->setUniformValue("colorTex", 0);
    program->setUniformValue("instanceIdTex", 1);
    endTargetPass(target);
}

void ScreenSpaceEffects::contoursSingleColor(unsigned int instanceIdTexture, QVector4D contourColor, QString fbo)
{
    QOpenGLShaderProgram* program = core->shader("contours-only-single-color");
    if (!program)
        return;
    // Same two-attachment setup as contoursOnly. Only the instance id texture is read, on unit 0,
    // with contourColor passed as a uniform.
    QOpenGLFramebufferObject* target = beginTargetPass(fbo, TargetSetup::ClearTwoAttachments, QVector4D());
    if (!target)
        return;
    program->bind();
    bindTextures({instanceIdTexture});
    program->setUniformValue("contourColor", contourColor);
    program->setUniformValue("instanceIdTex", 0);
    endTargetPass(target);
}

void ScreenSpaceEffects::copyTransparency(unsigned int depthInfoTexture, unsigned int colorTexture, QString fbo)
{
    QOpenGLShaderProgram* program = core->shader("transfer-alpha");
    if (!program)
        return;
    // Depth-tested target with blending off. The depth info texture goes on unit 0 as
    // moleculesIdTex and the colour texture on unit 1 as ssaoIdTex.
    QOpenGLFramebufferObject* target = beginTargetPass(fbo, TargetSetup::TransparencyDepth, QVector4D());
    if (!target)
        return;
    program->bind();
    bindTextures({depthInfoTexture, colorTexture});
    program->setUniformValue("moleculesIdTex", 0);
    program->setUniformValue("ssaoIdTex", 1);
    endTargetPass(target);
}

// ---------------------------------------------------------------------------------------------
// Layer composition
// ---------------------------------------------------------------------------------------------

QOpenGLFramebufferObject* ScreenSpaceEffects::beginComposition(const QString& output, const char* programName,
                                                               int drawBufferCount, bool enableBlending,
                                                               const QVector4D& background)
{
    // Shared opening of every composition. It needs both the program and the output frame buffer,
    // and on success leaves the target and program bound; callers then fetch the program with
    // core->latestShader().
    QOpenGLShaderProgram* program = core->shader(programName);
    if (!program)
        return nullptr;
    QOpenGLFramebufferObject* target = core->fbo(output);
    if (!target)
        return nullptr;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};
    // Selects the first drawBufferCount colour attachments from the four listed; the callers here
    // pass 3 or 4.
    functions->glDrawBuffers(drawBufferCount, buffers);
    // Blending is only ever switched on here, never off, so passing false keeps whatever state
    // earlier passes left.
    if (enableBlending)
        functions->glEnable(GL_BLEND);
    functions->glClearColor(background.x(), background.y(), background.z(), background.w());
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // After every selected attachment is cleared to background, attachment 1 is set to -1 in its
    // first three channels with alpha 1.
    const float noInstance[] = {-1, -1, -1, 1};
    functions->glClearBufferfv(GL_COLOR, 1, noInstance);
    program->bind();
    return target;
}

void ScreenSpaceEffects::endComposition(QOpenGLFramebufferObject* target, unsigned int depthResultTexture)
{
    // Finishes a composition. It draws the full-screen rectangle, copies the target's depth into
    // depthResultTexture, and leaves depth testing off with the depth function at less-or-equal.
    QOpenGLFunctions_4_3_Core* functions = gl43();
    functions->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, randomColorsBuffer);
    functions->glActiveTexture(GL_TEXTURE0);
    core->drawFullscreenRectNew();
    core->releaseShader();
    core->transfers().copyDepthToTexture(target, depthResultTexture);
    // The result stays bound on unit 0 for the passes that follow.
    core->bindTexture(GL_TEXTURE_2D, depthResultTexture, 0);
    target->bind();
    functions->glDepthFunc(GL_LEQUAL);
    functions->glDisable(GL_DEPTH_TEST);
    target->release();
}

namespace {
// Returns the GL name of a colour attachment, or 0 with a warning when the frame buffer has fewer
// attachments; binding 0 then leaves that unit with no texture.
unsigned int textureAt(QOpenGLFramebufferObject* framebuffer, int index)
{
    const QVector<GLuint> textures = framebuffer->textures();
    if (index >= textures.size()) {
        qWarning() << "frame buffer has no colour attachment" << index;
        return 0;
    }
    return textures.at(index);
}
} // namespace

void ScreenSpaceEffects::combineResults(QString output, QOpenGLFramebufferObject* layer0,
                                        QOpenGLFramebufferObject* layer1, QOpenGLFramebufferObject* layer2,
                                        unsigned int depthResultTexture, QVector4D background,
                                        unsigned int* depthTextures, bool useModelingDepth,
                                        QOpenGLFramebufferObject* layer3)
{
    // Only layer0 and depthTextures are required. layer1, layer2 and layer3 are optional, and each
    // one passed adds its own pair of units; depthTextures needs an entry for each of layers 0 to
    // 2 that is passed.
    if (!layer0 || !depthTextures) {
        qWarning() << "combineResults: no molecule layer to compose into" << output;
        return;
    }
    QOpenGLFramebufferObject* target = beginComposition(output, "depth-composition", 3, true, background);
    if (!target)
        return;
    QOpenGLShaderProgram* program = core->latestShader();
    // Units pair colour and depth per layer: layer0 on 0 and 1, layer1 on 2 and 3, layer2 on 4 and
    // 5, layer3 on 6 and 7, matching the sampler list below.
    core->bindTexture(GL_TEXTURE_2D, textureAt(layer0, 0), 0);
    core->bindTexture(GL_TEXTURE_2D, depthTextures[0], 1);
    if (layer1) {
        core->bindTexture(GL_TEXTURE_2D, textureAt(layer1, 0), 2);
        core->bindTexture(GL_TEXTURE_2D, depthTextures[1], 3);
    }
    if (layer2) {
        core->bindTexture(GL_TEXTURE_2D, textureAt(layer2, 0), 4);
        core->bindTexture(GL_TEXTURE_2D, depthTextures[2], 5);
    }
    if (layer3) {
        core->bindTexture(GL_TEXTURE_2D, textureAt(layer3, 0), 6);
        // layer3 supplies both of its textures itself, attachment 0 as colour and attachment 6 as
        // alpha, and takes no entry from depthTextures.
        core->bindTexture(GL_TEXTURE_2D, textureAt(layer3, 6), 7);
    }
    setSamplerUnits(program, {"layer0", "layer0d", "layer1", "layer1d", "layer2", "layer2d", "layer3", "layer3a"});
    // The flags follow which optional layers were passed: drawAlpha for layer3 and drawSelections
    // for layer2.
    program->setUniformValue("drawAlpha", layer3 ? 1 : 0);
    program->setUniformValue("drawSelections", layer2 ? 1 : 0);
    program->setUniformValue("useModelingDepth", useModelingDepth ? 1 : 0);
    endComposition(target, depthResultTexture);
}

void ScreenSpaceEffects::combineResults(QString output, QOpenGLFramebufferObject* layer0,
                                        QOpenGLFramebufferObject* layer1, QOpenGLFramebufferObject* layer2,
                                        unsigned int depthResultTexture, QVector4D background,
                                        unsigned int* depthTextures, float membraneAlpha)
{
    // This form needs all three layers, and depthTextures must hold three entries.
    if (!layer0 || !layer1 || !layer2 || !depthTextures) {
        qWarning() << "combineResults: three layers are needed to compose into" << output;
        return;
    }
    // The four-layer program declares none of this form's id layers, opacities or membrane alpha.
    QOpenGLFramebufferObject* target =
        beginComposition(output, "depth-composition-three-layers", 3, true, background);
    if (!target)
        return;
    QOpenGLShaderProgram* program = core->latestShader();
    // Id attachments go on units 6 to 8 (layer0's attachment 5, layer1's attachment 1, layer2's
    // attachment 4), and the colour and depth pairs go on 0 to 5. The sampler list below follows
    // unit order 0 to 8.
    bindTexturesOnUnits({{textureAt(layer0, 5), 6}, {textureAt(layer1, 1), 7}, {textureAt(layer2, 4), 8},
                         {textureAt(layer0, 0), 0}, {depthTextures[0], 1}, {textureAt(layer1, 0), 2},
                         {depthTextures[1], 3}, {textureAt(layer2, 0), 4}, {depthTextures[2], 5}});
    setSamplerUnits(program, {"layer0", "layer0d", "layer1", "layer1d", "layer2", "layer2d", "layer0Ids", "layer1Ids",
                              "layer2Ids"});
    // Every layer is drawn at full opacity.
    for (const char* opacity : {"l0opacity", "l1opacity", "l2opacity"})
        program->setUniformValue(opacity, 1.0f);
    program->setUniformValue("membraneAlpha", membraneAlpha);
    endComposition(target, depthResultTexture);
}

void ScreenSpaceEffects::combineResultsSmartVisibility(QString output, QOpenGLFramebufferObject* layer0,
                                                       QOpenGLFramebufferObject* layer1, unsigned int* depthTextures,
                                                       QVector4D background, unsigned int depthResultTexture)
{
    // Two layers: layer0's colour and depth go on units 0 and 1, layer1's colour on unit 2, and
    // its attachment 6 on unit 3 as alpha.
    if (!layer0 || !layer1 || !depthTextures) {
        qWarning() << "combineResultsSmartVisibility: two layers are needed to compose into" << output;
        return;
    }
    QOpenGLFramebufferObject* target = beginComposition(output, "depth-composition", 3, true, background);
    if (!target)
        return;
    QOpenGLShaderProgram* program = core->latestShader();
    bindTexturesOnUnits({{textureAt(layer0, 0), 0}, {depthTextures[0], 1}, {textureAt(layer1, 0), 2},
                         {textureAt(layer1, 6), 3}, {textureAt(layer0, 5), 4}});
    setSamplerUnits(program, {"layer0", "layer0d", "layer1", "layer1a"});
    // drawAlpha is always on here, since layer1's alpha attachment is always bound.
    program->setUniformValue("drawAlpha", 1);
    endComposition(target, depthResultTexture);
}

void ScreenSpaceEffects::combineTerritoriesAndTads(QString output, QOpenGLFramebufferObject* layer0,
                                                   QOpenGLFramebufferObject* layer1, QOpenGLFramebufferObject* layer2,
                                                   unsigned int depthResultTexture, QVector4D background,
                                                   unsigned int* depthTextures, float territoryAlpha)
{
    // All three layers are required, though layer2 contributes only attachment 0, bound on unit 6
    // as layer0Dt.
    if (!layer0 || !layer1 || !layer2 || !depthTextures) {
        qWarning() << "combineTerritoriesAndTads: three layers are needed to compose into" << output;
        return;
    }
    // Four draw buffers, and unlike the other compositions no blending is switched on here.
    QOpenGLFramebufferObject* target = beginComposition(output, "depth-composition-two-fbos", 4, false, background);
    if (!target)
        return;
    QOpenGLShaderProgram* program = core->latestShader();
    // Colours come from attachment 1 of layer0 and layer1 rather than 0, and ids from attachment 4
    // of each. Sampler names follow units 0 to 6: colour and depth pairs on 0 to 3, ids on 4 and
    // 5, and layer2 on 6.
    bindTexturesOnUnits({{textureAt(layer0, 4), 4}, {textureAt(layer1, 4), 5}, {textureAt(layer2, 0), 6},
                         {textureAt(layer0, 1), 0}, {depthTextures[0], 1}, {textureAt(layer1, 1), 2},
                         {depthTextures[1], 3}});
    program->setUniformValue("territoryAlpha", territoryAlpha);
    setSamplerUnits(program, {"layer0", "layer0d", "layer1", "layer1d", "layer0Ids", "layer1Ids", "layer0Dt"});
    program->setUniformValue("l0opacity", 1.0f);
    program->setUniformValue("l1opacity", 1.0f);
    endComposition(target, depthResultTexture);
}
