/*
 * Sets up one of four ways a save to a path can fail, runs a save callback against it and reports
 * whether the earlier state survived. The constructor prepares the target, as a device node, a
 * file blocking the parent folder or a file holding oldContents, and sets reason when it cannot.
 * runSave adds a FileSizeCeiling for the two size cases only, and leftIntact checks the matching
 * condition afterwards, so the three are used in that order.
 */
#include "support/FailingSaveTarget.h"

#include "support/FileSizeCeiling.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Fewer bytes than any save writes, more than none.
constexpr rlim_t roomLeftOnTheDisk = 4;

} // namespace

const QByteArray FailingSaveTarget::oldContents = QByteArrayLiteral("old contents that must survive\n");

const char* saveFailureName(SaveFailure failure)
{
    switch (failure) {
    case SaveFailure::FullDevice:
        return "FullDevice";
    case SaveFailure::ParentIsFile:
        return "ParentIsFile";
    case SaveFailure::FileSizeLimit:
        return "FileSizeLimit";
    case SaveFailure::DiskFillsUp:
        return "DiskFillsUp";
    }
    return "Unknown";
}

// Lets GoogleTest print a failure by its name in parameterised test output.
void PrintTo(SaveFailure failure, std::ostream* out)
{
    *out << saveFailureName(failure);
}

FailingSaveTarget::FailingSaveTarget(SaveFailure failure, const QString& path)
    : failure(failure)
    , targetPath(path)
{
    const QString folder = QFileInfo(path).path();
    switch (failure) {
    case SaveFailure::FullDevice: {
        QDir().mkpath(folder);
        // A save that wrongly renames over the device then replaces this copy, never /dev/full.
        const dev_t fullDevice = makedev(1, 7);
        if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, fullDevice) == 0)
            break;
        // Only root could rename over /dev/full, and root can make the copy.
        if (geteuid() == 0)
            reason = QStringLiteral("cannot make a device node at ") + path;
        else
            targetPath = QStringLiteral("/dev/full");
        break;
    }
    case SaveFailure::ParentIsFile:
        // The folder is removed and a file written under its name, so the target's parent is a
        // regular file.
        QDir(folder).removeRecursively();
        blockingFile = folder;
        if (!TestFiles::write(blockingFile, oldContents))
            reason = QStringLiteral("cannot write ") + blockingFile;
        break;
    case SaveFailure::FileSizeLimit:
    case SaveFailure::DiskFillsUp:
        // The target starts with oldContents, which leftIntact compares against after the save.
        if (!TestFiles::write(path, oldContents))
            reason = QStringLiteral("cannot write ") + path;
        break;
    }
}

bool FailingSaveTarget::runSave(const std::function<bool(const QString& path)>& save) const
{
    switch (failure) {
    case SaveFailure::FileSizeLimit: {
        // The ceiling lives only inside this block, so it is lifted as soon as save returns.
        const FileSizeCeiling limit(0);
        return save(targetPath);
    }
    case SaveFailure::DiskFillsUp: {
        const FileSizeCeiling limit(roomLeftOnTheDisk);
        return save(targetPath);
    }
    default:
        return save(targetPath);
    }
}

bool FailingSaveTarget::leftIntact() const
{
    switch (failure) {
    case SaveFailure::FullDevice:
        return isCharacterDevice();
    case SaveFailure::ParentIsFile:
        return QFileInfo(blockingFile).isFile() && TestFiles::read(blockingFile) == oldContents;
    case SaveFailure::FileSizeLimit:
    case SaveFailure::DiskFillsUp:
        // Besides the old bytes, the folder must hold exactly one file, hidden ones included, so a
        // leftover temporary file beside the target also fails.
        return TestFiles::read(targetPath) == oldContents
               && QDir(QFileInfo(targetPath).path()).entryList(QDir::Files | QDir::Hidden).size() == 1;
    }
    return false;
}

bool FailingSaveTarget::isCharacterDevice() const
{
    struct stat status {};
    // False when stat fails, as when the node was removed.
    return stat(QFile::encodeName(targetPath).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}
