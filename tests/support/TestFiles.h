#pragma once

// Builders of the small fixture files tests write: column-exact PDB records and little-endian
// binary records, as the loaders read them.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector3D>
#include <QtGlobal>
#include <vector>

namespace TestFiles {

// Writes the bytes to the file at `path`, creating its folders; returns whether all went well.
bool write(const QString& path, const QByteArray& bytes);
// The whole file, empty when it cannot be read.
QByteArray read(const QString& path);
// Copies every file under `source` to the same place under `target`, creating folders; files under
// the folder `skippedFolder` (relative to `source`, ending in '/') are left out.
bool copyTree(const QString& source, const QString& target, const QString& skippedFolder = QString());

// One ATOM record of an alanine C-alpha in chain A, in the fixed PDB columns; `element` fills
// columns 77-78 (" C", "Fe").
QByteArray pdbAtomLine(int serial, int residueNumber, const QVector3D& position, const char* element = " C");

// The rule of that name in a model document (its "Rules" array); empty when there is none.
QJsonObject ruleInModelDocument(const QString& path, const QString& ruleName);

void appendInt32(QByteArray& bytes, qint32 value);
void appendFloat(QByteArray& bytes, float value);
// The values as consecutive little-endian 32-bit floats.
QByteArray floats(const std::vector<float>& values);

} // namespace TestFiles
