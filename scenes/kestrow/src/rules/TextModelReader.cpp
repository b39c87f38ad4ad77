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

} // namespace

QList<TextModelLine> TextModelReader::read(QIODevice& device, const QString& fileName)
{
    QList<TextModelLine> lines;
    QByteArray bytes;
    QString problem;
    if (!InputFile::readAll(device, maxFileBytes, bytes, problem)) {
        qWarning().noquote() << QStringLiteral("%1: %2; not read").arg(fileName, problem);
        return lines;
    }
    const QList<QByteArray> rawLines = bytes.split('\n');
    bytes = QByteArray();
    for (int i = 0; i < rawLines.size(); ++i) {
        QString text = QString::fromUtf8(rawLines[i]);
        // Files saved on Windows end their lines with "\r\n".
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (isSkipped(text))
            continue;
        TextModelLine line;
        if (parseLine(text, line, fileName, i + 1))
            lines.append(line);
    }
    return lines;
}

bool TextModelReader::parseLine(const QString& text, TextModelLine& line, const QString& fileName, int lineNumber)
{
    const QStringList fields = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (fields.size() < fieldCount) {
        qWarning().noquote() << QStringLiteral("%1:%2: expected %3 fields, found %4; line skipped")
                                    .arg(fileName)
                                    .arg(lineNumber)
                                    .arg(fieldCount)
                                    .arg(fields.size());
        return false;
    }
    float numbers[7];
    for (int i = 0; i < 7; ++i) {
        // A field that is no number reads as 0, as toFloat answers; NaN or infinity would poison
        // every distance the rules engine computes with this instance.
        numbers[i] = fields[i + 1].toFloat();
        if (!std::isfinite(numbers[i])) {
            qWarning().noquote() << QStringLiteral("%1:%2: field %3 \"%4\" is not a finite number; line skipped")
                                        .arg(fileName)
                                        .arg(lineNumber)
                                        .arg(i + 2)
                                        .arg(fields[i + 1]);
            return false;
        }
    }
    line.name = fields[0];
    line.position = QVector3D(numbers[0], numbers[1], numbers[2]);
    line.rotation = QQuaternion(numbers[3], numbers[4], numbers[5], numbers[6]);
    bool isNumber = false;
    const int placementIndex = fields[8].toInt(&isNumber);
    line.placementIndex = isNumber ? placementIndex : -1;
    return true;
}
