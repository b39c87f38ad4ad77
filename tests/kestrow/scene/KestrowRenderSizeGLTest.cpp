// The modeling scene in a huge window: the window's own buffers and everything the scene keeps at
// the render size stay within the core's render memory budget, and the window shows the smaller
// picture scaled up.
#include "KestrowSceneGLFixture.h"
#include "core/RenderCosts.h"
#include "core/Tavrin.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class KestrowRenderSizeGLTest : public KestrowSceneGLTest
{
protected:
    // Bytes of one texel of the texture's first level, from the component sizes the driver reports.
    qint64 texelBytes(GLuint texture)
    {
        QOpenGLFunctions_4_3_Core* f = core->gl43();
        f->glBindTexture(GL_TEXTURE_2D, texture);
        qint64 bits = 0;
        for (GLenum component : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                                 GL_TEXTURE_ALPHA_SIZE, GL_TEXTURE_DEPTH_SIZE, GL_TEXTURE_STENCIL_SIZE}) {
            GLint size = 0;
            f->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, component, &size);
            bits += size;
        }
        f->glBindTexture(GL_TEXTURE_2D, 0);
        return (bits + 7) / 8;
    }
};

// The window's own buffers as the canvas has them at that size (not multisampled), and every
// registered frame buffer at the render size, with its colour textures as the driver made them and
// its 32-bit depth-stencil buffer, plus the storage the scene keeps beside them.
TEST_F(KestrowRenderSizeGLTest, An8000By8000WindowStaysWithinTheRenderBudget)
{
    const qint64 windowPixels = qint64(8000) * 8000;
    const qint64 budget = RenderCosts::defaultRenderMemoryBudget;
    core->renderCosts().setWindowSamples(RenderCosts::samplesWithinBudget(16, windowPixels, budget));
    core->resizeGL(8000, 8000);
    scene->resizeGL(core->internalWidth(), core->internalHeight());

    const QSize renderSize(core->internalWidth(), core->internalHeight());
    EXPECT_LT(renderSize.width(), 8000);
    EXPECT_LE(std::abs(renderSize.width() - renderSize.height()), 1) << "the window's shape is kept";
    const qint64 pixels = qint64(renderSize.width()) * renderSize.height();
    const qint64 windowBytes = core->renderCosts().windowBytes(windowPixels);
    EXPECT_GT(windowBytes, qint64(1) << 30) << "an 8000 x 8000 window's own buffers";
    qint64 bytes = windowBytes + pixels * RenderCosts::renderSizeStorageBytesPerPixel;
    for (const QString& name : core->getFBOsList()) {
        SCOPED_TRACE(name.toStdString());
        QOpenGLFramebufferObject* fbo = core->fbo(name);
        ASSERT_NE(nullptr, fbo);
        EXPECT_EQ(renderSize, fbo->size());
        bytes += pixels * 4;
        for (GLuint texture : fbo->textures())
            bytes += pixels * texelBytes(texture);
    }
    EXPECT_LE(bytes, budget);
    // What the window leaves is used, not wasted on a needlessly small picture.
    EXPECT_GT(bytes - windowBytes, (budget - windowBytes) / 2);
    EXPECT_NO_GL_ERROR("render size within the budget");
}

} // namespace
