#include "plugins/loaders/parsers/AtomFileReader.h"

// Sections:
//   - tables
//   - line and column helpers of the PDB reader
//   - entry point and readers
//   - helpers over atom lists

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QtEndian>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------

// "A" stands for every element the table does not name.
const QStringList elementSymbols = {"C", "H", "N", "O", "P", "S", "A"};
const std::vector<float> elementRadii = {1.548f, 1.1f, 1.4f, 1.348f, 1.88f, 1.808f, 1.5f};
// The histidine protonation variants HID, HIE and HIP keep indices of their own.
const QStringList residueNames = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY",
                                  "HID", "HIE", "HIP", "HIS", "ILE", "LEU", "LYS", "MET",
                                  "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"};

namespace {

const int hydrogenIndex = 1;
const int unknownElementIndex = 6;
const int binaryRecordBytes = 16;

// ---------------------------------------------------------------------------------------------
// Line and column helpers of the PDB reader
// ---------------------------------------------------------------------------------------------

// Fixed PDB columns, 0-based start and length.
struct Column
{
    int start;
    int length;
};
constexpr Column atomNameColumn{12, 4};
constexpr Column residueNameColumn{17, 3};
constexpr int chainIdPosition = 21;
constexpr Column residueNumberColumn{22, 4};
constexpr Column xColumn{30, 8};
constexpr Column yColumn{38, 8};
constexpr Column zColumn{46, 8};
constexpr Column elementColumn{76, 2};

bool openStructureFile(QFile& file, const QString& path)
{
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    qWarning().noquote() << "Cannot read structure file: " + file.errorString() + ": " + path;
    return false;
}

QByteArray nextLine(QFile& file)
{
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The record name is the first blank-separated word of the line; a blank line has none.
QByteArray recordName(const QByteArray& line)
{
    int start = 0;
    while (start < line.size() && line.at(start) == ' ')
        ++start;
    int end = start;
    while (end < line.size() && line.at(end) != ' ')
        ++end;
    return line.mid(start, end - start);
}

// Real files often end their lines early (no element columns, no trailing blanks): the missing
// characters read as blanks and nothing past the line is touched.
QByteArray column(const QByteArray& line, Column field)
{
    return line.mid(field.start, field.length).trimmed();
}

QString textColumn(const QByteArray& line, Column field)
{
    return QString::fromLatin1(column(line, field));
}

float floatColumn(const QByteArray& line, Column field)
{
    bool ok = false;
    const float value = column(line, field).toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

int intColumn(const QByteArray& line, Column field)
{
    bool ok = false;
    const int value = column(line, field).toInt(&ok);
    return ok ? value : 0;
}

char chainIdAt(const QByteArray& line)
{
    return line.size() > chainIdPosition ? line.at(chainIdPosition) : ' ';
}

QVector3D filePosition(const QByteArray& line)
{
    return QVector3D(floatColumn(line, xColumn), floatColumn(line, yColumn), floatColumn(line, zColumn));
}

// HETATM records are read only from the 3irl structure, whose model is made of them.
bool acceptsHetatm(const QString& path)
{
    return path.contains(QLatin1String("3irl"));
}

bool isAtomRecord(const QByteArray& record, bool hetatmAccepted)
{
    return record == "ATOM" || (hetatmAccepted && record == "HETATM");
}

int elementIndexOf(const QString& symbol)
{
    const int index = elementSymbols.indexOf(symbol);
    return index < 0 ? unknownElementIndex : index;
}

int residueIndexOf(const QString& name)
{
    static const QHash<QString, int> indices = [] {
        QHash<QString, int> table;
        for (int index = 0; index < residueNames.size(); ++index)
            table.insert(residueNames.at(index), index);
        return table;
    }();
    return indices.value(name, -1);
}

// Every field of an atom line except the chain index, which depends on the lines before it.
Atom readAtomFields(const QByteArray& line)
{
    const int elementIndex = elementIndexOf(textColumn(line, elementColumn));
    const QString residueName = textColumn(line, residueNameColumn);
    const QVector3D position = filePosition(line);
    return Atom(elementRadii[elementIndex], 0, elementIndex, residueIndexOf(residueName),
                intColumn(line, residueNumberColumn), textColumn(line, atomNameColumn),
                QString(QChar::fromLatin1(chainIdAt(line))), elementSymbols.at(elementIndex), residueName,
                QVector3D(-position.x(), position.y(), position.z()));
}

int chainIndexOf(QStringList& chains, const QString& chainId)
{
    const int index = chains.indexOf(chainId);
    if (index >= 0)
        return index;
    chains.append(chainId);
    return chains.size() - 1;
}

bool leavesFolder(const QString& name)
{
    return name.contains('/') || name.contains('\\') || name.contains(QLatin1String(".."));
}

float littleEndianFloat(const char* bytes)
{
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entry point and readers
// ---------------------------------------------------------------------------------------------

std::vector<Atom*> loadAtoms(QString name, QString pdbName, QString dir)
{
    const bool binary = pdbName.isEmpty() || pdbName == QLatin1String("null") || pdbName == QLatin1String("None");
    const QString fileName = binary ? name : pdbName.remove(QLatin1String(".pdb"));
    if (leavesFolder(fileName)) {
        qWarning().noquote() << "Refusing structure name \"" + fileName + "\": it must not leave the folder " + dir;
        return {};
    }
    return binary ? readBinAtoms(dir + fileName + ".bin") : readPdbAtoms(dir + fileName + ".pdb");
}

std::vector<Atom*> readPdbAtoms(QString path)
{
    std::vector<Atom*> atoms;
    QFile file(path);
    if (!openStructureFile(file, path))
        return atoms;
    const bool hetatmAccepted = acceptsHetatm(path);
    QStringList chains;
    while (!file.atEnd()) {
        const QByteArray line = nextLine(file);
        const QByteArray record = recordName(line);
        if (record == "ENDMDL")
            break;
        if (!isAtomRecord(record, hetatmAccepted))
            continue;
        Atom atom = readAtomFields(line);
        if (atom.elementIndex == hydrogenIndex || atom.residueName == QLatin1String("HOH"))
            continue;
        if (atoms.size() == size_t(maxPdbAtoms)) {
            qWarning().noquote() << QString("Structure file %1 holds more than %2 atoms: only the first %2 are read")
                                        .arg(path)
                                        .arg(maxPdbAtoms);
            break;
        }
        atom.chainIndex = chainIndexOf(chains, atom.chainId);
        atoms.push_back(new Atom(std::move(atom)));
    }
    return atoms;
}

std::vector<Atom*> readBinAtoms(QString path)
{
    std::vector<Atom*> atoms;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Cannot read atom file: " + file.errorString() + ": " + path;
        return atoms;
    }
    const QByteArray data = file.readAll();
    const int count = data.size() / binaryRecordBytes;
    if (data.size() % binaryRecordBytes != 0)
        qWarning().noquote() << QString("Atom file %1 ends with %2 bytes of an incomplete record, which are ignored")
                                    .arg(path)
                                    .arg(data.size() % binaryRecordBytes);
    atoms.reserve(size_t(count));
    for (int index = 0; index < count; ++index) {
        const char* record = data.constData() + index * binaryRecordBytes;
        const QVector3D position(-littleEndianFloat(record), littleEndianFloat(record + 4),
                                 littleEndianFloat(record + 8));
        auto* atom = new Atom();
        atom->position = position;
        atom->radius = littleEndianFloat(record + 12);
        atom->chainIndex = 0;
        atom->elementIndex = -1;
        atoms.push_back(atom);
    }
    return atoms;
}

std::vector<int> readPdbChainIndices(QString path)
{
    std::vector<int> indices;
    QFile file(path);
    if (!openStructureFile(file, path))
        return indices;
    while (!file.atEnd()) {
        const QByteArray line = nextLine(file);
        if (recordName(line) != "ATOM")
            continue;
        const char chainId = chainIdAt(line);
        indices.push_back(chainId == 'A' ? 0 : chainId == 'B' ? 1 : 2);
    }
    return indices;
}

std::vector<QVector3D> readPdbAtomPositions(QString path)
{
    std::vector<QVector3D> positions;
    QFile file(path);
    if (!openStructureFile(file, path))
        return positions;
    const bool hetatmAccepted = acceptsHetatm(path);
    while (!file.atEnd()) {
        const QByteArray line = nextLine(file);
        if (isAtomRecord(recordName(line), hetatmAccepted))
            positions.push_back(filePosition(line));
    }
    return positions;
}

// ---------------------------------------------------------------------------------------------
// Helpers over atom lists
// ---------------------------------------------------------------------------------------------

bool allAtomsCarbon(std::vector<Atom*> atoms)
{
    for (const Atom* atom : atoms)
        if (atom->elementIndex != 0)
            return false;
    return true;
}

bool allAtomsUntyped(std::vector<Atom*> atoms)
{
    for (const Atom* atom : atoms)
        if (atom->elementIndex != -1)
            return false;
    return true;
}

std::vector<QVector4D> atomsToSpheres(std::vector<Atom*> atoms)
{
    std::vector<QVector4D> spheres;
    spheres.reserve(atoms.size());
    for (const Atom* atom : atoms)
        spheres.emplace_back(atom->position, atom->radius);
    return spheres;
}

void setAtomRadii(std::vector<Atom*> atoms, float radius)
{
    for (Atom* atom : atoms)
        atom->radius = radius;
}

void setSphereRadii(std::vector<QVector4D>& spheres, float w)
{
    for (QVector4D& sphere : spheres)
        sphere.setW(w);
}
