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

    static constexpr qint64 defaultRenderMemoryBudget = qint64(4) << 30;
    // Bytes that all registered frame buffers together may take at the render size.
    void setRenderMemoryBudget(qint64 bytes);
    qint64 renderMemoryBudget() const;

    PassTimer& passTimer();

private:
    qint64 budget = defaultRenderMemoryBudget;
    PassTimer timer;
};
