/*
 * Small file helpers for tests: whole-file write and read, copying a folder tree, and byte
 * builders for fixtures, namely fixed-column PDB ATOM lines and little-endian 32-bit integers and
 * floats. A model document's rule is found by parsing the file as JSON and scanning its "Rules"
 * array for a matching "Name".
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

namespace TestFiles {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The parent folder is made before the open, so a path into folders not yet there still works;
    // a short write counts as failure.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool copyTree(const QString& source, const QString& target, const QString& skippedFolder)
{
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString relative = QDir(source).relativeFilePath(file);
        // A plain prefix test, so "data" would also skip "database/x"; the trailing '/' on the
        // folder keeps the match to that folder.
        if (!skippedFolder.isEmpty() && relative.startsWith(skippedFolder))
            continue;
        const QString copy = target + "/" + relative;
        // Stops at the first file that cannot be placed, leaving the files copied so far;
        // QFile::copy also fails when the target file already exists.
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(file, copy))
            return false;
    }
    return true;
}

QByteArray pdbAtomLine(int serial, int residueNumber, const QVector3D& position, const char* element)
{
    return QString::asprintf("ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", serial,
                             residueNumber, double(position.x()), double(position.y()), double(position.z()), element)
        .toLatin1();
}

void appendInt32(QByteArray& bytes, qint32 value)
{
    char raw[4];
    // qToLittleEndian fixes the byte order whatever the host, so the four bytes are the same on
    // every machine.
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void appendFloat(QByteArray& bytes, float value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

QByteArray floats(const std::vector<float>& values)
{
    QByteArray bytes;
    for (float value : values)
        appendFloat(bytes, value);
    return bytes;
}

QJsonObject ruleInModelDocument(const QString& path, const QString& ruleName)
{
    // A parse failure or a missing "Rules" gives an empty array, and the result is then an empty
    // object, as for an unknown name.
    const QJsonArray rules = QJsonDocument::fromJson(read(path)).object().value("Rules").toArray();
    for (const QJsonValue rule : rules) {
        if (rule.toObject().value("Name").toString() == ruleName)
            return rule.toObject();
    }
    return QJsonObject();
}

} // namespace TestFiles
