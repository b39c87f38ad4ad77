#include "rules/TextModelReader.h"

#include "core/InputFile.h"

#include <QDebug>
#include <QIODevice>
#include <QStringList>
#include <cmath>

namespace {

bool isSkipped(const QString& text)
{
    return text.isEmpty() || text.startsWith(QLatin1Char('#'));
}

// The lines that are not instance lines: the first few with their reasons, the rest counted.
struct SkippedLines
{
    int count = 0;
    QStringList named;

    void add(const QString& fileName, int lineNumber, const QString& problem)
    {
        if (count++ < TextModelReader::maxLineWarnings)
            named << QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNumber).arg(problem);
    }
};

void reportSkippedLines(const QString& fileName, const SkippedLines& skipped)
{
    for (const QString& text : skipped.named)
        qWarning().noquote() << text + QStringLiteral("; line skipped");
    if (skipped.count > skipped.named.size())
        qWarning().noquote() << QStringLiteral("%1: %2 lines skipped in all, the first %3 of them named above")
                                    .arg(fileName)
                                    .arg(skipped.count)
                                    .arg(skipped.named.size());
}

} // namespace

QList<TextModelLine> TextModelReader::read(QIODevice& device, const QString& fileName, bool* isModelFile)
{
    if (isModelFile)
        *isModelFile = false;
    QList<TextModelLine> lines;
    QByteArray bytes;
    QString problem;
    if (!InputFile::readAll(device, maxFileBytes, bytes, problem)) {
        qWarning().noquote() << QStringLiteral("%1: %2; not read").arg(fileName, problem);
        return lines;
    }
    // The writer writes text only: a zero byte marks a binary file (a picture, say), whose lines
    // could by chance hold nine blank-separated fields.
    const int zeroByte = bytes.indexOf('\0');
    if (zeroByte >= 0) {
        qWarning().noquote() << QStringLiteral("%1: binary data (a zero byte at offset %2), no text model; not read")
                                    .arg(fileName)
                                    .arg(zeroByte);
        return lines;
    }
    const QList<QByteArray> rawLines = bytes.split('\n');
    bytes = QByteArray();
    SkippedLines skipped;
    for (int i = 0; i < rawLines.size(); ++i) {
        QString text = QString::fromUtf8(rawLines[i]);
        // Files saved on Windows end their lines with "\r\n".
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (isSkipped(text))
            continue;
        TextModelLine line;
        const QString lineProblem = parseLine(text, line);
        if (lineProblem.isEmpty())
            lines.append(line);
        else
            skipped.add(fileName, i + 1, lineProblem);
    }
    // A file of which no line is an instance line is some other kind of file: its lines are not
    // worth a warning each, and it makes no (empty) model.
    if (lines.isEmpty() && skipped.count > 0) {
        qWarning().noquote() << QStringLiteral("%1: %2 of %2 lines are not model lines (%3); not read")
                                    .arg(fileName)
                                    .arg(skipped.count)
                                    .arg(skipped.named.first());
        return lines;
    }
    reportSkippedLines(fileName, skipped);
    if (isModelFile)
        *isModelFile = true;
    return lines;
}

QString TextModelReader::parseLine(const QString& text, TextModelLine& line)
{
    const QStringList fields = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (fields.size() < fieldCount)
        return QStringLiteral("expected %1 fields, found %2").arg(fieldCount).arg(fields.size());
    float numbers[7];
    for (int i = 0; i < 7; ++i) {
        // A field that is no number reads as 0, as toFloat answers; NaN or infinity would poison
        // every distance the rules engine computes with this instance.
        numbers[i] = fields[i + 1].toFloat();
        if (!std::isfinite(numbers[i]))
            return QStringLiteral("field %1 \"%2\" is not a finite number").arg(i + 2).arg(fields[i + 1]);
    }
    line.name = fields[0];
    line.position = QVector3D(numbers[0], numbers[1], numbers[2]);
    line.rotation = QQuaternion(numbers[3], numbers[4], numbers[5], numbers[6]);
    bool isNumber = false;
    const int placementIndex = fields[8].toInt(&isNumber);
    line.placementIndex = isNumber ? placementIndex : -1;
    return QString();
}
