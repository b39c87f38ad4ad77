#pragma once

// What memory this process may take where it runs. A container leaves /proc/meminfo as the host
// reports it: in a memory cgroup of 1.5 GiB on a machine with 21 GB available, a load sized by
// MemAvailable grew the program until the kernel killed it at the group's limit. An address-space
// limit (ulimit -v) makes allocations fail however much the machine has. So the figures are the
// machine's, bounded by the memory cgroups the process is in (its own group and those above it,
// cgroup v1 or v2) and by its address-space limit.
//
// Every figure is read from files under a root folder, "/" for the running process, so that a
// test can lay out the files of another machine: proc/meminfo, proc/self/cgroup,
// proc/self/mountinfo (where the cgroup hierarchies are mounted), the groups' files under those
// mount points, proc/self/limits and proc/self/status.

#include <QString>
#include <QtGlobal>
#include <optional>

class QByteArray;

class ProcessMemory
{
public:
    explicit ProcessMemory(QString root = QStringLiteral("/"));

    // Bytes the process may take in all: the machine's memory (MemTotal), or the least limit of
    // its memory cgroups where that is less; 0 when unknown.
    qint64 totalBytes() const;
    // Bytes free for a new allocation without swapping: the least of MemAvailable (which counts
    // the caches the kernel gives back), each memory cgroup's limit less what the group keeps,
    // and the address-space limit less the process's size; 0 when unknown.
    qint64 availableBytes() const;

    // The figure of a "<key> <number> kB" line (/proc/meminfo, /proc/self/status) in bytes; 0
    // when the text holds none.
    static qint64 kibibyteField(const QByteArray& text, const QByteArray& key);

private:
    struct GroupLimits
    {
        std::optional<qint64> leastLimit;
        std::optional<qint64> leastFree;
    };

    GroupLimits memoryGroupLimits() const;
    void addGroupsOfHierarchy(bool unified, const QByteArray& groupPath, GroupLimits& limits) const;
    void addGroup(bool unified, const QString& folder, GroupLimits& limits) const;
    std::optional<qint64> addressSpaceLeft() const;
    QByteArray read(const QString& path) const;
    QString underRoot(const QString& path) const;

    QString root;
};
