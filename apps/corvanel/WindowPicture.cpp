#include "WindowPicture.h"

#include "core/Tavrin.h"

#include <QOpenGLFramebufferObject>

namespace {

// Linear filtering reads past the picture's outer texels; at the edge it must read the picture,
// not the core's border colour.
void setScalingFilter(Tavrin& core, bool linear)
{
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = linear ? GL_CLAMP_TO_EDGE : GL_CLAMP_TO_BORDER;
    core.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    core.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    core.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    core.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

} // namespace

void WindowPicture::draw(Tavrin& core, const QOpenGLFramebufferObject& picture, const QSize& windowPixels)
{
    core.bindTexture(GL_TEXTURE_2D, picture.texture(), 0);
    const bool scaled = picture.size() != windowPixels;
    if (scaled)
        setScalingFilter(core, true);
    core.drawFullscreenRectPassthrough();
    if (scaled) {
        core.bindTexture(GL_TEXTURE_2D, picture.texture(), 0);
        setScalingFilter(core, false);
    }
}
