#pragma once

// Waiting for frames of the host's canvas. How long a frame takes depends on the machine and on
// how busy it is: the software renderer shares the cores with everything else the machine runs,
// and a frame at 1920 x 1080 under a load of 40 on 8 cores took longer than any fixed bound that
// also catches a canvas that stopped drawing. So the time allowed follows the frames measured in
// this process: a multiple of the slowest frame seen so far per pixel of the canvas, scaled to the
// canvas's present size, never below a floor and never beyond the bound of every program wait.

#include "Canvas.h"
#include "PluginLayoutFixture.h"

#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>

namespace FrameWait {

// A wait allows this many times the frames' measured time...
constexpr double allowedMultiple = 20.0;
// ...and never less than this, for the first frames of a process and for small canvases.
constexpr qint64 floorMs = 30000;
// Frames of tiny canvases cost their fixed passes more than their pixels.
constexpr double smallestMegapixels = 0.1;

inline double& slowestMsPerFrameMegapixel()
{
    static double slowest = 0.0;
    return slowest;
}

inline double megapixels(const Canvas* canvas)
{
    return std::max(smallestMegapixels, double(canvas->width()) * double(canvas->height()) / 1e6);
}

// The time allowed for `count` frames of the canvas at its present size.
inline qint64 allowedMs(const Canvas* canvas, int count)
{
    const double expected = slowestMsPerFrameMegapixel() * megapixels(canvas) * count;
    return std::clamp(qint64(allowedMultiple * expected), floorMs, qint64(programWaitMs));
}

// Waits up to `allowed` ms until the canvas has drawn `count` more frames; returns whether they
// came. Each wait that ends with its frames adds to the measurement.
inline bool waitAndMeasure(const Canvas* canvas, int count, qint64 allowed)
{
    const int target = canvas->getFrameCount() + count;
    QElapsedTimer waited;
    waited.start();
    if (!waitUntil([&] { return canvas->getFrameCount() >= target; }, int(allowed)))
        return false;
    const double perFrame = double(waited.elapsed()) / double(count) / megapixels(canvas);
    slowestMsPerFrameMegapixel() = std::max(slowestMsPerFrameMegapixel(), perFrame);
    return true;
}

// The first frames of a window just shown, which include loading its scene: they take what they
// take, up to the bound of every program wait, and give the first measurement.
inline bool waitForFirstFrames(const Canvas* canvas, int count)
{
    return waitAndMeasure(canvas, count, programWaitMs);
}

// Waits until the canvas has drawn `count` more frames, in the time frames take here.
inline bool waitForFrames(const Canvas* canvas, int count)
{
    return waitAndMeasure(canvas, count, allowedMs(canvas, count));
}

} // namespace FrameWait
