#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

// Opens and reads the files that users, documents and settings name. Only regular files are read:
// a device such as /dev/zero reports a size of 0 and never ends, and opening a FIFO waits for a
// writer, so no bound checked against the size a file reports would hold for them. Whole reads
// stop at a bound counted in the bytes actually read, never in the reported size.
class InputFile
{
public:
    // The bound of documents read whole (JSON, text models): far beyond any real one.
    static constexpr qint64 maxDocumentBytes = qint64(1) << 30;

    // Opens the file read-only (with the extra flags, such as Text); false with the reason in
    // problem when the path names no regular file or the file cannot be opened.
    static bool open(QFile& file, QString& problem, QIODevice::OpenMode extraFlags = QIODevice::NotOpen);
    // Reads the open device to its end; false with the reason in problem (and bytes empty) when it
    // holds more than maxBytes or a read fails.
    static bool readAll(QIODevice& device, qint64 maxBytes, QByteArray& bytes, QString& problem);
    // Opens the file at path and reads it whole, with the checks of open and readAll.
    static bool read(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& problem);
};
