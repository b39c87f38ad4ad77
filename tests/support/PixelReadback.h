#pragma once

#include <QVector4D>
#include <QVector>

class QOpenGLFramebufferObject;

// Reads colour attachments of frame buffers back as floats, rows from the bottom up.
namespace PixelReadback {
QVector<QVector4D> readAttachment(QOpenGLFramebufferObject* framebuffer, int attachmentIndex);
QVector4D pixelAt(QOpenGLFramebufferObject* framebuffer, int attachmentIndex, int x, int y);
bool near(const QVector4D& actual, const QVector4D& expected, float tolerance = 0.02f);
}
