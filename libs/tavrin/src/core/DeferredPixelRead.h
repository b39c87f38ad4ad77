#pragma once

// A read-back of a block of pixels that never makes the CPU wait: `request` queues the copy into
// a pixel-pack buffer behind a fence, and `collect` hands the pixels over only once the GPU has
// written them, typically on the next frame. One request is in flight at a time; a new request
// replaces one that was never collected.

#include "core/GLName.h"

#include <QRect>
#include <QVector4D>
#include <vector>

class QOpenGLFramebufferObject;
class Tavrin;

class DeferredPixelRead
{
public:
    explicit DeferredPixelRead(Tavrin* core);
    ~DeferredPixelRead();
    DeferredPixelRead(const DeferredPixelRead&) = delete;
    DeferredPixelRead& operator=(const DeferredPixelRead&) = delete;

    void request(QOpenGLFramebufferObject* source, int attachment, const QRect& area);
    // True, with the pixels of the requested area in row order from the bottom row, once the
    // request has completed; false while it runs or when nothing was requested.
    bool collect(std::vector<QVector4D>& pixels);
    bool pending() const;
    // Drops a request in flight, so that a later collect does not hand out stale pixels.
    void cancel();

private:
    Tavrin* core;
    GLName packBuffer;
    int capacityBytes = 0;
    int requestedPixels = 0;
    void* fence = nullptr;
};
