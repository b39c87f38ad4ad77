// The memory a process may take, read from the files of machines laid out in a folder: the
// machine's figures, the memory cgroups (v1 and v2) the process is in, and its address-space limit.
#include "core/DeviceMemory.h"
#include "core/ProcessMemory.h"
#include "core/RenderCosts.h"

#include "support/TemporaryFolder.h"

#include <QMap>
#include <gtest/gtest.h>
#include <ostream>

namespace {

constexpr qint64 mib = qint64(1) << 20;
constexpr qint64 gib = qint64(1) << 30;

using Files = QMap<QString, QByteArray>;

// A machine of 24 GiB with 20 GiB available, as /proc/meminfo says inside a container too.
const QByteArray meminfo = "MemTotal:       25165824 kB\nMemFree:         3170288 kB\n"
                           "MemAvailable:   20971520 kB\nBuffers:          171052 kB\n";

// The hierarchies as mounted on a machine with cgroup v1 and v2 side by side, and on one with v2
// alone; each mountinfo line ends its optional fields with "-".
const QByteArray hybridMounts = "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
                                "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
                                "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
                                "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
const QByteArray unifiedMounts = "24 29 0:22 / /proc rw,nosuid - proc proc rw\n"
                                 "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev shared:9 - cgroup2 cgroup2 rw,nsdelegate\n";
// A container without a cgroup namespace sees its own group mounted, and named by its full path.
const QByteArray containerMounts =
    "612 590 0:26 /docker/4f1c /sys/fs/cgroup ro,nosuid master:9 - cgroup2 cgroup ro,nsdelegate\n";

// v1: the process in process_api/job; a sibling group with a small limit is none of its business.
const QByteArray v1Cgroup = "9:name=systemd:/\n4:memory:/process_api/job\n1:cpu:/\n0::/\n";
const QString v1Group = "sys/fs/cgroup/memory/process_api/job/";
const QString v1Parent = "sys/fs/cgroup/memory/process_api/";
const QString v1Sibling = "sys/fs/cgroup/memory/process_api/other/";
// What an unlimited v1 group reports.
const QByteArray v1Unlimited = "9223372036854771712\n";

const QByteArray v2Cgroup = "0::/app.slice/job.scope\n";
const QString v2Group = "sys/fs/cgroup/app.slice/job.scope/";
const QString v2Parent = "sys/fs/cgroup/app.slice/";

QByteArray figure(qint64 bytes)
{
    return QByteArray::number(bytes) + '\n';
}

// The files of a machine, with the row's own files over them.
Files laidOver(Files files, const Files& more)
{
    for (auto file = more.cbegin(); file != more.cend(); ++file)
        files.insert(file.key(), file.value());
    return files;
}

Files machine(const Files& more)
{
    return laidOver({{"proc/meminfo", meminfo}}, more);
}

Files v1Machine(const Files& more)
{
    return machine(laidOver({{"proc/self/cgroup", v1Cgroup},
                             {"proc/self/mountinfo", hybridMounts},
                             {v1Parent + "memory.limit_in_bytes", v1Unlimited},
                             {v1Parent + "memory.usage_in_bytes", figure(5 * gib)},
                             {v1Sibling + "memory.limit_in_bytes", figure(100 * mib)},
                             {v1Sibling + "memory.usage_in_bytes", figure(10 * mib)},
                             {"sys/fs/cgroup/memory/memory.limit_in_bytes", v1Unlimited}},
                            more));
}

Files v2Machine(const Files& more)
{
    return machine(laidOver({{"proc/self/cgroup", v2Cgroup},
                             {"proc/self/mountinfo", unifiedMounts},
                             {v2Parent + "memory.max", "max\n"},
                             {v2Parent + "memory.current", figure(6 * gib)}},
                            more));
}

void layOut(const TemporaryFolder& root, const Files& files)
{
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        root.write(file.key(), file.value());
}

struct MemoryCase
{
    const char* name;
    Files files;
    qint64 availableBytes;
    qint64 totalBytes;
};

void PrintTo(const MemoryCase& row, std::ostream* out)
{
    *out << row.name;
}

class ProcessMemoryTest : public testing::TestWithParam<MemoryCase>
{
};

// The least of what the machine, each memory cgroup from the process's own upwards and the
// address-space limit leave. MemAvailable alone let a load grow the program past its group's
// limit of 1.5 GiB on a machine with 21 GB available, and the kernel killed it.
TEST_P(ProcessMemoryTest, FreeMemoryIsTheLeastOfMachineGroupsAndAddressSpace)
{
    const MemoryCase& row = GetParam();
    const TemporaryFolder root;
    layOut(root, row.files);
    const ProcessMemory memory(root.path());
    EXPECT_EQ(memory.availableBytes(), row.availableBytes) << memory.availableBytes() / double(mib) << " MiB";
    EXPECT_EQ(memory.totalBytes(), row.totalBytes) << memory.totalBytes() / double(mib) << " MiB";
}

const MemoryCase memoryCases[] = {
    {"no cgroup files", machine({}), 20 * gib, 24 * gib},
    {"v1 limit less usage", v1Machine({{v1Group + "memory.limit_in_bytes", figure(1536 * mib)},
                                       {v1Group + "memory.usage_in_bytes", figure(300 * mib)}}),
     1236 * mib, 1536 * mib},
    {"v1 unlimited", v1Machine({{v1Group + "memory.limit_in_bytes", v1Unlimited},
                                {v1Group + "memory.usage_in_bytes", figure(300 * mib)}}),
     20 * gib, 24 * gib},
    {"v1 limit of the group above",
     v1Machine({{v1Group + "memory.limit_in_bytes", v1Unlimited},
                {v1Group + "memory.usage_in_bytes", figure(100 * mib)},
                {v1Parent + "memory.limit_in_bytes", figure(gib)},
                {v1Parent + "memory.usage_in_bytes", figure(200 * mib)}}),
     824 * mib, gib},
    {"v1 cache not used lately counts free",
     v1Machine({{v1Group + "memory.limit_in_bytes", figure(1536 * mib)},
                {v1Group + "memory.usage_in_bytes", figure(1400 * mib)},
                {v1Group + "memory.stat", "cache 1300000000\ninactive_file 2\ntotal_inactive_file " + figure(gib)}}),
     1160 * mib, 1536 * mib},
    {"v1 usage missing", v1Machine({{v1Group + "memory.limit_in_bytes", figure(1536 * mib)}}), 1536 * mib, 1536 * mib},
    {"v1 group at its limit", v1Machine({{v1Group + "memory.limit_in_bytes", figure(1536 * mib)},
                                         {v1Group + "memory.usage_in_bytes", figure(1536 * mib)}}),
     1, 1536 * mib},
    {"v1 group files missing", v1Machine({}), 20 * gib, 24 * gib},
    {"v2 max less current", v2Machine({{v2Group + "memory.max", figure(2 * gib)},
                                       {v2Group + "memory.current", figure(500 * mib)},
                                       {v2Group + "memory.stat", "anon 1\ninactive_file " + figure(100 * mib)}}),
     1648 * mib, 2 * gib},
    {"v2 max", v2Machine({{v2Group + "memory.max", "max\n"}, {v2Group + "memory.current", figure(500 * mib)}}),
     20 * gib, 24 * gib},
    {"v2 limit of the group above", v2Machine({{v2Group + "memory.max", "max\n"},
                                               {v2Parent + "memory.max", figure(3 * gib)},
                                               {v2Parent + "memory.current", figure(gib)}}),
     2 * gib, 3 * gib},
    {"v2 group files missing", v2Machine({}), 20 * gib, 24 * gib},
    {"v2 group of a container", machine({{"proc/self/cgroup", "0::/docker/4f1c\n"},
                                         {"proc/self/mountinfo", containerMounts},
                                         {"sys/fs/cgroup/memory.max", figure(4 * gib)},
                                         {"sys/fs/cgroup/memory.current", figure(gib)}}),
     3 * gib, 4 * gib},
    {"v2 mount point with a blank", machine({{"proc/self/cgroup", "0::/job\n"},
                                             {"proc/self/mountinfo", "30 23 0:26 / /cg\\040v2 rw - cgroup2 none rw\n"},
                                             {"cg v2/job/memory.max", figure(gib)},
                                             {"cg v2/job/memory.current", figure(gib / 2)}}),
     gib / 2, gib},
    {"address-space limit less the process's size",
     machine({{"proc/self/limits", "Limit                     Soft Limit           Hard Limit           Units     \n"
                                   "Max stack size            8388608              unlimited            bytes     \n"
                                   "Max address space         4294967296           unlimited            bytes     \n"},
              {"proc/self/status", "Name:\tcorvanel\nVmPeak:\t 2000000 kB\nVmSize:\t 1048576 kB\n"}}),
     3 * gib, 24 * gib},
    {"no address-space limit",
     machine({{"proc/self/limits", "Max address space         unlimited            unlimited            bytes     \n"},
              {"proc/self/status", "VmSize:\t 1048576 kB\n"}}),
     20 * gib, 24 * gib},
    {"machine the least", v1Machine({{"proc/meminfo", "MemTotal: 4194304 kB\nMemAvailable: 1048576 kB\n"},
                                     {v1Group + "memory.limit_in_bytes", figure(3 * gib)},
                                     {v1Group + "memory.usage_in_bytes", figure(gib)},
                                     {"proc/self/limits", "Max address space 8589934592 unlimited bytes\n"}}),
     gib, 3 * gib},
    {"nothing known", {}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Machines, ProcessMemoryTest, testing::ValuesIn(memoryCases));

// The render budget takes its share of what the process may take: a software renderer in a group
// of 1.5 GiB on a 24 GiB machine gets a third of the group, not 8 GiB it would be killed for.
TEST(ProcessMemoryRenderBudgetTest, SoftwareBudgetIsAShareOfTheGroupLimit)
{
    qunsetenv(RenderCosts::budgetVariable);
    const TemporaryFolder root;
    layOut(root, v1Machine({{v1Group + "memory.limit_in_bytes", figure(1536 * mib)},
                            {v1Group + "memory.usage_in_bytes", figure(300 * mib)}}));
    const DeviceMemory device{0, ProcessMemory(root.path()).totalBytes(), 4};
    EXPECT_EQ(RenderCosts::budgetFor(device), 512 * mib);
}

// The figures of the machine the test runs on are read from its own files.
TEST(ProcessMemoryOfThisMachineTest, FiguresAreWithinTheMachine)
{
    const ProcessMemory memory;
    EXPECT_GT(memory.availableBytes(), 0);
    EXPECT_LE(memory.availableBytes(), memory.totalBytes());
}

} // namespace
