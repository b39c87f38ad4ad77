// The loader's ingredient cache: written and verified, read back into fresh and filled loaders,
// and refused as a whole when the file is damaged, with the loader left as it was.
#include "tavrin/plugins/loaders/MolecularLoaderGLFixture.h"

#include <QFile>
#include <cstring>
#include <limits>

namespace {

// Adds comparisons that look at every field the cache holds, and at floats bit for bit.
class MolecularLoaderCacheGLTest : public MolecularLoaderGLFixture
{
protected:
    // memcpy copies the float's four bytes into an integer without breaking aliasing rules, so
    // −0.0 and 0.0 stay distinct, as do NaNs with different payloads.
    static quint32 bitsOf(float value)
    {
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    static void expectBitEqual(const std::vector<QVector4D>& expected, const std::vector<QVector4D>& actual)
    {
        // An ASSERT inside a helper returning void leaves only the helper, and the test goes on to
        // its remaining checks.
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t index = 0; index < expected.size(); ++index)
            for (int component = 0; component < 4; ++component)
                ASSERT_EQ(bitsOf(expected[index][component]), bitsOf(actual[index][component])) << index;
    }

    static void expectSameTypes(const MolecularLoader& expected, const MolecularLoader& actual)
    {
        EXPECT_EQ(expected.proteinAtomCount, actual.proteinAtomCount);
        EXPECT_EQ(expected.proteinAtomStart, actual.proteinAtomStart);
        expectBitEqual(expected.proteinAtomPositions, actual.proteinAtomPositions);
        expectBitEqual(expected.proteinAtomInfo, actual.proteinAtomInfo);
        EXPECT_EQ(expected.proteinTypeRadii, actual.proteinTypeRadii);
        EXPECT_EQ(expected.lodProxyCount, actual.lodProxyCount);
        EXPECT_EQ(expected.lodProxyStart, actual.lodProxyStart);
        expectBitEqual(expected.lodProxyPositions, actual.lodProxyPositions);
        expectBitEqual(expected.proteinTypeInfos, actual.proteinTypeInfos);
        EXPECT_EQ(expected.loadedProteinIngredients, actual.loadedProteinIngredients);
        EXPECT_EQ(expected.loadedFiberIngredients, actual.loadedFiberIngredients);
        EXPECT_EQ(expected.loadedLipidIngredients, actual.loadedLipidIngredients);
        EXPECT_EQ(expected.numLodLevels, actual.numLodLevels);
    }
};

TEST_F(MolecularLoaderCacheGLTest, RoundTripThroughAFreshLoaderIsBitExact)
{
    write("structures/p.pdb", scatteredStructure(200, QVector3D(1.0f, 2.0f, 3.0f)));
    MolecularLoader written(core.get());
    written.loadNewProteinType("p", "p", "1", "structures/", false);
    // −0.0 compares equal to 0.0 as a float and 1e−40 is a subnormal float. Both survive the file
    // only if it copies bits, which expectSameTypes checks.
    written.proteinAtomPositions[0].setX(-0.0f);
    written.proteinAtomPositions[1].setY(1e-40f);
    written.loadedFiberIngredients = {"RNA"};
    written.loadedLipidIngredients = {"POPC", QString()};
    written.writeToCacheFile("cache-files/", "ingredients-cache.bin");

    MolecularLoader read(core.get());
    ASSERT_TRUE(read.readCacheFile("cache-files/ingredients-cache.bin"));
    expectSameTypes(written, read);
    EXPECT_TRUE(read.loadedLipidIngredients[1].isNull());
    EXPECT_TRUE(read.testCacheFile("cache-files/ingredients-cache.bin"));
}

TEST_F(MolecularLoaderCacheGLTest, EmptyLoaderWritesFiftyTwoBytes)
{
    MolecularLoader loader(core.get());
    // The nested directory does not exist yet, and the write still lands there.
    loader.writeToCacheFile("cache-files/deeper/", "empty.bin");
    EXPECT_EQ(52, workingDirectory->read("cache-files/deeper/empty.bin").size());
}

TEST_F(MolecularLoaderCacheGLTest, TwoCachesReadIntoOneLoaderKeepTheirOwnRanges)
{
    MolecularLoader first(core.get());
    // The list gives three per-level proxy counts for the type, which become three lodProxyStart
    // entries.
    addSyntheticType(first, "first", 10, {3, 2, 1});
    first.writeToCacheFile("", "first.bin");
    MolecularLoader second(core.get());
    addSyntheticType(second, "second", 20, {4, 3, 2});
    addSyntheticType(second, "third", 5, {2, 2, 1});
    second.writeToCacheFile("", "second.bin");

    CheckedMolecularLoader both(core.get());
    ASSERT_TRUE(both.readCacheFile("first.bin"));
    ASSERT_TRUE(both.readCacheFile("second.bin"));
    // The second file's atom starts are shifted by the first file's 10 atoms: 0+10 and 20+10.
    EXPECT_EQ((std::vector<int>{0, 10, 30}), both.proteinAtomStart);
    EXPECT_EQ((std::vector<int>{10, 20, 5}), both.proteinAtomCount);
    // The first type's proxies 3, 2, 1 start at 0, 3, 5 and total 6. The second file's starts move
    // up by 6: 6, 10, 13, then 15, 17, 19.
    EXPECT_EQ((std::vector<int>{0, 3, 5, 6, 10, 13, 15, 17, 19}), both.lodProxyStart);
    EXPECT_EQ((std::vector<QString>{"first", "second", "third"}), both.loadedProteinIngredients);
    EXPECT_TRUE(both.checkBufferConsistency());
}

TEST_F(MolecularLoaderCacheGLTest, DamagedCacheLeavesTheLoaderAsItWas)
{
    MolecularLoader source(core.get());
    addSyntheticType(source, "source", 12);
    source.writeToCacheFile("", "whole.bin");
    const QByteArray whole = workingDirectory->read("whole.bin");
    // Dropping the last five bytes makes the file end inside its data.
    write("cut.bin", whole.left(whole.size() - 5));
    QByteArray hugeCount = whole;
    // Byte 16 is set to 0x7F, which the loader refuses as section 3.
    hugeCount[16] = char(0x7F);
    write("huge.bin", hugeCount);

    MolecularLoader loader(core.get());
    addSyntheticType(loader, "kept", 3);
    // Copies taken before the failed reads, for comparison once all three have been refused.
    const std::vector<QVector4D> atomsBefore = loader.proteinAtomPositions;
    const std::vector<int> proxyStartsBefore = loader.lodProxyStart;
    MessageCapture messages;
    for (const char* file : {"cut.bin", "huge.bin", "missing.bin"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(loader.readCacheFile(file));
    }
    EXPECT_EQ(std::vector<QString>{"kept"}, loader.loadedProteinIngredients);
    EXPECT_EQ(atomsBefore, loader.proteinAtomPositions);
    EXPECT_EQ(proxyStartsBefore, loader.lodProxyStart);
    // The three filters together must match three messages, and the joined messages are printed on
    // failure.
    EXPECT_EQ(3, messages.texts().filter("cut.bin is refused: section 12").size()
                     + messages.texts().filter("huge.bin is refused: section 3 with").size()
                     + messages.texts().filter("Cannot read ingredient cache").size())
        << messages.texts().join('\n').toStdString();
}

// A NaN never compares equal, so the verification after writing fails and the file goes.
TEST_F(MolecularLoaderCacheGLTest, CacheThatDoesNotVerifyIsRemoved)
{
    MolecularLoader loader(core.get());
    addSyntheticType(loader, "nan", 4);
    // The NaN sits in a proxy position, which the verification read compares.
    loader.lodProxyPositions[0].setX(std::numeric_limits<float>::quiet_NaN());
    MessageCapture messages;
    loader.writeToCacheFile("cache-files/", "nan.bin");
    EXPECT_FALSE(QFile::exists("cache-files/nan.bin"));
    EXPECT_EQ(1, messages.texts().filter("does not reproduce the loaded types and is removed").size());
}

// A warning: the next start reads every structure again, and the user should learn why.
TEST_F(MolecularLoaderCacheGLTest, UnwritableCacheIsReportedAndChangesNothing)
{
    // A plain file takes the place of the directory, so creating blocked/ fails.
    write("blocked", "a file where the directory should be");
    MolecularLoader loader(core.get());
    addSyntheticType(loader, "t", 2);
    MessageCapture messages;
    loader.writeToCacheFile("blocked/", "cache.bin");
    EXPECT_TRUE(messages.contains("cache.bin: cannot create the directory blocked/"));
    // The message must come exactly once and at warning level.
    EXPECT_EQ(1, messages.countContaining(QtWarningMsg, "cache.bin: cannot create the directory blocked/"));
    EXPECT_EQ(std::vector<QString>{"t"}, loader.loadedProteinIngredients);
}

} // namespace
