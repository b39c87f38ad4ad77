/*
 * Reads lines from a QFile opened through InputFile::open and counts each one so that describe can
 * name the line; errorString prefers problem's text over QFile's own error.
 */
#include "core/TextLineReader.h"

#include "core/InputFile.h"

TextLineReader::TextLineReader(const QString& path)
    : file(path)
{
}

bool TextLineReader::open()
{
    return InputFile::open(file, problem);
}

bool TextLineReader::atEnd() const
{
    return file.atEnd();
}

QString TextLineReader::readLine()
{
    if (file.atEnd())
        return QString();
    QByteArray line = file.readLine();
    // The count rises before the line end is trimmed, so lineNumber is 1 after the first line.
    ++linesRead;
    // The newline is cut first, so both "a\r\n" and a final "a\r" become "a".
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

int TextLineReader::lineNumber() const
{
    return linesRead;
}

QString TextLineReader::path() const
{
    return file.fileName();
}

QString TextLineReader::errorString() const
{
    return problem.isEmpty() ? file.errorString() : problem;
}

QString TextLineReader::describe(const QString& problem) const
{
    return QStringLiteral("%1 line %2: %3").arg(file.fileName()).arg(linesRead).arg(problem);
}
