/*
 * Reads a block of float pixels back from a framebuffer without stalling. request sizes the pack
 * buffer, queues the copy and sets a fence; collect polls that fence and copies the mapped bytes
 * out once it has signalled. cancel and the destructor drop the fence. The fence is non-null
 * exactly while a request is outstanding.
 */
#include "core/DeferredPixelRead.h"

#include "core/Tavrin.h"

#include <QOpenGLFunctions_4_3_Core>
#include <cstring>

DeferredPixelRead::DeferredPixelRead(Tavrin* core)
    : core(core)
{
    packBuffer = GLName(GLName::Kind::Buffer);
}

// A fence is no GL name: it can only be deleted while the buffer's context is current, and goes
// with that context otherwise.
DeferredPixelRead::~DeferredPixelRead()
{
    if (packBuffer.isContextCurrent())
        cancel();
}

void DeferredPixelRead::request(QOpenGLFramebufferObject* source, int attachment, const QRect& area)
{
    cancel();
    if (!source || area.isEmpty())
        return;
    QOpenGLFunctions_4_3_Core* f = core->gl43();
    // Each pixel is one QVector4D. For example, a 64×32 area is 2048 pixels and takes 2048 × 16 =
    // 32768 bytes when the vector holds four floats.
    const int bytes = area.width() * area.height() * int(sizeof(QVector4D));
    // The buffer only grows: a smaller area reuses the larger store, and requestedPixels keeps the
    // size that collect reads.
    if (bytes > capacityBytes) {
        f->glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
        f->glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
        f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        capacityBytes = bytes;
    }
    core->transfers().requestPixels(source, attachment, area, packBuffer);
    // The fence comes after the copy is queued, so its signal means the copy has finished.
    fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    requestedPixels = area.width() * area.height();
}

bool DeferredPixelRead::collect(std::vector<QVector4D>& pixels)
{
    if (!fence)
        return false;
    QOpenGLFunctions_4_3_Core* f = core->gl43();
    // A zero timeout polls without blocking. The flush bit submits queued commands so that the
    // fence can signal at all.
    const GLenum state = f->glClientWaitSync(GLsync(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED)
        return false;
    // The fence is gone before mapping, so a failed map still ends the request: collect returns
    // false and pending turns false.
    f->glDeleteSync(GLsync(fence));
    fence = nullptr;
    pixels.resize(size_t(requestedPixels));
    const int bytes = requestedPixels * int(sizeof(QVector4D));
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    const void* mapped = f->glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT);
    const bool mappedOk = mapped != nullptr;
    if (mappedOk) {
        std::memcpy(pixels.data(), mapped, size_t(bytes));
        f->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return mappedOk;
}

bool DeferredPixelRead::pending() const
{
    return fence != nullptr;
}

void DeferredPixelRead::cancel()
{
    if (fence)
        core->gl43()->glDeleteSync(GLsync(fence));
    fence = nullptr;
}
