#pragma once

// What rendering may cost and what it did cost: the memory budget that holds the render size
// (read by Tavrin::resizeGL) and the GPU time per pass, which is off unless a caller switches it on.

#include "core/PassTimer.h"

#include <QtGlobal>

class QOpenGLFunctions_4_3_Core;
struct DeviceMemory;

class RenderCosts
{
public:
    explicit RenderCosts(QOpenGLFunctions_4_3_Core* functions);
    RenderCosts(const RenderCosts&) = delete;
    RenderCosts& operator=(const RenderCosts&) = delete;

    // Everything whose size follows the window shares this: the window's own buffers first, the
    // storage kept at the render size (1,008 bytes a pixel for the sample scene) from what remains.
    // A canvas of a million pixels (a 1600 x 900 window beside its docks) renders at its own size,
    // even with 16 samples. A 1920 x 1080 canvas renders at about 75 % of each side with 16
    // samples, 81 % with 4. An 8000 x 8000 window gets no samples; its canvas of about 7250 x 7700
    // takes about 1.1 GiB of window buffers and renders at about 600 x 600.
    // It is the budget where nothing is known of the machine.
    static constexpr qint64 defaultRenderMemoryBudget = qint64(1408) << 20;
    // A driver that reports its video memory gets this share of it for the budget; the rest holds
    // the molecules' buffers and textures.
    static constexpr int videoMemoryBudgetShare = 2;
    // A software renderer (or a driver that reports no video memory) draws into the system's
    // memory, beside the data sets and everything else the program keeps: it gets this share of
    // the system's memory. A 3840 x 2160 window has a canvas of about 3082 x 1850 beside its
    // docks; at 1,008 bytes a pixel that takes 5.4 GiB, and its window buffers with the 4 samples
    // llvmpipe gives another 0.26 GiB. A third of a 23.5 GiB machine (7.8 GiB) holds both with
    // room to spare, and leaves two thirds to the data, the program and the rest of the system.
    static constexpr int systemMemoryBudgetShare = 3;
    // Mebibytes that replace the budget derived from the machine when set to a positive number.
    static constexpr const char* budgetVariable = "CORVANEL_RENDER_MEMORY_MIB";
    // What the scenes keep at the internal size outside the registry: the molecule renderer's
    // own frame buffer (depth, colour, normals, view positions, instance ids, 24 bytes), the depth
    // copies of the layers and of the protein renderer (24 bytes), and room for read-backs.
    static constexpr qint64 renderSizeStorageBytesPerPixel = 64;
    // The render size never drops below this many pixels, however large the window.
    static constexpr qint64 minimumRenderPixels = 256 * 256;
    // With their samples, the window's own buffers may take this share of the budget at the
    // largest size a window gets.
    static constexpr int multisampleBudgetShare = 3;

    // The budget for a machine with this memory, without the override.
    static qint64 budgetForDevice(const DeviceMemory& device);
    // The override from budgetVariable when it holds a positive number, otherwise the budget for
    // the device; an override that is not a positive number is logged and ignored.
    static qint64 budgetFor(const DeviceMemory& device);

    // Bytes that everything sized by the window may take together.
    void setRenderMemoryBudget(qint64 bytes);
    qint64 renderMemoryBudget() const;

    // The window's own buffers, for each of its pixels: colour and depth-stencil per sample of the
    // canvas's buffer, its resolved copy when multisampled, and the window system's images of the
    // window (the widgets' picture, that picture as a texture, the window surface).
    static qint64 windowBytesPerPixel(int samples);
    // The most samples, up to the wanted count and halving from it, with which the window's own
    // buffers at the given size stay within the budget's multisample share; 0 when not even two fit.
    static int samplesWithinBudget(int wanted, qint64 windowPixels, qint64 budget);
    // From now on the window's buffers (with this many samples) count against the budget; until
    // this is called no window is counted.
    void setWindowSamples(int samples);
    qint64 windowBytes(qint64 windowPixels) const;
    // What remains for the storage kept at the render size beside a window of this many pixels.
    qint64 renderStorageBudget(qint64 windowPixels) const;

    // How many times the registered frame buffers were re-created at a new size, all together.
    void countFrameBufferRebuild();
    int frameBufferRebuilds() const;

    PassTimer& passTimer();

private:
    qint64 budget = defaultRenderMemoryBudget;
    bool windowCounted = false;
    int windowSamples = 0;
    int rebuilds = 0;
    PassTimer timer;
};
