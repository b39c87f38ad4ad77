/*
 * Caps RLIMIT_DATA for its lifetime at the data bytes already in use, read from VmData in
 * /proc/self/status, plus the given headroom, and restores the saved limit on destruction.
 */
#include "support/AllocationCeiling.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The data segment and private mappings in use now, as the kernel counts them for RLIMIT_DATA.
long long dataBytesInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("VmData:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    // VmData is given in kB, so 1000 kB becomes 1024000 bytes; no match counts as 0, which leaves
    // the limit unchanged.
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : 0;
}

} // namespace

AllocationCeiling::AllocationCeiling(long long headroomBytes)
{
    getrlimit(RLIMIT_DATA, &previous);
    const long long inUse = dataBytesInUse();
    if (inUse <= 0)
        return;
    rlimit ceiling = previous;
    ceiling.rlim_cur = rlim_t(inUse + headroomBytes);
    // The soft limit may not pass a finite hard limit: 200 MB in use plus 100 MB headroom under a
    // 256 MB hard limit is cut to 256 MB.
    if (previous.rlim_max != RLIM_INFINITY && ceiling.rlim_cur > previous.rlim_max)
        ceiling.rlim_cur = previous.rlim_max;
    setrlimit(RLIMIT_DATA, &ceiling);
}

AllocationCeiling::~AllocationCeiling()
{
    setrlimit(RLIMIT_DATA, &previous);
}
