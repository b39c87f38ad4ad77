#include "core/LogFileAppender.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

// A line the disk took only part of (a full disk, or a run that ended while writing) leaves the
// file without its closing line end; the next line then starts on a line of its own instead of
// being glued to the cut one. Both writers of the log go through here, so whichever of them cut
// the line, the other sees it.
bool endsInsideALine(const QString& path)
{
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly) || written.size() == 0)
        return false;
    char last = '\n';
    return written.seek(written.size() - 1) && written.getChar(&last) && last != '\n';
}

} // namespace

bool LogFileAppender::append(QFile& file, const QByteArray& line, QString& openFailure)
{
    // Appending means seeking to the end, which a device (a log pointed at /dev/null) refuses with
    // a Qt warning that would come straight back to the caller.
    const QFileInfo target(file.fileName());
    const QIODevice::OpenMode mode = target.exists() && !target.isFile() ? QIODevice::WriteOnly
                                                                         : QIODevice::WriteOnly | QIODevice::Append;
    const QByteArray text = target.isFile() && endsInsideALine(file.fileName()) ? "\n" + line : line;
    if (!file.open(mode)) {
        openFailure = file.errorString();
        return false;
    }
    // The file buffers the line: a full disk shows in the flush.
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    return written;
}

void LogFileAppender::writeToStandardError(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
