/*
 * Draws the volume as view-aligned slices. Each frame, render projects the volume box to find its
 * depth span and spreads slice depths over it. It then unprojects one screen-filling quad per
 * depth into model space and draws all the quads with the "simple-slicing" program, blending each
 * over the white-cleared frame buffer. The quad buffer is rebuilt on every call, because the
 * slices follow the current matrices.
 */
#include "plugins/views/SimpleSliceVolumeView.h"

#include "core/Tavrin.h"
#include "plugins/views/SliceGeometry.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>

SimpleSliceVolumeView::SimpleSliceVolumeView(Tavrin* core)
    : MViewPlugin(core)
    , boxCorners(SliceGeometry::volumeBox(SliceGeometry::defaultZRatio))
    , zRatio(SliceGeometry::defaultZRatio)
{
    addShader(QStringLiteral("simple-slicing"));
}

void SimpleSliceVolumeView::setVolume(unsigned int texture)
{
    volume = texture;
}

void SimpleSliceVolumeView::dumpData(std::ofstream*)
{
}

void SimpleSliceVolumeView::render()
{
    if (!checkShaders())
        return;
    // Looked up before any state changes, so a missing frame buffer leaves everything as it was.
    QOpenGLFramebufferObject* target = core->fbo(fboKey);
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    functions->glDepthFunc(GL_LEQUAL);
    functions->glEnable(GL_DEPTH_TEST);
    functions->glDepthMask(GL_TRUE);
    // Both are derived from the current model-view and projection, so a camera move changes which
    // depths the slices cover.
    const SliceGeometry::DepthRange range =
        SliceGeometry::projectedDepthRange(boxCorners, modelViewMatrix, projectionMatrix);
    const QMatrix4x4 unprojection = SliceGeometry::unprojection(modelViewMatrix, projectionMatrix);

    target->bind();
    core->releaseShader();
    functions->glClearColor(1, 1, 1, 1);
    functions->glClearDepth(1);
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    functions->glEnable(GL_BLEND);
    functions->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE);
    // Unit 0 matches the "volume" uniform set in setUniforms.
    core->bindTexture(GL_TEXTURE_3D, volume, 0);

    const GLenum colour0 = GL_COLOR_ATTACHMENT0;
    functions->glDrawBuffers(1, &colour0);
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    core->shader(QStringLiteral("simple-slicing"))->bind();
    // Uniforms go to core->latestShader(), so this call has to follow the bind; the quads are
    // drawn with the same program.
    setUniforms();
    quads.upload(unprojection, SliceGeometry::sliceDepths(range, SliceGeometry::simpleSliceStep));
    // One call draws every uploaded slice; when there are no slices, draw returns without drawing.
    quads.draw(core->latestShader(), 0, quads.sliceCount());
    core->releaseShader();
    target->release();
}

void SimpleSliceVolumeView::setUniforms()
{
    QOpenGLShaderProgram* program = core->latestShader();
    program->setUniformValue("zClipping", zClipping);
    program->setUniformValue("zRatio", zRatio);
    program->setUniformValue("volume", 0);
    program->setUniformValue("modelview", modelViewMatrix);
    program->setUniformValue("projection", projectionMatrix);
}
