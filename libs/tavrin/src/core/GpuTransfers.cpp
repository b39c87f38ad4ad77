/*
 * CPU–GPU transfers made through a QOpenGLFunctions_4_3_Core held by reference, with counters.
 * Uploads reuse existing buffer storage when the byte size matches and add to the upload count and
 * byte total. readPixels and readBuffer wait for the GPU and count as synchronous read-backs;
 * requestPixels only queues a copy into a pack buffer and counts as a request. The accessors at
 * the end read the counters; no method here resets them.
 */
#include "core/GpuTransfers.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>

GpuTransfers::GpuTransfers(QOpenGLFunctions_4_3_Core& functions)
    : functions43(functions)
{
}

// Storage of the same size is kept and overwritten: reallocating would make the driver orphan
// the old storage and set up a new one on every upload.
void GpuTransfers::writeBoundBuffer(unsigned int target, const void* data, qsizetype bytes, unsigned int usage)
{
    // Writes at offset 0. A 256-byte upload into 256-byte storage overwrites it; a 512-byte upload
    // into 256-byte storage allocates anew with the given usage, which is ignored on the overwrite
    // path.
    if (storageMatches(target, bytes))
        functions43.glBufferSubData(target, 0, GLsizeiptr(bytes), data);
    else
        functions43.glBufferData(target, GLsizeiptr(bytes), data, usage);
    countUpload(bytes);
}

bool GpuTransfers::storageMatches(unsigned int target, qsizetype bytes)
{
    // If the query writes nothing, -1 matches no byte count, so the caller allocates.
    GLint64 size = -1;
    functions43.glGetBufferParameteri64v(target, GL_BUFFER_SIZE, &size);
    return size == GLint64(bytes);
}

void GpuTransfers::countUpload(qsizetype bytes)
{
    ++bufferUploads;
    bufferUploadBytes += bytes;
}

// Zeros are written by the GPU: nothing is copied from client memory.
void GpuTransfers::clearBufferToZero(unsigned int buffer, unsigned int target, qsizetype bytes, unsigned int usage)
{
    // Zero or negative sizes return before anything is bound.
    if (bytes <= 0)
        return;
    // The buffer stays bound to target after the call.
    functions43.glBindBuffer(target, buffer);
    if (!storageMatches(target, bytes))
        functions43.glBufferData(target, GLsizeiptr(bytes), nullptr, usage);
    // Null data clears the whole storage to zero. This is not counted as an upload.
    functions43.glClearBufferData(target, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
}

void GpuTransfers::uploadVertexData(QOpenGLBuffer& buffer, const void* data, int bytes)
{
    buffer.bind();
    // The same reuse rule as writeBoundBuffer, judged by QOpenGLBuffer::size.
    if (buffer.size() == bytes)
        buffer.write(0, data, bytes);
    else
        buffer.allocate(data, bytes);
    buffer.release();
    countUpload(bytes);
}

void GpuTransfers::uploadVertexSubData(QOpenGLBuffer& buffer, int offset, const void* data, int bytes)
{
    buffer.bind();
    // No size check: the slice must fit the existing storage. Only the slice's bytes are counted.
    buffer.write(offset, data, bytes);
    buffer.release();
    countUpload(bytes);
}

// The texture gets storage only when its size differs from the source's: the copy then writes
// into the storage it already has.
void GpuTransfers::copyDepthToTexture(QOpenGLFramebufferObject* source, unsigned int texture)
{
    const int sourceWidth = source->width();
    const int sourceHeight = source->height();
    source->bind();
    // The copy into a depth texture takes depth values, so no colour buffer is selected for
    // reading.
    functions43.glReadBuffer(GL_NONE);
    functions43.glBindTexture(GL_TEXTURE_2D, texture);
    GLint textureWidth = 0;
    GLint textureHeight = 0;
    functions43.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
    functions43.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
    // A 1920x1080 source into a 1280x720 texture reallocates it as a float depth texture; equal
    // sizes skip this step.
    if (textureWidth != sourceWidth || textureHeight != sourceHeight)
        functions43.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, sourceWidth, sourceHeight, 0,
                                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Copies the whole source from (0,0) into level 0 at (0,0).
    functions43.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, sourceWidth, sourceHeight);
    functions43.glBindTexture(GL_TEXTURE_2D, 0);
    // The read buffer goes back to attachment 0, not to whatever was selected before.
    functions43.glReadBuffer(GL_COLOR_ATTACHMENT0);
    source->release();
}

// Client memory is the destination: a pack buffer bound by someone else is set aside for the
// read, and the pack state is put back afterwards.
void GpuTransfers::readPixels(QOpenGLFramebufferObject* source, int attachment, const QRect& area, GLenum format,
                              float* destination)
{
    GLint packBuffer = 0;
    GLint packAlignment = 4;
    functions43.glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    functions43.glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // With a pack buffer bound, the destination pointer would be taken as an offset into that
    // buffer.
    functions43.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Float rows are multiples of 4 bytes, so alignment 4 adds no padding: a 3-pixel GL_RED row is
    // 12 bytes.
    functions43.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    source->bind();
    functions43.glReadBuffer(GLenum(GL_COLOR_ATTACHMENT0 + attachment));
    // The destination must hold width × height floats per component: 10x10 RGBA needs 400 floats.
    functions43.glReadPixels(area.x(), area.y(), area.width(), area.height(), format, GL_FLOAT, destination);
    functions43.glReadBuffer(GL_COLOR_ATTACHMENT0);
    source->release();
    functions43.glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    functions43.glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    ++synchronousReadBacks;
}

void GpuTransfers::requestPixels(QOpenGLFramebufferObject* source, int attachment, const QRect& area,
                                 unsigned int packBuffer)
{
    // With this buffer bound, the null pointer below means offset 0 in it, and the call returns
    // without waiting for the copy.
    functions43.glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    source->bind();
    functions43.glReadBuffer(GLenum(GL_COLOR_ATTACHMENT0 + attachment));
    functions43.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Always RGBA floats, so the pack buffer needs width × height × 16 bytes.
    functions43.glReadPixels(area.x(), area.y(), area.width(), area.height(), GL_RGBA, GL_FLOAT, nullptr);
    functions43.glReadBuffer(GL_COLOR_ATTACHMENT0);
    source->release();
    // Left unbound rather than restored, and the pack alignment is left at 4.
    functions43.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    ++pixelRequests;
}

void GpuTransfers::readBuffer(unsigned int target, unsigned int buffer, qsizetype bytes, void* destination)
{
    functions43.glBindBuffer(target, buffer);
    // Reads bytes from offset 0, waiting for the GPU to finish writing the buffer.
    functions43.glGetBufferSubData(target, 0, GLsizeiptr(bytes), destination);
    // The target is left with no buffer bound rather than with its previous one.
    functions43.glBindBuffer(target, 0);
    ++synchronousReadBacks;
}

int GpuTransfers::synchronousReadBackCount() const
{
    return synchronousReadBacks;
}

int GpuTransfers::pixelRequestCount() const
{
    return pixelRequests;
}

int GpuTransfers::bufferUploadCount() const
{
    return bufferUploads;
}

qint64 GpuTransfers::bufferUploadByteCount() const
{
    return bufferUploadBytes;
}
