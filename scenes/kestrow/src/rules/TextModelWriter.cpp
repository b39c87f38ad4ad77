#include "rules/TextModelWriter.h"

#include <QIODevice>
#include <QTextStream>

namespace {

// printf's "%g" (six significant digits) in the C locale, whatever the user's locale.
QString general(float value)
{
    return QString::asprintf("%g", double(value));
}

} // namespace

QString TextModelWriter::formatLine(const TextModelLine& line)
{
    const QVector3D& p = line.position;
    const QQuaternion& r = line.rotation;
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(line.name, general(p.x()), general(p.y()), general(p.z()), general(r.scalar()), general(r.x()),
             general(r.y()), general(r.z()), QString::number(line.placementIndex));
}

void TextModelWriter::write(QIODevice& device, float molecularScaling, const QList<TextModelLine>& lines)
{
    QTextStream stream(&device);
    stream << "#scale: " << general(molecularScaling) << "\n";
    for (const TextModelLine& line : lines)
        stream << formatLine(line) << "\n";
}
