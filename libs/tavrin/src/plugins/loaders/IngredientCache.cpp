/*
 * Stores a molecular loader's protein types in a binary cache and reads them back. Writing goes
 * through a QDataStream, where each array is a qint32 count followed by its elements and floats
 * are widened to doubles. Reading parses a whole file's bytes with SectionReader, which checks
 * every count against the bytes left before it sizes a vector. The twelve arrays and the level
 * count are read in write's order into a local copy. That copy replaces the object only when every
 * section parsed, no byte is left over and the range checks find nothing.
 */
#include "plugins/loaders/IngredientCache.h"

// Sections:
//   - byte reader with bounds
//   - writing
//   - reading
//   - comparison and range checks

#include <QDataStream>
#include <QtEndian>
#include <climits>
#include <cstring>

namespace {

// Upper bound on numLodLevels. It also keeps the expected proxy count, types times levels, small.
constexpr int maxLodLevels = 16;
constexpr qint64 intBytes = 4;
// Every float and vector component is stored as an 8-byte double, so counts of floats are bounded
// with this size.
constexpr qint64 doubleBytes = 8;
// One QVector4D on disk: four doubles, 32 bytes.
constexpr qint64 vectorBytes = 4 * doubleBytes;
// A QString length field with this value marks a null string, which QDataStream writes for
// QString().
constexpr quint32 nullStringLength = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------------------------
// Byte reader with bounds
// ---------------------------------------------------------------------------------------------

// Reads big-endian values from the bytes of a whole file. Every count is checked against the
// bytes that remain before a vector is sized with it, so a damaged or foreign file can neither
// allocate without bound nor read past the end.
class SectionReader
{
public:
    // The reader keeps a pointer into bytes, so the array must outlive the reader and stay
    // unchanged while it reads.
    explicit SectionReader(const QByteArray& bytes)
        : data(bytes.constData())
        , size(bytes.size())
    {
    }

    qint64 remaining() const { return size - offset; }
    // Stays empty until a check fails, then holds the text of the first failure, since every read
    // stops at the first false.
    QString problem;

    bool readInt(qint32& value, const QString& what)
    {
        if (!has(intBytes, what))
            return false;
        value = qFromBigEndian<qint32>(data + offset);
        offset += intBytes;
        return true;
    }

    // The loop reads without further checks because readCount has already made sure that count * 4
    // bytes remain.
    bool readInts(std::vector<int>& values, int section)
    {
        qint32 count = 0;
        if (!readCount(count, intBytes, section))
            return false;
        values.resize(size_t(count));
        for (int& value : values) {
            value = qFromBigEndian<qint32>(data + offset);
            offset += intBytes;
        }
        return true;
    }

    // The stored doubles are narrowed back to float, which gives back exactly what writeFloats
    // wrote.
    bool readFloats(std::vector<float>& values, int section)
    {
        qint32 count = 0;
        if (!readCount(count, doubleBytes, section))
            return false;
        values.resize(size_t(count));
        for (float& value : values)
            value = float(nextDouble());
        return true;
    }

    bool readVectors(std::vector<QVector4D>& values, int section)
    {
        qint32 count = 0;
        if (!readCount(count, vectorBytes, section))
            return false;
        values.resize(size_t(count));
        for (QVector4D& value : values) {
            const float x = float(nextDouble());
            const float y = float(nextDouble());
            const float z = float(nextDouble());
            const float w = float(nextDouble());
            value = QVector4D(x, y, z, w);
        }
        return true;
    }

    // A string is at least its 4-byte length, which bounds the count before the list is sized.
    bool readStrings(std::vector<QString>& values, int section)
    {
        qint32 count = 0;
        if (!readCount(count, intBytes, section))
            return false;
        values.resize(size_t(count));
        for (QString& value : values)
            if (!readString(value, section))
                return false;
        return true;
    }

private:
    // For example, asking for 96 bytes with 80 remaining fails with "... needs 96 bytes, only 80
    // remain".
    bool has(qint64 bytes, const QString& what)
    {
        if (bytes <= remaining())
            return true;
        problem = QString("%1 needs %2 bytes, only %3 remain").arg(what).arg(bytes).arg(remaining());
        return false;
    }

    // Negative counts are rejected before the byte check. Even the largest qint32 times 32 fits in
    // qint64, so the product cannot overflow. For example, count 3 in a vector section needs 96
    // bytes.
    bool readCount(qint32& count, qint64 elementBytes, int section)
    {
        const QString what = QString("section %1").arg(section);
        if (!readInt(count, what + " count"))
            return false;
        if (count < 0) {
            problem = QString("%1 has the negative count %2").arg(what).arg(count);
            return false;
        }
        return has(qint64(count) * elementBytes, QString("%1 with %2 elements").arg(what).arg(count));
    }

