#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QFileDevice;
class QIODevice;
class QImage;

// Saves whole files so that a failed save never leaves a truncated or half-written target: the
// bytes go to a file beside the target, which replaces the target only once every byte was
// written and flushed. A target that exists but is not a regular file (a device, a pipe) is
// written in place, since renaming over it would swap a device node for a plain file.
// Every failure is logged as "Cannot save <what> to <path>: <reason>" and reported as false.
class FileSaver
{
public:
    // Writes the contents into the device; false when something could not be produced or written.
    using ContentWriter = std::function<bool(QIODevice& device)>;

    static bool save(const QString& path, const QString& what, const QByteArray& contents);
    static bool save(const QString& path, const QString& what, const ContentWriter& writeContents);
    // Without a format the target's suffix chooses one, and PNG when the suffix names none.
    static bool saveImage(const QString& path, const QString& what, const QImage& image,
                          const char* format = nullptr);

private:
    static bool saveInPlace(const QString& path, const QString& what, const ContentWriter& writeContents);
    static bool writeAll(QFileDevice& file, const ContentWriter& writeContents, QString& reason);
    static bool fail(const QString& path, const QString& what, const QString& reason);
};
