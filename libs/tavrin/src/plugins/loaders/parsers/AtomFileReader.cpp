#include "plugins/loaders/parsers/AtomFileReader.h"

// Sections:
//   - tables
//   - line and column helpers of the PDB reader
//   - entry point and readers
//   - helpers over atom lists

#include "core/InputFile.h"
#include "core/PathChecks.h"
#include "data/AtomBlock.h"
#include "plugins/loaders/parsers/PdbFieldStrings.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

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
// The most a cap of one's own may read of a binary file: about 67 million atoms.
constexpr qint64 maxBinaryReadBytes = qint64(1) << 30;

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
// The columns up to the element symbol, the last one read.
constexpr int readColumns = 78;

// One line of a PDB file without its end-of-line characters, viewed in the reader's buffer.
struct PdbLine
{
    const char* text = nullptr;
    int size = 0;
};

// Reads the file in large blocks and hands out its lines in place, without copies.
class PdbLineReader
{
public:
    explicit PdbLineReader(QFile& file)
        : file(file)
        , buffer(new char[bufferBytes])
    {
    }

    // False at the end of the file. A line longer than the buffer keeps its first characters,
    // which hold every PDB column; the rest of it is dropped.
    bool next(PdbLine& line)
    {
        for (;;) {
            const char* begin = buffer.get() + position;
            const char* end = buffer.get() + filled;
            const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', size_t(end - begin)));
            if (newline || (endOfFile && begin != end)) {
                const char* lineEnd = newline ? newline : end;
                position = size_t((newline ? newline + 1 : end) - buffer.get());
                if (skippingTail) {
                    skippingTail = false;
                    continue;
                }
                line = withoutLineEnd(begin, lineEnd);
                return true;
            }
            if (endOfFile)
                return false;
            if (position == 0 && filled == bufferBytes) {
                position = filled;
                if (!skippingTail) {
                    skippingTail = true;
                    line = withoutLineEnd(begin, begin + keptLongLineBytes);
                    return true;
                }
            }
            refill();
        }
    }

private:
    static constexpr size_t bufferBytes = size_t(1) << 20;
    static constexpr int keptLongLineBytes = 1023;

    static PdbLine withoutLineEnd(const char* begin, const char* end)
    {
        // Files written on Windows end their lines with CR LF.
        while (end > begin && end[-1] == '\r')
            --end;
        return PdbLine{begin, int(end - begin)};
    }

    void refill()
    {
        std::memmove(buffer.get(), buffer.get() + position, filled - position);
        filled -= position;
        position = 0;
        const qint64 read = file.read(buffer.get() + filled, qint64(bufferBytes - filled));
        if (read <= 0)
            endOfFile = true;
        else
            filled += size_t(read);
    }

    QFile& file;
    std::unique_ptr<char[]> buffer;
    size_t position = 0;
    size_t filled = 0;
    bool endOfFile = false;
    bool skippingTail = false;
};

bool openStructureFile(QFile& file, const QString& path)
{
    QString problem;
    if (InputFile::open(file, problem))
        return true;
    qWarning().noquote() << "Cannot read structure file: " + problem + ": " + path;
    return false;
}

enum class Record
{
    Atom,
    Hetatm,
    EndOfModel,
    Other,
};

// The record name is the first blank-separated word of the line; a blank line has none.
Record recordOf(PdbLine line)
{
    int start = 0;
    while (start < line.size && line.text[start] == ' ')
        ++start;
    int end = start;
    while (end < line.size && line.text[end] != ' ')
        ++end;
    const QLatin1String word(line.text + start, end - start);
    if (word == QLatin1String("ATOM"))
        return Record::Atom;
    if (word == QLatin1String("HETATM"))
        return Record::Hetatm;
    if (word == QLatin1String("ENDMDL"))
        return Record::EndOfModel;
    return Record::Other;
}

// Real files often end their lines early (no element columns, no trailing blanks): the missing
// columns read as blanks and nothing past the line is touched. Full lines are read in place.
const char* paddedColumns(PdbLine line, char (&padded)[readColumns])
{
    if (line.size >= readColumns)
        return line.text;
    std::memcpy(padded, line.text, size_t(line.size));
    std::memset(padded + line.size, ' ', size_t(readColumns - line.size));
    return padded;
}

QLatin1String column(const char* columns, Column field)
{
    int start = field.start;
    int end = field.start + field.length;
    while (start < end && columns[start] == ' ')
        ++start;
    while (end > start && columns[end - 1] == ' ')
        --end;
    return QLatin1String(columns + start, end - start);
}

// Numbers are read in the C locale whatever the user's locale; anything else in the column reads as 0.
template <typename Number>
Number numberColumn(const char* columns, Column field)
{
    const QLatin1String text = column(columns, field);
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    Number value = 0;
    const std::from_chars_result parsed = std::from_chars(begin, end, value);
    return parsed.ec == std::errc() && parsed.ptr == end ? value : Number(0);
}

float floatColumn(const char* columns, Column field)
{
    const float value = numberColumn<float>(columns, field);
    return std::isfinite(value) ? value : 0.0f;
}

