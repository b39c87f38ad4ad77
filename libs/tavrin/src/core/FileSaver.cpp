/*
 * Saves a file either through QSaveFile, which writes beside the target and commits by renaming,
 * or in place for an existing target that is neither a regular file nor a folder. Both routes pass
 * the caller's writer to writeAll, which wraps the file in a CheckedWriteDevice and flushes it.
 * Every failure goes through fail, which logs it and returns false.
 */
#include "core/FileSaver.h"

#include "core/CheckedWriteDevice.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

bool FileSaver::save(const QString& path, const QString& what, const QByteArray& contents)
{
    // The byte-array form counts as produced only when write reports the whole size.
    return save(path, what, [&contents](QIODevice& device) { return device.write(contents) == contents.size(); });
}

bool FileSaver::save(const QString& path, const QString& what, const ContentWriter& writeContents)
{
    if (path.isEmpty())
        return fail(path, what, QStringLiteral("no file name given"));
    const QFileInfo target(path);
    // A folder does not take this branch; it goes the QSaveFile route.
    if (target.exists() && !target.isFile() && !target.isDir())
        return saveInPlace(path, what, writeContents);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(path, what, file.errorString());
    QString reason;
    if (!writeAll(file, writeContents, reason)) {
        // Discards the file written beside the target, so the target keeps its old contents.
        file.cancelWriting();
        return fail(path, what, reason);
    }
    if (!file.commit())
        return fail(path, what, file.errorString());
    return true;
}

bool FileSaver::saveImage(const QString& path, const QString& what, const QImage& image, const char* format)
{
    if (image.isNull())
        return fail(path, what, QStringLiteral("there is no image"));
    QByteArray chosenFormat(format);
    if (chosenFormat.isEmpty()) {
        const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
        // The suffix is lowercased, so "shot.JPG" picks "jpg" when that format is supported, while
        // "shot.dat" falls back to PNG.
        chosenFormat = QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray("PNG");
    }
    return save(path, what, [&](QIODevice& device) { return image.save(&device, chosenFormat.constData()); });
}

bool FileSaver::saveInPlace(const QString& path, const QString& what, const ContentWriter& writeContents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(path, what, file.errorString());
    QString reason;
    // fail runs only when writeAll returned false, and it always yields false. There is no commit
    // step on this route.
    return writeAll(file, writeContents, reason) || fail(path, what, reason);
}

// Qt's commit() ignores a failure of its own final flush (a full disk then leaves an empty target
// behind a reported success), so the buffered bytes are flushed and checked here.
bool FileSaver::writeAll(QFileDevice& file, const ContentWriter& writeContents, QString& reason)
{
    CheckedWriteDevice checked(file);
    const bool produced = writeContents(checked);
    // Write errors are checked first, then the flush, then the writer's own result, so a device
    // failure's reason wins over the generic message.
    if (checked.failed()) {
        reason = checked.failure();
        return false;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        reason = CheckedWriteDevice::reasonOf(file);
        return false;
    }
    if (!produced) {
        reason = QStringLiteral("the contents could not be written");
        return false;
    }
    return true;
}

bool FileSaver::fail(const QString& path, const QString& what, const QString& reason)
{
    qWarning().noquote() << QStringLiteral("Cannot save %1 to %2: %3").arg(what, path, reason);
    return false;
}
