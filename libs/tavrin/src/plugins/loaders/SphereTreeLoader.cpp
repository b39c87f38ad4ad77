/*
 * Reads a sphere-tree text file and appends one grey sphere per line to a fibre data set. The
 * first line is dropped as a header. Each later line must split into exactly four values (x, y, z
 * and radius), and the first line that does not ends the read, while the spheres before it stay
 * appended. Pieces that are not finite numbers read as 0. The count of spheres appended is logged
 * once per file.
 */
#include "plugins/loaders/SphereTreeLoader.h"

#include "core/TextLineReader.h"
#include "data/FiberData.h"
#include "plugins/loaders/TextFields.h"

#include <QDebug>

namespace {

constexpr float grey = 0.7f;

} // namespace

void SphereTreeLoader::loadSphereTree(FiberData* data, QString path)
{
    if (!data) {
        qWarning() << "Sphere tree" << path << "not loaded: no data set to add it to";
        return;
    }
    TextLineReader reader(path);
    if (!reader.open()) {
        qWarning() << path << "not open ~!~~~~~~~~~~~```````````````````";
        return;
    }
    qDebug() << "-------------------------------- loading" << path;
    // The header line is read and dropped without any check.
    reader.readLine();
    int loaded = 0;
    while (!reader.atEnd()) {
        const QStringList pieces = TextFields::splitAtWhitespace(reader.readLine());
        if (pieces.size() != 4) {
            qWarning() << "data is corrupt";
            qWarning().noquote() << reader.describe(QStringLiteral("%1 values where a sphere needs 4; the rest of the "
                                                                   "file is not read")
                                                        .arg(pieces.size()));
            logLoadedSpheres(path, loaded);
            return;
        }
        const QVector3D position(TextFields::toFloat(pieces[0]), TextFields::toFloat(pieces[1]),
                                 TextFields::toFloat(pieces[2]));
        Sphere sphere(position, TextFields::toFloat(pieces[3]), QVector3D(grey, grey, grey));
        // Every sphere goes into fibre 0 at place 0.
        sphere.fiberId = 0;
        sphere.indexInFiber = 0;
        data->spheres.append(sphere);
        ++loaded;
    }
    logLoadedSpheres(path, loaded);
}

// One line per file rather than one per sphere: a tree holds thousands of them.
void SphereTreeLoader::logLoadedSpheres(const QString& path, int count)
{
    // A file that gave no sphere logs nothing here.
    if (count > 0)
        qDebug().noquote() << QStringLiteral("%1: %2 spheres loaded").arg(path).arg(count);
}