QVector3D filePosition(const char* columns)
{
    return QVector3D(floatColumn(columns, xColumn), floatColumn(columns, yColumn), floatColumn(columns, zColumn));
}

// HETATM records are read only from the 3irl structure, whose model is made of them.
bool acceptsHetatm(const QString& path)
{
    return path.contains(QLatin1String("3irl"));
}

bool isAtomRecord(Record record, bool hetatmAccepted)
{
    return record == Record::Atom || (hetatmAccepted && record == Record::Hetatm);
}

// The element index of every one-character symbol; all other bytes stand for "A".
std::array<qint8, 256> elementIndicesBySymbol()
{
    std::array<qint8, 256> indices;
    indices.fill(qint8(unknownElementIndex));
    for (int index = 0; index < elementSymbols.size(); ++index)
        indices[uchar(elementSymbols.at(index).at(0).toLatin1())] = qint8(index);
    return indices;
}

// The table lists one-character symbols only: a blank or two-character column is "A".
int elementIndexAt(const char* columns)
{
    static const std::array<qint8, 256> indices = elementIndicesBySymbol();
    const char first = columns[elementColumn.start];
    const char second = columns[elementColumn.start + 1];
    if ((first == ' ') == (second == ' '))
        return unknownElementIndex;
    return indices[uchar(first == ' ' ? second : first)];
}

bool isWater(const char* columns)
{
    return std::memcmp(columns + residueNameColumn.start, "HOH", 3) == 0;
}

// Chains numbered in order of first appearance, each with one shared identifier string.
class ChainTable
{
public:
    ChainTable() { indices.fill(-1); }

    int indexOf(char id)
    {
        int& index = indices[uchar(id)];
        if (index < 0) {
            index = chainCount++;
            ids[uchar(id)] = QString(QChar::fromLatin1(id));
        }
        return index;
    }
    const QString& idOf(char id) const { return ids[uchar(id)]; }

private:
    std::array<int, 256> indices;
    std::array<QString, 256> ids;
    int chainCount = 0;
};

// The field texts of one file's atoms, shared by every atom that has them.
struct PdbFieldTables
{
    PdbFieldStrings atomNames;
    PdbFieldStrings residues{residueNames};
    ChainTable chains;
};

Atom atomFromColumns(const char* columns, int elementIndex, PdbFieldTables& tables)
{
    const char chainId = columns[chainIdPosition];
    const int chainIndex = tables.chains.indexOf(chainId);
    const PdbFieldStrings::Value& residue = tables.residues.valueOf(columns + residueNameColumn.start,
                                                                    residueNameColumn.length);
    const QString residueName = residue.text;
    const int residueIndex = residue.tableIndex;
    const QVector3D position = filePosition(columns);
    return Atom(elementRadii[size_t(elementIndex)], chainIndex, elementIndex, residueIndex,
                numberColumn<int>(columns, residueNumberColumn),
                tables.atomNames.valueOf(columns + atomNameColumn.start, atomNameColumn.length).text,
                tables.chains.idOf(chainId), elementSymbols.at(elementIndex), residueName,
                QVector3D(-position.x(), position.y(), position.z()));
}

// Places the atoms read in blocks and owns them until they are handed out.
class AtomCollector
{
public:
    // The first block is taken at once, before the list, so the two lie in the heap in the same
    // order on every read.
    explicit AtomCollector(size_t expectedCount)
        : nextBlockCapacity(std::max<size_t>(expectedCount, 1))
    {
        startBlock();
        atoms.reserve(expectedCount);
    }
    ~AtomCollector()
    {
        for (Atom* atom : atoms)
            delete atom;
        if (block)
            block->release();
    }
    AtomCollector(const AtomCollector&) = delete;
    AtomCollector& operator=(const AtomCollector&) = delete;

    size_t size() const { return atoms.size(); }

    void add(Atom&& atom)
    {
        if (!block || block->full())
            startBlock();
        atoms.push_back(nullptr);
        atoms.back() = block->place(std::move(atom));
    }

    std::vector<Atom*> takeAtoms()
    {
        if (block)
            block->release();
        block = nullptr;
        return std::move(atoms);
    }

private:
    // A file that holds more atoms than it seemed gets further blocks, each half as large as
    // what has been read so far.
    void startBlock()
    {
        AtomBlock* next = AtomBlock::create(nextBlockCapacity);
        if (block)
            block->release();
        block = next;
        nextBlockCapacity = std::max<size_t>(atoms.size() / 2, minimumBlockCapacity);
    }

    static constexpr size_t minimumBlockCapacity = 1024;
    std::vector<Atom*> atoms;
    AtomBlock* block = nullptr;
    size_t nextBlockCapacity;
};

// Coordinate records take 79 to 82 bytes with their line end, depending on the writer: a file of
// them sizes its block.
size_t expectedPdbAtoms(qint64 fileBytes, int atomCap)
{
    constexpr qint64 recordBytes = 79;
    return size_t(std::min<qint64>(fileBytes / recordBytes + 1, atomCap));
}