    // Reads QDataStream's string layout: a quint32 byte length, then big-endian UTF-16 units. The
    // signed value read is cast to unsigned, so -1 becomes the null marker, and any other negative
    // value becomes a length too large for the remaining bytes.
    bool readString(QString& value, int section)
    {
        const QString what = QString("a string of section %1").arg(section);
        qint32 signedLength = 0;
        if (!readInt(signedLength, what))
            return false;
        const quint32 length = quint32(signedLength);
        if (length == nullStringLength) {
            value = QString();
            return true;
        }
        if (length % 2 != 0) {
            problem = QString("%1 has the odd byte length %2, which is no UTF-16 text").arg(what).arg(length);
            return false;
        }
        if (!has(qint64(length), what))
            return false;
        // This cannot overflow int, because length is at most the remaining bytes of a QByteArray.
        value.resize(int(length / 2));
        for (QChar& unit : value) {
            unit = QChar(qFromBigEndian<quint16>(data + offset));
            offset += 2;
        }
        return true;
    }

    // Reinterprets the big-endian bits as a double and does no bounds check. Callers must first
    // reserve its 8 bytes through readCount.
    double nextDouble()
    {
        const quint64 bits = qFromBigEndian<quint64>(data + offset);
        offset += doubleBytes;
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    const char* data;
    qint64 size;
    qint64 offset = 0;
};

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

void writeInts(QDataStream& stream, const std::vector<int>& values)
{
    // The count is narrowed to qint32, matching the signed count that readCount expects.
    stream << qint32(values.size());
    for (int value : values)
        stream << qint32(value);
}

// Each float goes out as the exact double of its value.
void writeFloats(QDataStream& stream, const std::vector<float>& values)
{
    stream << qint32(values.size());
    for (float value : values)
        stream << double(value);
}

void writeVectors(QDataStream& stream, const std::vector<QVector4D>& values)
{
    stream << qint32(values.size());
    for (const QVector4D& value : values)
        stream << double(value.x()) << double(value.y()) << double(value.z()) << double(value.w());
}

void writeStrings(QDataStream& stream, const std::vector<QString>& values)
{
    stream << qint32(values.size());
    for (const QString& value : values)
        stream << value;
}

// Compares component by component with ==, so a NaN anywhere makes the vectors differ and -0
// equals 0.
bool sameVectors(const std::vector<QVector4D>& a, const std::vector<QVector4D>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t index = 0; index < a.size(); ++index)
        for (int component = 0; component < 4; ++component)
            if (!(a[index][component] == b[index][component]))
                return false;
    return true;
}

bool sameFloats(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t index = 0; index < a.size(); ++index)
        if (!(a[index] == b[index]))
            return false;
    return true;
}

} // namespace

