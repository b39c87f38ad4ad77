#pragma once

// Whether the instances a text model would add fit in the memory the machine has free. Load Model
// asks before it makes a single instance, and Save Model asks so that it can warn, while the scene
// is still there, of a file that Load Model would refuse. Every instance a load makes stays in
// memory as long as the scene holds it, so a file beyond the machine would otherwise grow the
// program until the system refuses an allocation, taking the scene with it.

#include <QString>
#include <QtGlobal>
#include <functional>

class LoadMemoryCheck
{
public:
    // What one loaded instance keeps, measured through the running program (RelWithDebInfo, Mesa's
    // llvmpipe): the growth of its resident memory (VmHWM after the load and its first frames, less
    // VmRSS before it) loading text models of short lines, half of them of each of two sample
    // ingredients: 100,000 lines 249,104 KiB (2,551 bytes an instance), 300,000 lines 645,440 KiB
    // (2,203 bytes), 1,000,000 lines 1,897,476 and 1,999,992 KiB in two runs (1,943 and 2,048
    // bytes). It holds the element and its entry in the registries and the collision structure,
    // the renderer's arrays and their GPU copies (in the system's memory under a software
    // renderer), the lines read, and the room the arrays take while they grow. The storage of the
    // sphere batches grows with the instances up to 128 MiB, which is why fewer instances cost
    // more each; the figure is above the largest.
    static constexpr qint64 bytesPerLoadedInstance = 2560;
    // A load may take this share of the memory free: the rest is for the frames that follow, for
    // the other programs and for what the figure above does not foresee. The render budget is
    // taken from the machine's memory in the same way.
    static constexpr int freeMemoryShare = 2;

    // Tells the bytes the machine has free; 0 when unknown.
    using FreeMemoryProbe = std::function<qint64()>;

    // Asks the system where the program runs: the machine's memory available, within the memory
    // cgroups and the address-space limit of the process (DeviceMemory::availableSystemBytes).
    LoadMemoryCheck();
    explicit LoadMemoryCheck(FreeMemoryProbe probe);

    // Why the instances would not fit: "<count> instances would take about <n> MiB, more than
    // <m> MiB, half of the <f> MiB of memory free" (KiB below a MiB); empty when they fit or
    // nothing is known of the machine's memory.
    QString problem(int instanceCount) const;

private:
    FreeMemoryProbe freeMemory;
};
