/*
 * Keeps one offscreen surface and one OpenGL context in file-level pointers that the environment's
 * SetUp creates and TearDown destroys. The static accessors, resetState and checkNoError all use
 * that pair, so they may only be called between those two.
 */
#include "support/GLTestContext.h"

#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <memory>

namespace {
std::unique_ptr<QOffscreenSurface> sharedSurface;
std::unique_ptr<QOpenGLContext> sharedContext;
}

QOpenGLContext* GLTestContext::context()
{
    return sharedContext.get();
}

QOffscreenSurface* GLTestContext::surface()
{
    return sharedSurface.get();
}

void GLTestContext::makeCurrent()
{
    sharedContext->makeCurrent(sharedSurface.get());
}

void GLTestContext::resetState()
{
    auto* functions = sharedContext->functions();
    functions->glBindFramebuffer(GL_FRAMEBUFFER, sharedContext->defaultFramebufferObject());
    functions->glUseProgram(0);
    functions->glDisable(GL_DEPTH_TEST);
    functions->glDepthFunc(GL_LESS);
    functions->glDisable(GL_BLEND);
    functions->glBlendFunc(GL_ONE, GL_ZERO);
    functions->glActiveTexture(GL_TEXTURE0);
    functions->glBindTexture(GL_TEXTURE_2D, 0);
    functions->glClearColor(0, 0, 0, 0);
    // Draining every pending error here keeps errors left by one test from being reported by the
    // next test's checkNoError.
    while (functions->glGetError() != GL_NO_ERROR) {
    }
}

unsigned int GLTestContext::checkNoError(const char* step)
{
    unsigned int firstError = 0;
    auto* functions = sharedContext->functions();
    // glGetError gives back queued errors one per call, so the loop empties the queue, reporting
    // each one and returning only the first: GL_INVALID_ENUM then GL_INVALID_VALUE gives two
    // failures and returns 0x0500.
    for (GLenum error = functions->glGetError(); error != GL_NO_ERROR; error = functions->glGetError()) {
        if (firstError == 0)
            firstError = error;
        ADD_FAILURE() << "OpenGL error " << error << " after " << step;
    }
    return firstError;
}

void GLTestEnvironment::SetUp()
{
    sharedSurface = std::make_unique<QOffscreenSurface>();
    sharedSurface->setFormat(QSurfaceFormat::defaultFormat());
    sharedSurface->create();
    sharedContext = std::make_unique<QOpenGLContext>();
    sharedContext->setFormat(QSurfaceFormat::defaultFormat());
    ASSERT_TRUE(sharedContext->create()) << "no OpenGL context";
    ASSERT_TRUE(sharedContext->makeCurrent(sharedSurface.get())) << "context cannot be made current";
    const QSurfaceFormat format = sharedContext->format();
    // The version is folded into major times ten plus minor: 4.3 gives 43 and 4.6 gives 46, while
    // 3.3 gives 33 and stops the run.
    ASSERT_GE(format.majorVersion() * 10 + format.minorVersion(), 43)
        << "OpenGL 4.3 or newer is needed, got " << format.majorVersion() << "." << format.minorVersion();
}

void GLTestEnvironment::TearDown()
{
    // The context is released before it is reset, and the surface it was current on is destroyed
    // only after it.
    if (sharedContext)
        sharedContext->doneCurrent();
    sharedContext.reset();
    sharedSurface.reset();
}
