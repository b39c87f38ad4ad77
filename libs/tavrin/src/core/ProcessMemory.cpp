#include "core/ProcessMemory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <algorithm>
#include <utility>

namespace {

// The files read are a few kilobytes; mountinfo grows with the mounts.
constexpr qint64 maxFileBytes = qint64(1) << 20;

void keepLeast(std::optional<qint64>& least, std::optional<qint64> figure)
{
    if (figure && (!least || *figure < *least))
        least = figure;
}

// A figure of a cgroup file in bytes. An unlimited group says "max" (v2), which is no number, or
// a figure near 2^63 (v1), which any other figure is below.
std::optional<qint64> byteFigure(const QByteArray& text)
{
    bool isNumber = false;
    const qint64 bytes = text.trimmed().toLongLong(&isNumber);
    return isNumber && bytes >= 0 ? std::optional<qint64>(bytes) : std::nullopt;
}

// The figure of a "<key> <bytes>" line of a group's memory.stat.
std::optional<qint64> statField(const QByteArray& stat, const QByteArray& key)
{
    for (const QByteArray& line : stat.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && fields[0] == key)
            return byteFigure(fields[1]);
    }
    return std::nullopt;
}

// mountinfo writes a blank, a tab, a line end or a backslash of a path as "\" and three octal digits.
QString unescapedMountPath(const QByteArray& field)
{
    QByteArray path;
    for (int i = 0; i < field.size(); ++i) {
        const QByteArray digits = field.mid(i + 1, 3);
        bool isOctal = false;
        const int code = digits.size() == 3 ? digits.toInt(&isOctal, 8) : 0;
        if (field[i] == '\\' && isOctal && code < 256) {
            path.append(char(code));
            i += 3;
        } else {
            path.append(field[i]);
        }
    }
    return QString::fromUtf8(path);
}

struct Mount
{
    // The folder of the hierarchy mounted there, as /proc/self/cgroup names groups.
    QByteArray root;
    QString point;
};

// Where the hierarchy holding the memory controller is mounted: a "cgroup" mount with the
// "memory" option (v1), or the "cgroup2" mount (v2). A line reads "36 31 0:32 / /sys/fs/cgroup/memory
// rw,relatime - cgroup cgroup rw,memory": its own optional fields end at the "-".
std::optional<Mount> hierarchyMount(const QByteArray& mountinfo, bool unified)
{
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int separator = fields.indexOf("-");
        if (separator < 5 || separator + 3 >= fields.size())
            continue;
        const QByteArray& type = fields[separator + 1];
        const bool matches = unified ? type == "cgroup2"
                                     : type == "cgroup" && fields[separator + 3].split(',').contains("memory");
        if (matches)
            return Mount{fields[3], unescapedMountPath(fields[4])};
    }
    return std::nullopt;
}

// The folders of the process's group and of the groups above it up to the mount point, the
// process's own first. A group outside what the mount shows (another cgroup namespace's) is
// taken as the mount point itself.
QStringList groupFolders(const Mount& mount, const QByteArray& groupPath)
{
    const QByteArray mountRoot = mount.root.endsWith('/') ? mount.root : mount.root + '/';
    QByteArray relative;
    if ((groupPath + '/').startsWith(mountRoot))
        relative = groupPath.mid(mountRoot.size());
    QList<QByteArray> parts = relative.split('/');
    parts.removeAll(QByteArray());
    if (parts.contains("..") || parts.contains("."))
        parts.clear();
    QStringList folders;
    for (int count = parts.size(); count >= 0; --count) {
        QString folder = mount.point;
        for (int i = 0; i < count; ++i)
            folder += QLatin1Char('/') + QString::fromUtf8(parts[i]);
        folders << folder;
    }
    return folders;
}

} // namespace

ProcessMemory::ProcessMemory(QString root)
    : root(std::move(root))
{
}

qint64 ProcessMemory::totalBytes() const
{
    std::optional<qint64> least;
    const qint64 machineBytes = kibibyteField(read(QStringLiteral("/proc/meminfo")), "MemTotal:");
    if (machineBytes > 0)
        least = machineBytes;
    keepLeast(least, memoryGroupLimits().leastLimit);
    return least.value_or(0);
}

