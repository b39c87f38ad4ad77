#pragma once

// What memory the machine offers to rendering, as the OpenGL driver and the system report it.
// A software renderer draws into the system's memory and Mesa's llvmpipe reports the system's
// memory as its video memory: a software renderer therefore counts as reporting none.

#include <QtGlobal>

class QByteArray;

struct DeviceMemory
{
    // Bytes of video memory the driver reports; 0 when it reports none or renders in software.
    qint64 videoBytes = 0;
    // Bytes of the system's memory the process may take: the machine's, or its memory cgroup's
    // limit where less; 0 when unknown.
    qint64 systemBytes = 0;
    // The most samples a multisampled buffer may have (GL_MAX_SAMPLES); 0 when unknown.
    int maxSamples = 0;

    // Reads the figures through the current context.
    static DeviceMemory ofCurrentContext();
    // The same through a short-lived context of the default format, for a caller whose own
    // context does not exist yet; without one only the system's memory is known.
    static DeviceMemory probe();
    // What the process may take in all (ProcessMemory::totalBytes).
    static qint64 systemMemoryBytes();
    // Bytes free for a new allocation without swapping, within the memory cgroups and the
    // address-space limit of the process (ProcessMemory::availableBytes); 0 when unknown.
    static qint64 availableSystemBytes();
    // MemAvailable of a /proc/meminfo text in bytes; 0 when it holds none.
    static qint64 availableBytesOfMeminfo(const QByteArray& meminfo);
    // Whether the renderer names a software rasteriser.
    static bool isSoftwareRenderer(const QByteArray& rendererName);
};
