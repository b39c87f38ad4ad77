/*
 * Reads depth test, depth mask, blending, face culling, viewport and draw frame buffer binding
 * through the current context's functions when constructed, and writes them back when destroyed.
 * The Exit value overrides only the depth and blending parts of that restore.
 */
#include "core/ScopedGLState.h"

#include <QOpenGLContext>

ScopedGLState::ScopedGLState(Exit exitState)
    : gl(QOpenGLContext::currentContext()->functions())
    , exit(exitState)
{
    depthTest = gl->glIsEnabled(GL_DEPTH_TEST);
    gl->glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    blend = gl->glIsEnabled(GL_BLEND);
    cullFace = gl->glIsEnabled(GL_CULL_FACE);
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
}

ScopedGLState::~ScopedGLState()
{
    // For example, DepthOnBlendingOff enables the depth test, forces depth writes on and disables
    // blending. DepthTestOn forces only the test on and keeps the saved mask and blending.
    // Culling, viewport and frame buffer are always restored as saved.
    const bool depthWritesOn = exit == Exit::DepthOn || exit == Exit::DepthOnBlendingOff;
    setCapability(GL_DEPTH_TEST, exit == Exit::AsFound ? depthTest : true);
    gl->glDepthMask(depthWritesOn ? GLboolean(GL_TRUE) : depthMask);
    setCapability(GL_BLEND, exit == Exit::DepthOnBlendingOff ? false : blend);
    setCapability(GL_CULL_FACE, cullFace);
    gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
}

void ScopedGLState::setCapability(GLenum capability, bool enabled)
{
    if (enabled)
        gl->glEnable(capability);
    else
        gl->glDisable(capability);
}
