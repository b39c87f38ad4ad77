#pragma once

#include <QOpenGLFunctions>

// Saves the state full-screen passes change (depth test, depth mask, blending, face culling,
// viewport and the bound draw frame buffer) on construction and puts it back on destruction, so
// a pass leaves shared state as it found it whichever way it returns. A pass whose description
// says in which depth and blending state it ends asks for that exit instead: the depth test
// (and depth writes) on, blending off, the rest as found. Needs a current context.
class ScopedGLState
{
public:
    enum class Exit { AsFound, DepthTestOn, DepthOn, DepthOnBlendingOff };

    explicit ScopedGLState(Exit exit = Exit::AsFound);
    ~ScopedGLState();
    ScopedGLState(const ScopedGLState&) = delete;
    ScopedGLState& operator=(const ScopedGLState&) = delete;

private:
    void setCapability(GLenum capability, bool enabled);

    QOpenGLFunctions* gl = nullptr;
    Exit exit = Exit::AsFound;
    bool depthTest = false;
    GLboolean depthMask = GL_TRUE;
    bool blend = false;
    bool cullFace = false;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint drawFramebuffer = 0;
};
