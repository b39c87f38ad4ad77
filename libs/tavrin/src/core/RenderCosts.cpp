/*
 * Sets the render memory budget from reported video or system memory or from an environment
 * override. Estimates the bytes a pixel of the window's own buffers takes and halves the sample
 * count until those buffers fit a third of the budget. After setWindowSamples, the window's bytes
 * are taken out of what the render-size storage may use. It also counts frame buffer rebuilds and
 * owns the pass timer.
 */
#include "core/RenderCosts.h"

#include "core/DeviceMemory.h"

#include <QDebug>
#include <QString>

RenderCosts::RenderCosts(QOpenGLFunctions_4_3_Core* functions)
    : timer(functions)
{
}

qint64 RenderCosts::budgetForDevice(const DeviceMemory& device)
{
    // Video memory wins when reported: 8 GiB gives a 4 GiB budget. With system memory only, 24 GiB
    // gives 8 GiB.
    if (device.videoBytes > 0)
        return device.videoBytes / videoMemoryBudgetShare;
    if (device.systemBytes > 0)
        return device.systemBytes / systemMemoryBudgetShare;
    return defaultRenderMemoryBudget;
}

qint64 RenderCosts::budgetFor(const DeviceMemory& device)
{
    const QString text = qEnvironmentVariable(budgetVariable);
    if (text.isEmpty())
        return budgetForDevice(device);
    bool isNumber = false;
    // Trimmed, so " 512 " is accepted and becomes 512 << 20 = 536,870,912 bytes.
    const qint64 mebibytes = text.trimmed().toLongLong(&isNumber);
    // Past 2^43 MiB the byte count would overflow.
    if (isNumber && mebibytes > 0 && mebibytes < (qint64(1) << 43))
        return mebibytes << 20;
    qWarning().noquote() << QStringLiteral("%1 is \"%2\", not a positive number of MiB; the render memory budget "
                                           "follows the machine")
                                .arg(QLatin1String(budgetVariable), text);
    return budgetForDevice(device);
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
    // With 4 samples: 8 × 4 + 4 + 12 = 48 bytes a pixel; with 0 or 1 sample: 8 + 0 + 12 = 20.
    const qint64 canvasBuffer = 8 * qint64(multisampled ? samples : 1);
    const qint64 resolvedCopy = multisampled ? 4 : 0;
    const qint64 windowSystemImages = 3 * 4;
    return canvasBuffer + resolvedCopy + windowSystemImages;
}

int RenderCosts::samplesWithinBudget(int wanted, qint64 windowPixels, qint64 budget)
{
    const qint64 share = budget / multisampleBudgetShare;
    // Wanted 16 tries 16, 8, 4, 2; wanted 6 tries 6 and 3, since 3 / 2 = 1 ends the loop; wanted
    // below 2 gives 0 at once.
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
    // Before setWindowSamples this is 0, so all of the budget goes to render storage.
    return windowCounted ? windowPixels * windowBytesPerPixel(windowSamples) : 0;
}

qint64 RenderCosts::renderStorageBudget(qint64 windowPixels) const
{
    // Not clamped: window buffers larger than the budget give a negative figure.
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
