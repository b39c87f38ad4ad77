/*
 * Reads a whole colour attachment back with glReadPixels as RGBA floats, and lets tests pick one
 * pixel or compare colours within a tolerance. pixelAt reads the whole attachment on each call.
 */
#include "support/PixelReadback.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <cmath>

namespace PixelReadback {

QVector<QVector4D> readAttachment(QOpenGLFramebufferObject* framebuffer, int attachmentIndex)
{
    // The functions are resolved from the current context, so a context offering 4.3 core must be
    // current.
    QOpenGLFunctions_4_3_Core functions;
    functions.initializeOpenGLFunctions();
    QVector<QVector4D> pixels(framebuffer->width() * framebuffer->height());
    framebuffer->bind();
    functions.glReadBuffer(GL_COLOR_ATTACHMENT0 + attachmentIndex);
    functions.glReadPixels(0, 0, framebuffer->width(), framebuffer->height(), GL_RGBA, GL_FLOAT, pixels.data());
    framebuffer->release();
    return pixels;
}

QVector4D pixelAt(QOpenGLFramebufferObject* framebuffer, int attachmentIndex, int x, int y)
{
    // Rows are indexed from the bottom: pixel (2, 1) of a 4-wide buffer is element 1*4+2 = 6.
    return readAttachment(framebuffer, attachmentIndex).at(y * framebuffer->width() + x);
}

bool near(const QVector4D& actual, const QVector4D& expected, float tolerance)
{
    // Each of the four components must be within tolerance: 0.5 against 0.515 passes at 0.02.
    for (int component = 0; component < 4; ++component) {
        if (std::fabs(actual[component] - expected[component]) > tolerance)
            return false;
    }
    return true;
}

} // namespace PixelReadback
