#pragma once

// Draws the composed picture over the whole of the bound window buffer. A picture rendered
// smaller than the window (the render size held within the memory budget) is scaled up with
// linear filtering, so that atoms keep smooth edges instead of showing as blocks.

#include <QSize>

class QOpenGLFramebufferObject;
class Tavrin;

class WindowPicture
{
public:
    // Needs the core's context current and the "blit" program registered; the picture's colour
    // texture keeps the nearest filtering the core gave it.
    static void draw(Tavrin& core, const QOpenGLFramebufferObject& picture, const QSize& windowPixels);
};
