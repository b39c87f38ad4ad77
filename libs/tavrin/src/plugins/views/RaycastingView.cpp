/*
 * Renders the volume bound with setVolume in one full-screen pass. render checks the program and
 * the view's frame buffer, clears the buffer and binds the 3D texture to unit 0. It then binds the
 * "raycasting" program, passes it the view's clipping, matrices, depth ratio and internal screen
 * size, and draws a full-screen rectangle into colour attachment 0 with alpha blending.
 */
#include "plugins/views/RaycastingView.h"

#include "core/Tavrin.h"
#include "plugins/views/SliceGeometry.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <QVector2D>

RaycastingView::RaycastingView(Tavrin* core)
    : MViewPlugin(core)
    , zRatio(SliceGeometry::defaultZRatio)
{
    addShader(QStringLiteral("raycasting"));
}

void RaycastingView::setVolume(unsigned int texture)
{
    volume = texture;
}

void RaycastingView::dumpData(std::ofstream*)
{
}

void RaycastingView::render()
{
    if (!checkShaders())
        return;
    // Looked up before any state changes, so a missing frame buffer leaves everything as it was.
    QOpenGLFramebufferObject* target = core->fbo(fboKey);
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    // Every fragment passes the depth test during this pass; the usual GL_LEQUAL is put back
    // before the frame buffer is released.
    functions->glDepthFunc(GL_ALWAYS);
    functions->glEnable(GL_DEPTH_TEST);
    functions->glDepthMask(GL_TRUE);
    target->bind();
    functions->glClearColor(0, 0, 1, 1);
    functions->glClearDepth(1);
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    functions->glEnable(GL_BLEND);
    functions->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE);
    // Unit 0 is the unit that setUniforms names for the "volume" sampler.
    core->bindTexture(GL_TEXTURE_3D, volume, 0);

    const GLenum colour0 = GL_COLOR_ATTACHMENT0;
    functions->glDrawBuffers(1, &colour0);
    functions->glClearDepth(1);
    functions->glClearColor(0, 0, 0, 1);
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    core->shader(QStringLiteral("raycasting"))->bind();
    // This has to follow the bind, because setUniforms writes to core->latestShader().
    setUniforms();
    core->drawFullscreenRectNew();
    core->releaseShader();
    functions->glDepthFunc(GL_LEQUAL);
    target->release();
}

void RaycastingView::setUniforms()
{
    QOpenGLShaderProgram* program = core->latestShader();
    program->setUniformValue("zClipping", zClipping);
    program->setUniformValue("screensize", QVector2D(float(core->internalWidth()), float(core->internalHeight())));
    program->setUniformValue("zRatio", zRatio);
    program->setUniformValue("volume", 0);
    program->setUniformValue("modelview", modelViewMatrix);
    program->setUniformValue("projection", projectionMatrix);
}
