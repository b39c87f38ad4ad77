#include "plugins/loaders/parsers/AtomFileReader.h"

// Sections:
//   - tables
//   - line and column helpers of the PDB reader
//   - entry point and readers
//   - helpers over atom lists

#include <QDebug>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <charconv>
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

// One line of a PDB file without its end-of-line characters, viewed in the reader's buffer.
struct PdbLine
{
    const char* text = nullptr;
    int size = 0;
};

// Holds the current line; every column is read in place, without copies.
class PdbLineReader
{
public:
    explicit PdbLineReader(QFile& file)
        : file(file)
    {
    }

    // False at the end of the file. Characters past the buffer hold no PDB column and are dropped.
    bool next(PdbLine& line)
    {
        if (file.atEnd())
            return false;
        qint64 length = file.readLine(buffer, sizeof(buffer));
        if (length < 0)
            return false;
        bool complete = length == 0 || buffer[length - 1] == '\n';
        while (!complete && !file.atEnd()) {
            char rest[256];
            const qint64 more = file.readLine(rest, sizeof(rest));
            complete = more <= 0 || rest[more - 1] == '\n';
        }
        while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
            --length;
        line = PdbLine{buffer, int(length)};
        return true;
    }

private:
    QFile& file;
    char buffer[1024];
};

bool openStructureFile(QFile& file, const QString& path)
{
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    qWarning().noquote() << "Cannot read structure file: " + file.errorString() + ": " + path;
    return false;
}

// The record name is the first blank-separated word of the line; a blank line has none.
QLatin1String recordName(PdbLine line)
{
    int start = 0;
    while (start < line.size && line.text[start] == ' ')
        ++start;
    int end = start;
    while (end < line.size && line.text[end] != ' ')
        ++end;
    return QLatin1String(line.text + start, end - start);
}

// Real files often end their lines early (no element columns, no trailing blanks): the missing
// characters read as blanks and nothing past the line is touched.
QLatin1String column(PdbLine line, Column field)
{
    int start = std::min(field.start, line.size);
    int end = std::min(field.start + field.length, line.size);
    while (start < end && line.text[start] == ' ')
        ++start;
    while (end > start && line.text[end - 1] == ' ')
        --end;
    return QLatin1String(line.text + start, end - start);
}

// Numbers are read in the C locale whatever the user's locale; anything else in the column reads as 0.
template <typename Number>
Number numberColumn(PdbLine line, Column field)
{
    const QLatin1String text = column(line, field);
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    Number value = 0;
    const std::from_chars_result parsed = std::from_chars(begin, end, value);
    return parsed.ec == std::errc() && parsed.ptr == end ? value : Number(0);
}

float floatColumn(PdbLine line, Column field)
{
    const float value = numberColumn<float>(line, field);
    return std::isfinite(value) ? value : 0.0f;
}

char chainIdAt(PdbLine line)
{
    return line.size > chainIdPosition ? line.text[chainIdPosition] : ' ';
}

QVector3D filePosition(PdbLine line)
{
    return QVector3D(floatColumn(line, xColumn), floatColumn(line, yColumn), floatColumn(line, zColumn));
}

// HETATM records are read only from the 3irl structure, whose model is made of them.
bool acceptsHetatm(const QString& path)
{
    return path.contains(QLatin1String("3irl"));
}

bool isAtomRecord(QLatin1String record, bool hetatmAccepted)
{
    return record == QLatin1String("ATOM") || (hetatmAccepted && record == QLatin1String("HETATM"));
}

int indexIn(const QStringList& table, QLatin1String text)
{
    for (int index = 0; index < table.size(); ++index)
        if (table.at(index) == text)
            return index;
    return -1;
}

// The element and residue strings of the atoms share the tables' copies where they match.
Atom readAtomFields(PdbLine line)
{
    int elementIndex = indexIn(elementSymbols, column(line, elementColumn));
    if (elementIndex < 0)
        elementIndex = unknownElementIndex;
    const QLatin1String residueText = column(line, residueNameColumn);
    const int residueIndex = indexIn(residueNames, residueText);
    const QString residueName = residueIndex >= 0 ? residueNames.at(residueIndex) : QString(residueText);
    const QVector3D position = filePosition(line);
    return Atom(elementRadii[size_t(elementIndex)], 0, elementIndex, residueIndex,
                numberColumn<int>(line, residueNumberColumn), QString(column(line, atomNameColumn)),
                QString(QChar::fromLatin1(chainIdAt(line))), elementSymbols.at(elementIndex), residueName,
                QVector3D(-position.x(), position.y(), position.z()));
}

// Returns the chain's index, appending it at first appearance; the atom takes the list's copy.
int chainIndexOf(QStringList& chains, QString& chainId)
{
    for (int index = 0; index < chains.size(); ++index) {
        if (chains.at(index) == chainId) {
            chainId = chains.at(index);
            return index;
        }
    }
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
    PdbLineReader reader(file);
    PdbLine line;
    while (reader.next(line)) {
        const QLatin1String record = recordName(line);
        if (record == QLatin1String("ENDMDL"))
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
    PdbLineReader reader(file);
    PdbLine line;
    while (reader.next(line)) {
        if (recordName(line) != QLatin1String("ATOM"))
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
    PdbLineReader reader(file);
    PdbLine line;
    while (reader.next(line)) {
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
