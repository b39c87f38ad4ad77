/*
 * Shared fixture for the effects tests: it registers a set of named shader programs on the core,
 * then builds ScreenSpaceEffects over that core, so the shaders exist before the effects object
 * does. Helpers make nearest-filtered float textures, float render targets with extra attachments,
 * row uploads into existing attachments and storage buffers, and read attachments back for
 * comparison. Every texture and buffer the helpers make is recorded in textures or buffers and
 * deleted in TearDown, after the effects object has been destroyed.
 */
#include "EffectsGLFixture.h"

#include "core/Tavrin.h"

#include <QOpenGLFunctions_4_3_Core>
#include <cmath>

void EffectsGLFixture::SetUp()
{
    CoreGLTest::SetUp();
    // One vertex shader shared by the blit, blur, alpha-transfer, composition and contours-only
    // programs.
    const char* fullscreen = "effects/fullscreenrect.vs";
    core->addShader("blit", fullscreen, "effects/blit.fs");
    core->addShader("ssao2", "effects/ssao.vs", "effects/ssao.fs");
    core->addShader("protein-contours", "effects/ssao.vs", "effects/contour.fs");
    core->addShader("ssao-composite", "effects/ssao.vs", "effects/ssao-composite.fs");
    core->addShader("ssao-composite-two-passes", "effects/ssao.vs", "effects/ssao-composite-two-passes.fs");
    core->addShader("gaussx", fullscreen, "gaussx.fs");
    core->addShader("gaussx-edge-preserve", fullscreen, "gaussx-edge-preserving.fs");
    core->addShader("gaussy", fullscreen, "gaussy.fs");
    core->addShader("gaussy-edge-preserve", fullscreen, "gaussy-edge-preserving.fs");
    core->addShader("transfer-alpha", fullscreen, "transfer-alpha.fs");
    core->addShader("depth-composition", fullscreen, "modeling/depth-compose-modeling.fs");
    core->addShader("contours-only", fullscreen, "effects/contours-only.fs");
    effects = std::make_unique<ScreenSpaceEffects>(core.get());
}

void EffectsGLFixture::TearDown()
{
    // The effects object goes first, then the textures and buffers recorded by the helpers.
    effects.reset();
    QOpenGLFunctions_4_3_Core* functions = core->gl43();
    // The deletes are skipped when nothing was recorded.
    if (!textures.empty())
        functions->glDeleteTextures(GLsizei(textures.size()), textures.data());
    if (!buffers.empty())
        functions->glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
}

unsigned int EffectsGLFixture::floatTexture(int width, int height, const std::vector<QVector4D>& texels)
{
    QOpenGLFunctions_4_3_Core* functions = core->gl43();
    unsigned int texture = 0;
    functions->glGenTextures(1, &texture);
    functions->glBindTexture(GL_TEXTURE_2D, texture);
    // texels must hold width × height entries, read as RGBA floats.
    functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    // Nearest filtering with clamped edges makes every fragment read exactly its texel, and keeps
    // pixel 0 and pixel 3 of a row from sampling each other.
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    functions->glBindTexture(GL_TEXTURE_2D, 0);
    textures.push_back(texture);
    return texture;
}

unsigned int EffectsGLFixture::uniformTexture(int width, int height, const QVector4D& texel)
{
    // Builds width × height copies of one texel; a 4 x 1 call uploads four.
    return floatTexture(width, height, std::vector<QVector4D>(size_t(width * height), texel));
}

QOpenGLFramebufferObject* EffectsGLFixture::floatTarget(const QString& name, int extraAttachments)
{
    core->addFbo(name);
    // Extra attachments are float from the start; attachment 0 is reallocated as float below.
    for (int index = 0; index < extraAttachments; ++index)
        core->addColorAttachment(name, GL_RGBA32F);
    QOpenGLFramebufferObject* target = core->fbo(name);
    // Replace the default 8-bit colour attachment by a float one, so results are compared unrounded.
    QOpenGLFunctions_4_3_Core* functions = core->gl43();
    functions->glBindTexture(GL_TEXTURE_2D, target->texture());
    functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, target->width(), target->height(), 0, GL_RGBA, GL_FLOAT,
                            nullptr);
    functions->glBindTexture(GL_TEXTURE_2D, 0);
    return target;
}

QVector<QVector4D> EffectsGLFixture::read(QOpenGLFramebufferObject* target, int attachment)
{
    return PixelReadback::readAttachment(target, attachment);
}

void EffectsGLFixture::fillRow(const char* fbo, int attachment, const std::vector<QVector4D>& texels)
{
    QOpenGLFunctions_4_3_Core* functions = core->gl43();
    // Uploads row 0 of the given attachment, as wide as texels is long.
    functions->glBindTexture(GL_TEXTURE_2D, core->fbo(fbo)->textures().at(attachment));
    functions->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(texels.size()), 1, GL_RGBA, GL_FLOAT, texels.data());
    functions->glBindTexture(GL_TEXTURE_2D, 0);
}

unsigned int EffectsGLFixture::storageBuffer(const std::vector<QVector4D>& values)
{
    unsigned int buffer = 0;
    core->gl43()->glGenBuffers(1, &buffer);
    // Copied into a new shader storage buffer, recorded so TearDown deletes it.
    core->copyArrayToBuffer(values, buffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    buffers.push_back(buffer);
    return buffer;
}

bool nearColor(const QVector4D& actual, const QVector4D& expected, float tolerance)
{
    return PixelReadback::near(actual, expected, tolerance);
}
