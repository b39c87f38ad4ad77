/*
 * Compares an instance count times the fixed cost per instance with half of the free memory that a
 * probe reports, and words a refusal with rounded sizes. The default constructor delegates to the
 * system probe. An empty probe, or one reporting zero or less, lets every count pass.
 */
#include "rules/LoadMemoryCheck.h"

#include "core/DeviceMemory.h"

#include <utility>

namespace {

// Mebibytes, or kibibytes below one mebibyte, rounded to the nearest.
QString memoryText(qint64 bytes)
{
    constexpr qint64 kibibyte = qint64(1) << 10;
    constexpr qint64 mebibyte = qint64(1) << 20;
    if (bytes < mebibyte)
        return QStringLiteral("%1 KiB").arg((bytes + kibibyte / 2) / kibibyte);
    return QStringLiteral("%1 MiB").arg((bytes + mebibyte / 2) / mebibyte);
}

} // namespace

LoadMemoryCheck::LoadMemoryCheck()
    : LoadMemoryCheck(&DeviceMemory::availableSystemBytes)
{
}

LoadMemoryCheck::LoadMemoryCheck(FreeMemoryProbe probe)
    : freeMemory(std::move(probe))
{
}

QString LoadMemoryCheck::problem(int instanceCount) const
{
    const qint64 freeBytes = freeMemory ? freeMemory() : 0;
    // Unknown memory or a count of zero or less is never a problem.
    if (freeBytes <= 0 || instanceCount <= 0)
        return QString();
    // E.g. 8 GiB free allows 4 GiB; 2,000,000 instances need 5,120,000,000 bytes, about 4883 MiB,
    // so the text names the count and all three sizes.
    const qint64 allowedBytes = freeBytes / freeMemoryShare;
    const qint64 neededBytes = qint64(instanceCount) * bytesPerLoadedInstance;
    if (neededBytes <= allowedBytes)
        return QString();
    return QStringLiteral("%1 instances would take about %2, more than %3, half of the %4 of memory free")
        .arg(instanceCount)
        .arg(memoryText(neededBytes), memoryText(allowedBytes), memoryText(freeBytes));
}
