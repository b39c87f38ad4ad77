/*
 * Shared file helpers for the data set loaders: paths on the working directory, reading text
 * lines, parsing comma-separated ingredient and colour lines, and checks and fixes on a
 * MolecularLoader's buffers. Parsers report failure through a problem string so callers can log
 * the line and go on. readColors, checkBuffers and matchTypes read or write the loader's protein
 * buffers directly.
 */
#include "plugins/loaders/DataSetFiles.h"

// Sections:
//   - paths and text files
//   - ingredient list lines and colour lines
//   - colours, buffer check and type matching

#include "core/PathChecks.h"
#include "plugins/loaders/MolecularLoader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cmath>

// Opaque white, given to protein types that the colour file leaves without a colour.
const QVector4D DataSetFiles::defaultColor(1.0f, 1.0f, 1.0f, 1.0f);

// ---------------------------------------------------------------------------------------------
// Paths and text files
// ---------------------------------------------------------------------------------------------

QString DataSetFiles::workingDirectory()
{
    return QDir::currentPath();
}

void DataSetFiles::reportMissingFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        qDebug().noquote() << "File: " + QFileInfo(path).absoluteFilePath() + " does not exist";
}

bool DataSetFiles::readLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    // Returns false only when the file cannot be opened; lines are appended to what the list
    // already holds.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line))
        lines.append(line);
    return true;
}

float DataSetFiles::toFloat(const QString& piece)
{
    bool ok = false;
    const float value = piece.trimmed().toFloat(&ok);
    // Text that is not a number, infinity and NaN all read as 0.
    return ok && std::isfinite(value) ? value : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Ingredient list lines and colour lines
// ---------------------------------------------------------------------------------------------

bool DataSetFiles::parseIngredientLine(const QString& line, IngredientLine& ingredient, QString& problem)
{
    // Example: "Spike,6vsb.pdb,true" gives name Spike, structure 6vsb and biomt set; fields past
    // the third are ignored.
    const QStringList fields = line.split(',');
    if (fields.size() < 2) {
        problem = "an ingredient line needs a name and a structure";
        return false;
    }
    ingredient.name = fields[0];
    // ".pdb" is removed wherever it occurs in the field.
    ingredient.pdbName = QString(fields[1]).remove(QLatin1String(".pdb"));
    // Case-sensitive on purpose: the lists write the flag in lower case, "True" is not it.
    ingredient.biomt = fields.size() > 2 && fields[2].contains(QLatin1String("true"));
    // Checked after the suffix is removed, so a field of just ".pdb" is rejected.
    if (ingredient.pdbName.isEmpty()) {
        problem = "the structure name is empty";
        return false;
    }
    if (PathChecks::leavesFolder(ingredient.pdbName)) {
        problem = "the structure name \"" + ingredient.pdbName + "\" would leave the data folder";
        return false;
    }
    return true;
}

bool DataSetFiles::parseColorLine(const QString& line, QVector4D& colour, QString& problem)
{
    // Example: "(0.2, 0.5, 1)" loses its parentheses, splits into three parts and gives (0.2, 0.5,
    // 1, 1); extra parts are ignored and unreadable numbers become 0.
    const QStringList parts = QString(line).remove('(').remove(')').split(',');
    if (parts.size() < 3) {
        problem = "a colour line needs three numbers";
        return false;
    }
    colour = QVector4D(toFloat(parts[0]), toFloat(parts[1]), toFloat(parts[2]), 1.0f);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Colours, buffer check and type matching
// ---------------------------------------------------------------------------------------------

void DataSetFiles::readColors(const QString& path, MolecularLoader& loader)
{
    QStringList lines;
    readLines(path, lines);
    for (int index = 0; index < lines.size(); ++index) {
        QVector4D colour;
        QString problem;
        // Colours are appended to any the loader already holds.
        if (parseColorLine(lines[index], colour, problem))
            loader.proteinTypeColors.push_back(colour);
        else
            qDebug().noquote() << QString("%1 line %2: %3; the line is skipped").arg(path).arg(index + 1).arg(problem);
    }
    // Example: 10 types with 12 colours drop the last 2; 10 types with 8 colours gain 2 default
    // ones.
    const size_t types = loader.proteinAtomCount.size();
    // Colours beyond the types would be taken by the types of a later upload into the renderer.
    if (loader.proteinTypeColors.size() > types) {
        qWarning().noquote() << QString("%1 colours in %2 have no protein type: they are left out")
                                    .arg(loader.proteinTypeColors.size() - types)
                                    .arg(path);
        loader.proteinTypeColors.resize(types);
        return;
    }
    if (loader.proteinTypeColors.size() == types)
        return;
    qWarning().noquote() << QString("%1 protein types have no colour in %2: they get the default colour")
                                .arg(types - loader.proteinTypeColors.size())
                                .arg(path);
    loader.proteinTypeColors.resize(types, defaultColor);
}

bool DataSetFiles::checkBuffers(const MolecularLoader& loader)
{
    // qint64 keeps start plus count from overflowing before the comparison.
    const qint64 atoms = qint64(loader.proteinAtomPositions.size());
    for (size_t type = 0; type < loader.proteinAtomCount.size(); ++type) {
        const qint64 count = loader.proteinAtomCount[type];
        // A type without a start entry reads as -1 and fails the check.
        const qint64 start = type < loader.proteinAtomStart.size() ? loader.proteinAtomStart[type] : -1;
        if (count < 0 || start < 0 || start + count > atoms)
            return false;
    }
    return true;
}

// A structure without atoms adds no type, so the added types are a subsequence of the expected
// entries, in order.
std::vector<int> DataSetFiles::matchTypes(const MolecularLoader& loader, size_t firstType,
                                          const std::vector<QString>& expectedIds)
{
    std::vector<int> types(expectedIds.size(), -1);
    size_t type = firstType;
    for (size_t entry = 0; entry < expectedIds.size(); ++entry) {
        const std::vector<QString>& added = loader.loadedProteinIngredients;
        // Greedy in order: an entry takes the next loaded type only when its id matches, otherwise
        // it stays -1 and the same type is tried against the next entry.
        if (type < added.size() && added[type] == expectedIds[entry])
            types[entry] = int(type++);
    }
    return types;
}