void warnOfLeftOutAtoms(const QString& path, int atomCap, qint64 leftOut)
{
    qWarning().noquote() << QString("Structure file %1 holds %2 atoms, more than %3: the first %3 are read and "
                                    "%4 are left out")
                                .arg(path)
                                .arg(atomCap + leftOut)
                                .arg(atomCap)
                                .arg(leftOut);
}

// Reads the file from its start up to maxBytes; the rest stays unread.
bool readAtMost(QFile& file, qint64 maxBytes, QByteArray& bytes, QString& problem)
{
    bytes.resize(int(std::clamp<qint64>(file.size(), 0, maxBytes)));
    qint64 filled = 0;
    while (filled < bytes.size()) {
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            problem = file.errorString();
            return false;
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(int(filled));
    return true;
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
    if (PathChecks::leavesFolder(fileName)) {
        qWarning().noquote() << "Refusing structure name \"" + fileName + "\": it must not leave the folder " + dir;
        return {};
    }
    return binary ? readBinAtoms(dir + fileName + ".bin") : readPdbAtoms(dir + fileName + ".pdb");
}

std::vector<Atom*> readPdbAtoms(QString path)
{
    return readPdbAtoms(path, maxPdbAtoms);
}

std::vector<Atom*> readPdbAtoms(QString path, int atomCap)
{
    atomCap = std::max(atomCap, 0);
    QFile file(path);
    if (!openStructureFile(file, path))
        return {};
    const bool hetatmAccepted = acceptsHetatm(path);
    try {
        // The line buffer, the atom block and the atom list are taken from the heap in this order,
        // side by side, before the small blocks of the read: once freed they leave one free
        // stretch, and reading the structure again takes the same blocks from it with their pages
        // in place.
        PdbLineReader reader(file);
        AtomCollector atoms(expectedPdbAtoms(file.size(), atomCap));
        PdbFieldTables tables;
        qint64 leftOut = 0;
        PdbLine line;
        while (reader.next(line)) {
            const Record record = recordOf(line);
            if (record == Record::EndOfModel)
                break;
            if (!isAtomRecord(record, hetatmAccepted))
                continue;
            char padded[readColumns];
            const char* columns = paddedColumns(line, padded);
            const int elementIndex = elementIndexAt(columns);
            if (elementIndex == hydrogenIndex || isWater(columns))
                continue;
            if (atoms.size() == size_t(atomCap))
                ++leftOut;
            else
                atoms.add(atomFromColumns(columns, elementIndex, tables));
        }
        if (leftOut > 0)
            warnOfLeftOutAtoms(path, atomCap, leftOut);
        return atoms.takeAtoms();
    } catch (const std::bad_alloc&) {
        qWarning().noquote() << "Not enough memory for the atoms of structure file " + path;
        return {};
    }
}

std::vector<Atom*> readBinAtoms(QString path)
{
    return readBinAtoms(path, maxPdbAtoms);
}

std::vector<Atom*> readBinAtoms(QString path, int atomCap)
{
    atomCap = std::clamp(atomCap, 0, int(maxBinaryReadBytes / binaryRecordBytes));
    QFile file(path);
    QByteArray data;
    QString problem;
    if (!InputFile::open(file, problem) || !readAtMost(file, qint64(atomCap) * binaryRecordBytes, data, problem)) {
        qWarning().noquote() << "Cannot read atom file: " + problem + ": " + path;
        return {};
    }
    // Only the records within the cap are read; the file's size tells how many are left out.
    const qint64 fileBytes = std::max<qint64>(file.size(), data.size());
    const int count = data.size() / binaryRecordBytes;
    if (fileBytes % binaryRecordBytes != 0)
        qWarning().noquote() << QString("Atom file %1 ends with %2 bytes of an incomplete record, which are ignored")
                                    .arg(path)
                                    .arg(fileBytes % binaryRecordBytes);
    const qint64 leftOut = fileBytes / binaryRecordBytes - count;
    if (leftOut > 0)
        warnOfLeftOutAtoms(path, atomCap, leftOut);
    try {
        AtomCollector atoms{size_t(count)};
        for (int index = 0; index < count; ++index) {
            const char* record = data.constData() + index * binaryRecordBytes;
            Atom atom;
            atom.position = QVector3D(-littleEndianFloat(record), littleEndianFloat(record + 4),
                                      littleEndianFloat(record + 8));
            atom.radius = littleEndianFloat(record + 12);
            atom.chainIndex = 0;
            atom.elementIndex = -1;
            atoms.add(std::move(atom));
        }
        return atoms.takeAtoms();
    } catch (const std::bad_alloc&) {
        qWarning().noquote() << "Not enough memory for the atoms of atom file " + path;
        return {};
    }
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
        if (recordOf(line) != Record::Atom)
            continue;
        const char chainId = line.size > chainIdPosition ? line.text[chainIdPosition] : ' ';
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
        if (!isAtomRecord(recordOf(line), hetatmAccepted))
            continue;
        char padded[readColumns];
        positions.push_back(filePosition(paddedColumns(line, padded)));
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
