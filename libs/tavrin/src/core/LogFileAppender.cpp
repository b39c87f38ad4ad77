#include "core/LogFileAppender.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

bool LogFileAppender::append(QFile& file, const QByteArray& line, QString& openFailure)
{
    // Appending means seeking to the end, which a device (a log pointed at /dev/null) refuses with
    // a Qt warning that would come straight back to the caller.
    const QFileInfo target(file.fileName());
    const QIODevice::OpenMode mode = target.exists() && !target.isFile() ? QIODevice::WriteOnly
                                                                         : QIODevice::WriteOnly | QIODevice::Append;
    if (!file.open(mode)) {
        openFailure = file.errorString();
        return false;
    }
    // The file buffers the line: a full disk shows in the flush.
    const bool written = file.write(line) == line.size() && file.flush();
    file.close();
    return written;
}

void LogFileAppender::writeToStandardError(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
