#pragma once

// Transfers between CPU and GPU memory that the renderers share, with counters of what crossed
// the bus. Every transfer from GPU to CPU memory goes through here, so a frame's cost to the bus
// can be counted: a synchronous read makes the CPU wait for the GPU, a request only queues the
// copy into a pixel-pack buffer (see DeferredPixelRead). Every call needs the owner's context current.

#include <QOpenGLBuffer>
#include <QRect>
#include <QtGlobal>

class QOpenGLFramebufferObject;
class QOpenGLFunctions_4_3_Core;

class GpuTransfers
{
public:
    explicit GpuTransfers(QOpenGLFunctions_4_3_Core& functions);
    GpuTransfers(const GpuTransfers&) = delete;
    GpuTransfers& operator=(const GpuTransfers&) = delete;

    // Fills the buffer bound to `target`, overwriting its storage when the size already matches.
    void writeBoundBuffer(unsigned int target, const void* data, qsizetype bytes, unsigned int usage);
    void clearBufferToZero(unsigned int buffer, unsigned int target, qsizetype bytes, unsigned int usage);
    void uploadVertexData(QOpenGLBuffer& buffer, const void* data, int bytes);
    // Overwrites bytes [offset, offset + bytes) of a buffer that already has its storage.
    void uploadVertexSubData(QOpenGLBuffer& buffer, int offset, const void* data, int bytes);
    void copyDepthToTexture(QOpenGLFramebufferObject* source, unsigned int texture);

    // Floats of `format` (GL_RGBA or GL_RED), rows from the bottom, into client memory.
    void readPixels(QOpenGLFramebufferObject* source, int attachment, const QRect& area, GLenum format,
                    float* destination);
    void requestPixels(QOpenGLFramebufferObject* source, int attachment, const QRect& area, unsigned int packBuffer);
    void readBuffer(unsigned int target, unsigned int buffer, qsizetype bytes, void* destination);

    int synchronousReadBackCount() const;
    int pixelRequestCount() const;
    int bufferUploadCount() const;
    qint64 bufferUploadByteCount() const;

private:
    bool storageMatches(unsigned int target, qsizetype bytes);
    void countUpload(qsizetype bytes);

    QOpenGLFunctions_4_3_Core& functions43;
    int synchronousReadBacks = 0;
    int pixelRequests = 0;
    int bufferUploads = 0;
    qint64 bufferUploadBytes = 0;
};
