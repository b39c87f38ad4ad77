#pragma once

#include <QFile>
#include <QString>

// Reads a UTF-8 text file line by line, with LF or CR LF line ends, and counts the lines so
// that messages about bad input can name the line. Past the end it gives empty lines. Only
// regular files are opened: a device or a pipe could hand out one line without end.
class TextLineReader
{
public:
    explicit TextLineReader(const QString& path);

    bool open();
    bool atEnd() const;
    QString readLine();
    int lineNumber() const;
    QString path() const;
    QString errorString() const;
    // "<path> line <n>: <problem>", for the message about the line read last.
    QString describe(const QString& problem) const;

private:
    QFile file;
    QString problem;
    int linesRead = 0;
};