// The order of these writes is the file format. read expects sections 1 to 12 in this order, then
// the level count as the last four bytes.
void IngredientCache::write(QDataStream& stream) const
{
    writeInts(stream, proteinAtomCount);
    writeInts(stream, proteinAtomStart);
    writeVectors(stream, proteinAtomPositions);
    writeVectors(stream, proteinAtomInfo);
    writeFloats(stream, proteinTypeRadii);
    writeInts(stream, lodProxyCount);
    writeInts(stream, lodProxyStart);
    writeVectors(stream, lodProxyPositions);
    writeVectors(stream, proteinTypeInfos);
    writeStrings(stream, loadedProteinIngredients);
    writeStrings(stream, loadedFiberIngredients);
    writeStrings(stream, loadedLipidIngredients);
    stream << qint32(numLodLevels);
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

bool IngredientCache::read(const QByteArray& bytes, QString& problem)
{
    // Parsing into a local object leaves this one untouched on any failure.
    IngredientCache parsed;
    SectionReader reader(bytes);
    qint32 levels = 0;
    // && stops at the first failing section, so reader.problem names that section and nothing
    // after it is read.
    const bool complete = reader.readInts(parsed.proteinAtomCount, 1) && reader.readInts(parsed.proteinAtomStart, 2)
        && reader.readVectors(parsed.proteinAtomPositions, 3) && reader.readVectors(parsed.proteinAtomInfo, 4)
        && reader.readFloats(parsed.proteinTypeRadii, 5) && reader.readInts(parsed.lodProxyCount, 6)
        && reader.readInts(parsed.lodProxyStart, 7) && reader.readVectors(parsed.lodProxyPositions, 8)
        && reader.readVectors(parsed.proteinTypeInfos, 9) && reader.readStrings(parsed.loadedProteinIngredients, 10)
        && reader.readStrings(parsed.loadedFiberIngredients, 11)
        && reader.readStrings(parsed.loadedLipidIngredients, 12) && reader.readInt(levels, "the level count");
    if (!complete) {
        problem = reader.problem;
        return false;
    }
    // Trailing bytes make the file count as damaged even when every section parsed.
    if (reader.remaining() != 0) {
        problem = QString("%1 bytes follow the level count").arg(reader.remaining());
        return false;
    }
    parsed.numLodLevels = levels;
    // A file with the right layout can still hold ranges that point outside its arrays. Those are
    // rejected here, before the data replace the current contents.
    problem = parsed.findInconsistency();
    if (!problem.isEmpty())
        return false;
    *this = std::move(parsed);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Comparison and range checks
// ---------------------------------------------------------------------------------------------

bool IngredientCache::sameAs(const IngredientCache& other) const
{
    // The int and string arrays use std::vector's ==. The float arrays use the helpers, so a NaN
    // never compares equal to itself.
    return proteinAtomCount == other.proteinAtomCount && proteinAtomStart == other.proteinAtomStart
        && sameVectors(proteinAtomPositions, other.proteinAtomPositions)
        && sameVectors(proteinAtomInfo, other.proteinAtomInfo) && sameFloats(proteinTypeRadii, other.proteinTypeRadii)
        && lodProxyCount == other.lodProxyCount && lodProxyStart == other.lodProxyStart
        && sameVectors(lodProxyPositions, other.lodProxyPositions)
        && sameVectors(proteinTypeInfos, other.proteinTypeInfos)
        && loadedProteinIngredients == other.loadedProteinIngredients
        && loadedFiberIngredients == other.loadedFiberIngredients
        && loadedLipidIngredients == other.loadedLipidIngredients && numLodLevels == other.numLodLevels;
}

// Type checks come first, because the proxy check relies on proteinAtomCount.size() as the type
// count.
QString IngredientCache::findInconsistency() const
{
    const QString typeProblem = findTypeInconsistency(proteinAtomCount, proteinAtomStart, proteinAtomPositions.size(),
                                                      proteinAtomInfo.size(), proteinTypeRadii.size(),
                                                      proteinTypeInfos.size(), loadedProteinIngredients.size());
    if (!typeProblem.isEmpty())
        return typeProblem;
    return findProxyInconsistency(proteinAtomCount.size(), numLodLevels, lodProxyCount, lodProxyStart,
                                  lodProxyPositions.size());
}

QString IngredientCache::findTypeInconsistency(const std::vector<int>& atomCount, const std::vector<int>& atomStart,
                                               size_t atomPositions, size_t atomInfos, size_t typeRadii,
                                               size_t typeInfos, size_t typeNames)
{
    const size_t types = atomCount.size();
    // Each type has one atom count, one radius, one info and one name, so all four arrays must
    // have the same length.
    if (typeRadii != types || typeInfos != types || typeNames != types)
        return QString("%1 atom counts but %2 radii, %3 type infos and %4 names")
            .arg(types)
            .arg(typeRadii)
            .arg(typeInfos)
            .arg(typeNames);
    if (atomInfos != atomPositions)
        return QString("%1 atoms but %2 atom infos").arg(atomPositions).arg(atomInfos);
    return findRangeInconsistency(atomStart, atomCount, atomPositions, "atoms");
}

QString IngredientCache::findProxyInconsistency(size_t typeCount, int numLodLevels,
                                                const std::vector<int>& proxyCount,
                                                const std::vector<int>& proxyStart, size_t proxyPositions)
{
    // Zero levels is allowed. Then no proxy counts are expected and the proxy starts must be empty
    // too.
    if (numLodLevels < 0 || numLodLevels > maxLodLevels)
        return QString("%1 levels of detail, outside 0 to %2").arg(numLodLevels).arg(maxLodLevels);
    // For example, 3 types with 4 levels need 12 proxy ranges, level by level for each type.
    const size_t expected = typeCount * size_t(numLodLevels);
    if (proxyCount.size() != expected)
        return QString("%1 proxy counts for %2 types of %3 levels")
            .arg(proxyCount.size())
            .arg(typeCount)
            .arg(numLodLevels);
    return findRangeInconsistency(proxyStart, proxyCount, proxyPositions, "proxies");
}

QString IngredientCache::findRangeInconsistency(const std::vector<int>& starts, const std::vector<int>& counts,
                                                size_t available, const QString& what)
{
    // Each range needs both a start and a count. Extra or missing entries are reported before any
    // index is used.
    if (starts.size() != counts.size())
        return QString("%1 starts but %2 counts of %3").arg(starts.size()).arg(counts.size()).arg(what);
    for (size_t index = 0; index < starts.size(); ++index) {
        // Summing in qint64 stops a start near INT_MAX plus a count from wrapping to a small
        // value. For example, start 5 with count 4 over 7 elements gives end 9 and fails. An empty
        // range at the end, start 7 with count 0, passes.
        const qint64 end = qint64(starts[index]) + counts[index];
        if (starts[index] < 0 || counts[index] < 0 || end > qint64(available))
            return QString("range %1 of %2 starts at %3 with %4 elements, but there are %5")
                .arg(index)
                .arg(what)
                .arg(starts[index])
                .arg(counts[index])
                .arg(available);
    }
    return QString();
}
