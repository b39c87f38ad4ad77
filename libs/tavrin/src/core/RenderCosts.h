#pragma once

// What rendering may cost and what it did cost: the memory budget that holds the render size
// (read by Tavrin::resizeGL) and the GPU time per pass, which is off unless a caller switches it on.

#include "core/PassTimer.h"

#include <QtGlobal>

class QOpenGLFunctions_4_3_Core;

class RenderCosts
{
public:
    explicit RenderCosts(QOpenGLFunctions_4_3_Core* functions);
    RenderCosts(const RenderCosts&) = delete;
    RenderCosts& operator=(const RenderCosts&) = delete;

    // The sample scene keeps about 1,000 bytes a pixel at the internal size: an 8000 x 8000
    // window renders at about 1000 x 1000 and is scaled up, while a window of 1600 x 900 still
    // renders at its own size.
    static constexpr qint64 defaultRenderMemoryBudget = qint64(1) << 30;
    // What the scenes keep at the internal size outside the registry: the molecule renderer's
    // own frame buffer (depth, colour, normals, view positions, instance ids, 24 bytes), the depth
    // copies of the layers and of the protein renderer (24 bytes), and room for read-backs.
    static constexpr qint64 renderSizeStorageBytesPerPixel = 64;
    // Bytes that everything kept at the render size may take together.
    void setRenderMemoryBudget(qint64 bytes);
    qint64 renderMemoryBudget() const;

    PassTimer& passTimer();

private:
    qint64 budget = defaultRenderMemoryBudget;
    PassTimer timer;
};
