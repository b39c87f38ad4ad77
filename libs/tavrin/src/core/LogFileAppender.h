#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Appends one whole line to the log file, which the host and the command dispatcher both write,
// opening and closing it for each line. A line the file does not take whole (a full disk, a log
// that cannot be opened) belongs on standard error instead: log lines are never lost, and the
// failure cannot be reported through Qt's message handler, which would come straight back.
// A line that follows a cut one (the part a full disk took) begins on a line of its own.
class LogFileAppender
{
public:
    // True when the file took the whole line. Otherwise the caller hands the line to
    // writeToStandardError; openFailure then holds why the file could not be opened, or stays
    // empty when it was opened but did not take the line.
    static bool append(QFile& file, const QByteArray& line, QString& openFailure);
    static void writeToStandardError(const QByteArray& line);
};
