#include "core/RenderCosts.h"

RenderCosts::RenderCosts(QOpenGLFunctions_4_3_Core* functions)
    : timer(functions)
{
}

void RenderCosts::setRenderMemoryBudget(qint64 bytes)
{
    budget = bytes;
}

qint64 RenderCosts::renderMemoryBudget() const
{
    return budget;
}

qint64 RenderCosts::windowBytesPerPixel(int samples)
{
    const bool multisampled = samples > 1;
    const qint64 canvasBuffer = 8 * qint64(multisampled ? samples : 1);
    const qint64 resolvedCopy = multisampled ? 4 : 0;
    const qint64 windowSystemImages = 3 * 4;
    return canvasBuffer + resolvedCopy + windowSystemImages;
}

int RenderCosts::samplesWithinBudget(int wanted, qint64 windowPixels, qint64 budget)
{
    const qint64 share = budget / multisampleBudgetShare;
    for (int samples = wanted; samples >= 2; samples /= 2) {
        if (windowPixels * windowBytesPerPixel(samples) <= share)
            return samples;
    }
    return 0;
}

void RenderCosts::setWindowSamples(int samples)
{
    windowCounted = true;
    windowSamples = samples;
}

qint64 RenderCosts::windowBytes(qint64 windowPixels) const
{
    return windowCounted ? windowPixels * windowBytesPerPixel(windowSamples) : 0;
}

qint64 RenderCosts::renderStorageBudget(qint64 windowPixels) const
{
    return budget - windowBytes(windowPixels);
}

void RenderCosts::countFrameBufferRebuild()
{
    ++rebuilds;
}

int RenderCosts::frameBufferRebuilds() const
{
    return rebuilds;
}

PassTimer& RenderCosts::passTimer()
{
    return timer;
}