qint64 ProcessMemory::availableBytes() const
{
    std::optional<qint64> least;
    const qint64 machineBytes = kibibyteField(read(QStringLiteral("/proc/meminfo")), "MemAvailable:");
    if (machineBytes > 0)
        least = machineBytes;
    keepLeast(least, memoryGroupLimits().leastFree);
    keepLeast(least, addressSpaceLeft());
    if (!least)
        return 0;
    // A group at its limit has nothing free; callers take 0 for "unknown".
    return std::max<qint64>(*least, 1);
}

qint64 ProcessMemory::kibibyteField(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3 || fields[0] != key || fields[2] != "kB")
            continue;
        bool isNumber = false;
        const qint64 kibibytes = fields[1].toLongLong(&isNumber);
        // Past 2^53 kB the byte count would overflow.
        return isNumber && kibibytes > 0 && kibibytes < (qint64(1) << 53) ? kibibytes << 10 : 0;
    }
    return 0;
}

ProcessMemory::GroupLimits ProcessMemory::memoryGroupLimits() const
{
    // Lines read "4:memory:/some/path" (v1, one line a hierarchy, controllers comma-separated) and
    // "0::/some/path" (v2). A machine may have both: the memory controller is in one of them.
    GroupLimits limits;
    for (const QByteArray& line : read(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const int first = line.indexOf(':');
        const int second = line.indexOf(':', first + 1);
        if (first < 0 || second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QByteArray groupPath = line.mid(second + 1);
        if (line.left(first) == "0" && controllers.isEmpty())
            addGroupsOfHierarchy(true, groupPath, limits);
        else if (controllers.split(',').contains("memory"))
            addGroupsOfHierarchy(false, groupPath, limits);
    }
    return limits;
}

void ProcessMemory::addGroupsOfHierarchy(bool unified, const QByteArray& groupPath, GroupLimits& limits) const
{
    const std::optional<Mount> mount = hierarchyMount(read(QStringLiteral("/proc/self/mountinfo")), unified);
    if (!mount)
        return;
    // A group's limit holds for the groups below it too, however much higher theirs is.
    for (const QString& folder : groupFolders(*mount, groupPath))
        addGroup(unified, folder, limits);
}

void ProcessMemory::addGroup(bool unified, const QString& folder, GroupLimits& limits) const
{
    const std::optional<qint64> limit =
        byteFigure(read(folder + (unified ? QStringLiteral("/memory.max") : QStringLiteral("/memory.limit_in_bytes"))));
    if (!limit)
        return;
    keepLeast(limits.leastLimit, limit);
    const std::optional<qint64> usage =
        byteFigure(read(folder + (unified ? QStringLiteral("/memory.current") : QStringLiteral("/memory.usage_in_bytes"))));
    if (!usage) {
        keepLeast(limits.leastFree, limit);
        return;
    }
    // The usage counts the group's page cache, which a file read fills up to the limit; the cache
    // not used lately goes first when the group needs room, as MemAvailable counts it free.
    const std::optional<qint64> reclaimable = statField(
        read(folder + QStringLiteral("/memory.stat")), unified ? QByteArrayLiteral("inactive_file") : QByteArrayLiteral("total_inactive_file"));
    const qint64 kept = std::max<qint64>(0, *usage - reclaimable.value_or(0));
    keepLeast(limits.leastFree, std::max<qint64>(0, *limit - kept));
}

std::optional<qint64> ProcessMemory::addressSpaceLeft() const
{
    // "Max address space         unlimited            unlimited            bytes": the soft
    // limit is the one an allocation meets.
    const QByteArray name = "Max address space";
    for (const QByteArray& line : read(QStringLiteral("/proc/self/limits")).split('\n')) {
        if (!line.startsWith(name))
            continue;
        const std::optional<qint64> limit = byteFigure(line.mid(name.size()).simplified().split(' ').value(0));
        if (!limit)
            return std::nullopt;
        const qint64 size = kibibyteField(read(QStringLiteral("/proc/self/status")), "VmSize:");
        return std::max<qint64>(0, *limit - size);
    }
    return std::nullopt;
}

QByteArray ProcessMemory::read(const QString& path) const
{
    // The files of /proc report a size of 0 and are read to their end.
    QFile file(underRoot(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(maxFileBytes);
}

QString ProcessMemory::underRoot(const QString& path) const
{
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}
