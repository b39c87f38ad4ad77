// What the driver and the system report of their memory, read on the test context (Mesa's
// software renderer here).
#include "core/DeviceMemory.h"
#include "support/GLTestContext.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

// llvmpipe reports the system's memory as its video memory; a software renderer counts as
// reporting none, so the budget comes from the system's memory instead.
TEST(DeviceMemoryGLTest, SoftwareRendererReportsNoVideoMemory)
{
    GLTestContext::makeCurrent();
    const QByteArray renderer(
        reinterpret_cast<const char*>(QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER)));
    ASSERT_TRUE(DeviceMemory::isSoftwareRenderer(renderer)) << renderer.constData();

    const DeviceMemory memory = DeviceMemory::ofCurrentContext();
    EXPECT_EQ(0, memory.videoBytes);
    EXPECT_EQ(DeviceMemory::systemMemoryBytes(), memory.systemBytes);
    EXPECT_GT(memory.systemBytes, qint64(1) << 30);
    EXPECT_GE(memory.maxSamples, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), QOpenGLContext::currentContext()->functions()->glGetError());
}

// The probe runs before the canvas has a context and leaves the caller's context current.
TEST(DeviceMemoryGLTest, ProbeGivesTheSameFiguresAndKeepsTheCurrentContext)
{
    GLTestContext::makeCurrent();
    QOpenGLContext* before = QOpenGLContext::currentContext();
    const DeviceMemory probed = DeviceMemory::probe();
    EXPECT_EQ(before, QOpenGLContext::currentContext());
    const DeviceMemory current = DeviceMemory::ofCurrentContext();
    EXPECT_EQ(current.videoBytes, probed.videoBytes);
    EXPECT_EQ(current.systemBytes, probed.systemBytes);
    EXPECT_EQ(current.maxSamples, probed.maxSamples);
}

TEST(DeviceMemoryTest, RendererNamesOfSoftwareRasterisers)
{
    for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "SWR (LLVM 12)"})
        EXPECT_TRUE(DeviceMemory::isSoftwareRenderer(name)) << name;
    for (const char* name : {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6, DRM 3.49)", "NVIDIA GeForce RTX 3070/PCIe/SSE2",
                             "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"})
        EXPECT_FALSE(DeviceMemory::isSoftwareRenderer(name)) << name;
}

// The figure a load of many instances is weighed against: MemAvailable, not MemFree (which leaves
// out the caches the kernel gives back); a text without it, or with a figure that is no number,
// gives 0, "unknown".
TEST(DeviceMemoryTest, AvailableMemoryIsMemAvailableOfMeminfo)
{
    const struct
    {
        const char* name;
        QByteArray meminfo;
        qint64 bytes;
    } cases[] = {
        {"kernel's layout", "MemTotal:       24681836 kB\nMemFree:         3170288 kB\nMemAvailable:   21511004 kB\n"
                            "Buffers:          171052 kB\n",
         qint64(21511004) << 10},
        {"last line without its end", "MemFree: 100 kB\nMemAvailable: 2048 kB", qint64(2048) << 10},
        {"no MemAvailable (kernels before 3.14)", "MemTotal: 1000 kB\nMemFree: 500 kB\n", 0},
        {"no number", "MemAvailable: many kB\n", 0},
        {"another unit", "MemAvailable: 2048 MB\n", 0},
        {"empty", "", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.bytes, DeviceMemory::availableBytesOfMeminfo(row.meminfo));
    }
    const qint64 available = DeviceMemory::availableSystemBytes();
    EXPECT_GT(available, 0) << "this machine's kernel reports MemAvailable";
    EXPECT_LE(available, DeviceMemory::systemMemoryBytes());
}
