#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <iosfwd>

// Targets a save must fail on even when the tests run as root, whom folder permissions do not stop:
//   FullDevice     the target is a full device (the device of /dev/full, made beside the test's
//                  files when the tests may make device nodes, /dev/full itself otherwise): every
//                  write ends in "no space left on device";
//   ParentIsFile   the target's folder is a regular file, so nothing can be created there;
//   FileSizeLimit  the target holds an old file and the process may not write a single byte
//                  (RLIMIT_FSIZE), as on a full disk;
//   DiskFillsUp    the same with room for a few bytes: a write stores part of its bytes and the
//                  next one fails, as when the disk fills up during the save.
// After the save the old file, device or folder-blocking file must be exactly as before.
enum class SaveFailure { FullDevice, ParentIsFile, FileSizeLimit, DiskFillsUp };

void PrintTo(SaveFailure failure, std::ostream* out);
const char* saveFailureName(SaveFailure failure);

class FailingSaveTarget
{
public:
    // The target is made at the given path, relative to the working directory or absolute.
    FailingSaveTarget(SaveFailure failure, const QString& path);

    // The path the save must write to; differs from the one given only for /dev/full.
    QString path() const { return targetPath; }
    // Runs the save while the failure is in force and answers what it reported.
    bool runSave(const std::function<bool(const QString& path)>& save) const;
    // True when the old target (or the file in its folder's place) is untouched.
    bool leftIntact() const;
    // Empty when the target could be prepared, else why not (the row is then skipped).
    QString unavailable() const { return reason; }

    static const QByteArray oldContents;

private:
    bool isCharacterDevice() const;

    SaveFailure failure;
    QString targetPath;
    QString blockingFile;
    QString reason;
};
