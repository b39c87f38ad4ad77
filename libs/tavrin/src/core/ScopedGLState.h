#pragma once

#include <QOpenGLFunctions>

// Saves the state full-screen passes change (depth test, depth mask, blending, face culling,
// viewport and the bound draw frame buffer) on construction and puts it back on destruction, so
// a pass leaves shared state as it found it whichever way it returns. Needs a current context.
class ScopedGLState
{
public:
    ScopedGLState();
    ~ScopedGLState();
    ScopedGLState(const ScopedGLState&) = delete;
    ScopedGLState& operator=(const ScopedGLState&) = delete;

private:
    void setCapability(GLenum capability, bool enabled);

    QOpenGLFunctions* gl = nullptr;
    bool depthTest = false;
    GLboolean depthMask = GL_TRUE;
    bool blend = false;
    bool cullFace = false;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint drawFramebuffer = 0;
};
