// Ingredient cache sections: the byte layout, a bit-exact round trip and the refusal of damaged
// or foreign files, which must leave the sections as they were.
#include "plugins/loaders/IngredientCache.h"
#include "support/QtPrinters.h"

#include <QDataStream>
#include <QtEndian>
#include <cfloat>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Serialises through the cache's own write into a fresh stream; QDataStream writes big-endian by
// default, which is why the expected bytes below are built with bigEndian32.
QByteArray bytesOf(const IngredientCache& cache)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    cache.write(stream);
    return bytes;
}

// Four bytes with the most significant first, the form QDataStream gives a 32-bit count.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Copies the float's bit pattern, so -0.0 differs from 0.0 and a subnormal differs from zero,
// where a float comparison would call them equal.
quint32 bitsOf(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// One type of two atoms in three levels; the floats cover the patterns a lossy path would change.
IngredientCache twoAtomType()
{
    IngredientCache cache;
    cache.proteinAtomCount = {2};
    cache.proteinAtomStart = {0};
    cache.proteinAtomPositions = {{-0.0f, 1e-40f, FLT_MAX, -FLT_MIN}, {1.548f, -3.25f, 0.1f, 1.1f}};
    cache.proteinAtomInfo = {{0.0f, 2.0f, 11.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 1.0f}};
    cache.proteinTypeRadii = {1.548f};
    // One count and one start per level for the single type; each start plus its count stays
    // within the three proxy positions (0+2, 2+1, 3+0).
    cache.lodProxyCount = {2, 1, 0};
    cache.lodProxyStart = {0, 2, 3};
    cache.lodProxyPositions = {{0.5f, 0.25f, -0.0f, 0.0f}, {1.0f, 2.0f, 3.0f, 0.0f}, {7.0f, 8.0f, 9.0f, 2.5f}};
    cache.proteinTypeInfos = {{-1.0f, 2.0f, -1.0f, 0.0f}};
    cache.loadedProteinIngredients = {"1"};
    cache.numLodLevels = 3;
    return cache;
}

void expectBitEqual(const std::vector<QVector4D>& expected, const std::vector<QVector4D>& actual)
{
    // On a size mismatch this returns from the helper before any element is indexed.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t index = 0; index < expected.size(); ++index)
        for (int component = 0; component < 4; ++component)
            EXPECT_EQ(bitsOf(expected[index][component]), bitsOf(actual[index][component]))
                << "element " << index << " component " << component;
}

TEST(IngredientCacheTest, RoundTripKeepsEveryBitAndTheNullString)
{
    IngredientCache written = twoAtomType();
    // A null and an empty string must come back distinct: the null one still null, the empty one
    // not null.
    written.loadedFiberIngredients = {"DNA strand", QString()};
    written.loadedLipidIngredients = {QStringLiteral("")};
    IngredientCache read;
    QString problem;
    ASSERT_TRUE(read.read(bytesOf(written), problem)) << problem.toStdString();

    EXPECT_TRUE(read.sameAs(written));
    expectBitEqual(written.proteinAtomPositions, read.proteinAtomPositions);
    expectBitEqual(written.lodProxyPositions, read.lodProxyPositions);
    EXPECT_EQ(bitsOf(written.proteinTypeRadii[0]), bitsOf(read.proteinTypeRadii[0]));
    EXPECT_TRUE(read.loadedFiberIngredients[1].isNull());
    EXPECT_FALSE(read.loadedLipidIngredients[0].isNull());
    EXPECT_EQ(3, read.numLodLevels);
}

TEST(IngredientCacheTest, EmptyCacheIsTwelveZeroCountsAndTheLevelCount)
{
    IngredientCache empty;
    empty.numLodLevels = 3;
    const QByteArray bytes = bytesOf(empty);
    // Twelve four-byte zero counts make 48 bytes, and the level count adds 4.
    EXPECT_EQ(52, bytes.size());
    EXPECT_EQ(QByteArray(48, '\0') + bigEndian32(3), bytes);
}

TEST(IngredientCacheTest, StringsAreByteLengthThenBigEndianUtf16)
{
    IngredientCache cache;
    cache.loadedFiberIngredients = {"1", "abc", QString()};
    const QByteArray bytes = bytesOf(cache);
    // With every earlier section empty, ten four-byte counts come before the fibre names, so they
    // start at byte 40. Each name is its UTF-16 byte length and then its code units: "1" has
    // length 2 and bytes 0031, "abc" has length 6, and the null string is length 0xFFFFFFFF with
    // no data.
    const QByteArray expectedSection = bigEndian32(3) + QByteArray::fromHex("000000020031")
        + QByteArray::fromHex("00000006006100620063") + QByteArray::fromHex("ffffffff");
    EXPECT_EQ(expectedSection.toHex(), bytes.mid(40, expectedSection.size()).toHex());
}

TEST(IngredientCacheTest, FloatIsStoredAsTheDoubleOfTheFloat)
{
    IngredientCache cache = twoAtomType();
    const QByteArray bytes = bytesOf(cache);
    // Sections 1 to 4 take 8 + 8 + 68 + 68 bytes; the radius follows its count.
    const QByteArray stored = bytes.mid(152 + 4, 8);
    double value = 0.0;
    const quint64 bits = qFromBigEndian<quint64>(stored.constData());
    std::memcpy(&value, &bits, sizeof(value));
    // 1.548f widened to double is not the double nearest 1.548, so the second check shows that the
    // stored value is the float's own value.
    EXPECT_EQ(double(1.548f), value);
    EXPECT_NE(1.548, value);
}

TEST(IngredientCacheTest, OneTypeExampleHasTheSizeOfItsSections)
{
    const QByteArray bytes = bytesOf(twoAtomType());
    const int proxies = 3;
    // Each QVector4D takes 32 bytes as four doubles, each radius 8 and each integer entry 4; the
    // name "1" is a 4-byte length plus 2 bytes; the last three fours are the two empty name lists
    // and the level count. The total is 354.
    const int expected = 8 + 8 + (4 + 2 * 32) + (4 + 2 * 32) + (4 + 8) + (4 + 3 * 4) + (4 + 3 * 4) + (4 + 32 * proxies)
        + (4 + 32) + (4 + (4 + 2 * 1)) + 4 + 4 + 4;
    EXPECT_EQ(expected, bytes.size());
}

// ---------------------------------------------------------------------------------------------
// Damaged and foreign files
// ---------------------------------------------------------------------------------------------

struct HostileCase
{
    const char* name;
    QByteArray bytes;
};

// The captureless lambdas below convert to this plain function pointer; each fault is applied to a
// fresh copy of the valid cache.
IngredientCache withFault(void (*fault)(IngredientCache&))
{
    IngredientCache cache = twoAtomType();
    fault(cache);
    return cache;
}

std::vector<HostileCase> hostileCases()
{
    // The first seven cases are built by hand; the rest come from the cache's own write, so they
    // are well-formed streams whose sections disagree with one another.
    const QByteArray valid = bytesOf(twoAtomType());
    return {
        {"empty file", QByteArray()},
        {"negative first count", bigEndian32(0xFFFFFFFFu) + valid.mid(4)},
        {"huge atom count", QByteArray(8, '\0') + bigEndian32(0x7FFFFFFFu) + QByteArray(40, '\0')},
        {"huge name count", QByteArray(36, '\0') + bigEndian32(0x7FFFFFFFu) + QByteArray(16, '\0')},
        {"string longer than the file", QByteArray(36, '\0') + bigEndian32(1) + bigEndian32(0x7FFFFFF0u)},
        {"odd string length", QByteArray(36, '\0') + bigEndian32(1) + bigEndian32(3) + QByteArray(16, 'x')},
        {"bytes after the level count", valid + QByteArray(1, '\0')},
        {"atom range past the atoms", bytesOf(withFault([](IngredientCache& c) { c.proteinAtomStart = {1}; }))},
        {"negative atom start", bytesOf(withFault([](IngredientCache& c) { c.proteinAtomStart = {-1}; }))},
        {"more counts than starts", bytesOf(withFault([](IngredientCache& c) { c.proteinAtomCount = {1, 1}; }))},
        {"name missing for a type", bytesOf(withFault([](IngredientCache& c) { c.loadedProteinIngredients = {}; }))},
        {"proxy range past the proxies", bytesOf(withFault([](IngredientCache& c) { c.lodProxyCount = {2, 1, 1}; }))},
        {"proxy table not types times levels", bytesOf(withFault([](IngredientCache& c) { c.numLodLevels = 2; }))},
        {"absurd level count", bytesOf(withFault([](IngredientCache& c) {
             // Starting from an empty cache makes types times levels zero, matching the empty
             // proxy table, so only the size of the level count is left to refuse.
             c = IngredientCache();
             c.numLodLevels = 1 << 20;
         }))},
    };
}

TEST(IngredientCacheTest, HostileFilesAreRefusedAndChangeNothing)
{
    for (const HostileCase& hostile : hostileCases()) {
        SCOPED_TRACE(hostile.name);
        // Each read starts from a full cache, so a refused read that cleared or partly replaced
        // any section would fail sameAs.
        IngredientCache cache = twoAtomType();
        QString problem;
        EXPECT_FALSE(cache.read(hostile.bytes, problem));
        EXPECT_FALSE(problem.isEmpty());
        EXPECT_TRUE(cache.sameAs(twoAtomType()));
    }
}

TEST(IngredientCacheTest, EveryTruncationIsRefused)
{
    const QByteArray valid = bytesOf(twoAtomType());
    // The prefixes run from the empty file to one byte short, so they stop inside a count, inside
    // a value or just before the level count.
    for (int length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE(length);
        IngredientCache cache;
        QString problem;
        EXPECT_FALSE(cache.read(valid.left(length), problem));
        EXPECT_TRUE(cache.sameAs(IngredientCache()));
    }
}

TEST(IngredientCacheTest, NaNNeverCompares)
{
    IngredientCache cache = twoAtomType();
    // sameAs compares values, so a NaN makes even a cache unequal to itself, unlike the bit
    // comparisons above.
    cache.lodProxyPositions[1].setY(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(cache.sameAs(cache));
}

} // namespace
