#pragma once

#include <cstddef>

// How the program's allocator treats large blocks. By default it maps a freed large block's size
// into its heap threshold, so after the first frame buffers and scene buffers are freed (at a
// resize, a plug-in reload) the next ones of that size are carved from the shared heap. They then
// leave holes between long-lived blocks that the system never gets back, and the next scene's
// buffers and every frame's scratch spread over them: each reload of the sample scene left the
// program about 500 MB larger.
//
// Fixing that threshold also freezes the allocator's trim threshold at its 128 KiB default: every
// free that leaves more than that on top of the heap shrinks it, and the next allocation grows it
// again through fresh zeroed pages. The driver frees its scratch after each flush, over a thousand
// times a frame, and a structure read again found the heap its first read had used given back.
// So the heap keeps its free top, and returnFreePages() hands it back once a scene is ready.
//
// The mapping size was 1 MiB at first, and then every block above it came fresh from the system
// and faulted in all its pages again each time: a structure of 100k atoms read again cost about
// 2,200 page faults, several times the CPU time of its parse. At 8 MiB a structure read's blocks
// come from the heap and are reused with their pages in place: its atom list up to the reader's
// atom cap (942416 pointers, 7.2 MiB) and its atom block up to about 100k atoms; the larger atom
// blocks are mapped, and the reader keeps the last of them for the next one (AtomBlock). The
// canvas's sampled buffers (15.6 MiB each at 1280 x 800 with 4 samples) stay mapped.
class HeapPolicy
{
public:
    // Blocks of this size or more are mapped on their own and returned to the system when freed.
    static constexpr std::size_t largeBlockBytes = std::size_t(8) << 20;
    // Free space on top of the heap up to this size stays there when blocks are freed.
    static constexpr std::size_t keptHeapTopBytes = std::size_t(1) << 30;

    // Fixes the thresholds at largeBlockBytes and keptHeapTopBytes; false where the allocator does
    // not take the settings.
    static bool keepLargeBlocksOutOfTheHeap();
    // Hands the whole free pages left between the heap's smaller blocks, and its free top, back to
    // the system. A scene's set-up and the scene it replaced free many of them, so this runs once a
    // (re)loaded scene has drawn its first frame.
    static void returnFreePages();
};
