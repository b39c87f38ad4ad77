#include "core/InputFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

bool InputFile::open(QFile& file, QString& problem, QIODevice::OpenMode extraFlags)
{
    // Checked before opening: the open itself blocks on a FIFO that no one writes.
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile()) {
        problem = info.isDir() ? QStringLiteral("it is a folder, not a file")
                               : QStringLiteral("it is not a regular file (a device or a pipe)");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | extraFlags)) {
        problem = file.errorString();
        return false;
    }
    return true;
}

bool InputFile::readAll(QIODevice& device, qint64 maxBytes, QByteArray& bytes, QString& problem)
{
    bytes.clear();
    // A file that says it is too large is refused unread; the bound below still counts what
    // arrives, since a device or a growing file may deliver more than it reports.
    if (!device.isSequential() && device.size() - device.pos() > maxBytes) {
        problem = QStringLiteral("%1 bytes, more than the %2 it may hold").arg(device.size()).arg(maxBytes);
        return false;
    }
    bytes.reserve(int(std::clamp<qint64>(device.size(), 0, maxBytes)));
    char chunk[1 << 16];
    for (;;) {
        const qint64 got = device.read(chunk, qint64(sizeof chunk));
        if (got < 0) {
            problem = device.errorString();
            bytes.clear();
            return false;
        }
        if (got == 0)
            return true;
        if (qint64(bytes.size()) + got > maxBytes) {
            problem = QStringLiteral("more than the %1 bytes it may hold").arg(maxBytes);
            bytes = QByteArray();
            return false;
        }
        bytes.append(chunk, int(got));
    }
}

bool InputFile::read(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& problem)
{
    QFile file(path);
    return open(file, problem) && readAll(file, maxBytes, bytes, problem);
}
