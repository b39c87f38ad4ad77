/*
 * Gathers the figures rendering is budgeted on: video memory as the driver reports it, the
 * process's system memory, and the largest sample count. ofCurrentContext queries whatever context
 * is current. probe makes a throwaway context on an offscreen surface, queries it the same way,
 * then puts the caller's context back. reportedVideoBytes tries the vendor extensions one after
 * another and takes the first that applies. System figures are read through ProcessMemory.
 */
#include "core/DeviceMemory.h"

#include "core/ProcessMemory.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtPlatformHeaders/QGLXNativeContext>
#include <algorithm>

namespace {

// GL_NVX_gpu_memory_info and GL_ATI_meminfo, in kibibytes.
constexpr GLenum dedicatedVideoMemoryNvx = 0x9047;
constexpr GLenum textureFreeMemoryAti = 0x87FC;
// GLX_MESA_query_renderer: video memory in mebibytes, and whether the renderer is accelerated.
constexpr int rendererAcceleratedMesa = 0x8186;
constexpr int rendererVideoMemoryMesa = 0x8187;
using QueryRendererInteger = int (*)(int attribute, unsigned int* value);

// Mesa's query goes through GLX, so it is asked only of a Mesa driver on a GLX context.
QueryRendererInteger mesaRendererQuery(QOpenGLContext* context, const QByteArray& version)
{
    if (!version.contains("Mesa") || !context->nativeHandle().canConvert<QGLXNativeContext>())
        return nullptr;
    // Null when the driver exports no such function, so the caller skips the Mesa query.
    return reinterpret_cast<QueryRendererInteger>(context->getProcAddress("glXQueryCurrentRendererIntegerMESA"));
}

qint64 reportedVideoBytes(QOpenGLContext* context, QOpenGLFunctions* functions)
{
    const QByteArray renderer(reinterpret_cast<const char*>(functions->glGetString(GL_RENDERER)));
    const QByteArray version(reinterpret_cast<const char*>(functions->glGetString(GL_VERSION)));
    // Checked before any extension, because llvmpipe would otherwise report the system's memory as
    // video memory.
    if (DeviceMemory::isSoftwareRenderer(renderer))
        return 0;
    if (context->hasExtension("GL_NVX_gpu_memory_info")) {
        GLint kib = 0;
        functions->glGetIntegerv(dedicatedVideoMemoryNvx, &kib);
        // Shifting by 10 turns kibibytes into bytes: 8192 KiB gives 8388608 bytes.
        return qint64(kib) << 10;
    }
    if (context->hasExtension("GL_ATI_meminfo")) {
        // The query writes four integers, so the array needs all four slots; only the first is
        // used.
        GLint pool[4] = {};
        functions->glGetIntegerv(textureFreeMemoryAti, pool);
        return qint64(pool[0]) << 10;
    }
    if (QueryRendererInteger query = mesaRendererQuery(context, version)) {
        unsigned int accelerated = 0;
        unsigned int mib = 0;
        // Each query returns zero on failure. A renderer that is not accelerated, or a failed
        // query, leaves the result at 0. Mebibytes shift by 20: 2048 MiB gives 2147483648 bytes.
        if (query(rendererAcceleratedMesa, &accelerated) && accelerated && query(rendererVideoMemoryMesa, &mib))
            return qint64(mib) << 20;
    }
    return 0;
}

} // namespace

DeviceMemory DeviceMemory::ofCurrentContext()
{
    DeviceMemory memory;
    memory.systemBytes = systemMemoryBytes();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // With no current context, only the system's memory is filled in.
    if (!context)
        return memory;
    QOpenGLFunctions* functions = context->functions();
    // A negative figure from the driver is clamped to 0.
    memory.videoBytes = std::max<qint64>(0, reportedVideoBytes(context, functions));
    GLint samples = 0;
    functions->glGetIntegerv(GL_MAX_SAMPLES, &samples);
    memory.maxSamples = samples;
    return memory;
}

DeviceMemory DeviceMemory::probe()
{
    // The caller's context and surface are saved so they can be made current again once the probe
    // is done.
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    DeviceMemory memory;
    if (context.create() && context.makeCurrent(&surface)) {
        memory = ofCurrentContext();
        context.doneCurrent();
    } else {
        memory.systemBytes = systemMemoryBytes();
    }
    // Restored even when the probe context failed, so the caller finds its own context current as
    // before.
    if (previous)
        previous->makeCurrent(previousSurface);
    return memory;
}

qint64 DeviceMemory::systemMemoryBytes()
{
    return ProcessMemory().totalBytes();
}

qint64 DeviceMemory::availableSystemBytes()
{
    return ProcessMemory().availableBytes();
}

qint64 DeviceMemory::availableBytesOfMeminfo(const QByteArray& meminfo)
{
    return ProcessMemory::kibibyteField(meminfo, "MemAvailable:");
}

bool DeviceMemory::isSoftwareRenderer(const QByteArray& rendererName)
{
    // Matching is on the lowercased name and by substring, so a renderer name with more words
    // around it still matches.
    const QByteArray name = rendererName.toLower();
    for (const char* software : {"llvmpipe", "softpipe", "software", "swrast", "swr "})
        if (name.contains(software))
            return true;
    return false;
}
