// The modeling loader at start-up: protein types from the structure files in library order, the
// ingredient cache written beside them and read instead of them at the next start, and a cache
// that no longer matches the library rebuilt from the structures.
#include "kestrow/library/LibraryGLFixture.h"
#include "library/ModelingLoader.h"
#include "plugins/loaders/IngredientCache.h"
#include "support/FileSizeCeiling.h"

#include <QDataStream>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>

namespace {

// Adds to the library fixture a three-ingredient setup, a restart helper, and replacement of
// structures with controlled modification times.
class ModelingLoaderGLTest : public LibraryGLFixture
{
protected:
    // Three structures of 5, 7 and 9 atoms, listed in that order.
    void writeThreeIngredients()
    {
        // Only the first entry spells its extension; the names file later lists "1abc.pdb",
        // "2def.pdb" and "3ghi.pdb", so both spellings reach files under pdb/.
        writeLibrary({libraryEntry("Alpha", "1abc.pdb"), libraryEntry("Beta", "2def"), libraryEntry("Gamma", "3ghi")});
        write("data/modeling/pdb/1abc.pdb", structure(5, 1.0f));
        write("data/modeling/pdb/2def.pdb", structure(7, 1.5f));
        write("data/modeling/pdb/3ghi.pdb", structure(9, 2.0f));
    }

    // A fresh start: the library reads its file, then a new loader loads its ingredients.
    std::unique_ptr<ModelingLoader> start()
    {
        // Replacing the library makes every start read the library file from disk again while
        // renderer and rules carry on.
        library = makeLibrary();
        library->loadLibrary("modeling-elements-library.json");
        auto loader = std::make_unique<ModelingLoader>(core.get());
        loader->loadModeling("data/modeling", library->getIngredients());
        return loader;
    }

    // Writes a structure anew and dates it the given seconds after (or, negative, before) the file
    // it replaces: a replacement moved or copied with its own time keeps an older one.
    void replaceStructure(const QString& relativePath, const QByteArray& content, int secondsAfterOld = 10)
    {
        const QString path = workingDirectory->path(relativePath);
        // The old time is taken before writing, because the write gives the file a fresh time.
        const QDateTime old = QFileInfo(path).lastModified();
        write(relativePath, content);
        // ASSERT in a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(setModificationTime(path, old.addSecs(secondsAfterOld)));
    }

    static bool setModificationTime(const QString& path, const QDateTime& time)
    {
        QFile file(path);
        // The file must be open for setFileTime; when open fails the time is not set and false is
        // returned.
        return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
    }

    const QString namesFile = QStringLiteral("data/modeling/cache-files/ingredients-cache.names");
};

TEST_F(ModelingLoaderGLTest, FirstStartReadsTheStructuresInLibraryOrderAndWritesTheCache)
{
    writeThreeIngredients();
    std::unique_ptr<ModelingLoader> loader = start();

    // Types are named by their index in library order, and their atom counts 5, 7 and 9 follow the
    // structures.
    EXPECT_EQ((std::vector<QString>{"0", "1", "2"}), loader->loadedProteinIngredients);
    EXPECT_EQ((std::vector<int>{5, 7, 9}), loader->proteinAtomCount);
    EXPECT_TRUE(loader->checkBuffers());
    EXPECT_TRUE(exists(cacheFile));
    EXPECT_EQ(QByteArray("1abc.pdb\n2def.pdb\n3ghi.pdb\n"), read(namesFile));

    // The library made the matching reference instances and type names.
    EXPECT_EQ(3, renderer->getInstancesCount());
    // Type names are the structure names upper-cased without extension, "1abc.pdb" becoming
    // "1ABC".
    EXPECT_EQ((QMap<int, QString>{{0, "1ABC"}, {1, "2DEF"}, {2, "3GHI"}}), rules->getTypeNames());
}

// A library file that is refused (damaged or unreadable) used to make the loader write an empty
// cache over the valid one.
TEST_F(ModelingLoaderGLTest, RefusedLibraryFileLeavesTheCacheAsItWas)
{
    writeThreeIngredients();
    start();
    // Bytes, names and modification time are kept so the refused start can be shown to write
    // nothing at all.
    const QByteArray cache = read(cacheFile);
    const QByteArray names = read(namesFile);
    ASSERT_FALSE(cache.isEmpty());
    const QDateTime written = QFileInfo(workingDirectory->path(cacheFile)).lastModified();

    // A truncated object leaves the library file unparseable.
    write(libraryFile, "[{\"name\": \"Alpha\", ");
    const std::unique_ptr<ModelingLoader> refused = start();
    EXPECT_TRUE(refused->proteinAtomCount.empty());
    EXPECT_EQ(cache, read(cacheFile));
    EXPECT_EQ(names, read(namesFile));
    // An unchanged time shows the cache was not rewritten, not even with the same bytes.
    EXPECT_EQ(written, QFileInfo(workingDirectory->path(cacheFile)).lastModified());

    // With the library restored, a start again yields the three types.
    writeThreeIngredients();
    EXPECT_EQ((std::vector<int>{5, 7, 9}), start()->proteinAtomCount);
}

TEST_F(ModelingLoaderGLTest, SecondStartLoadsFromTheCacheWithoutTheStructures)
{
    writeThreeIngredients();
    const std::unique_ptr<ModelingLoader> first = start();
    // Without the pdb folder, any atoms the second start has can only come from the cache.
    ASSERT_TRUE(QDir(workingDirectory->path("data/modeling/pdb")).removeRecursively());

    MessageCapture log;
    const std::unique_ptr<ModelingLoader> second = start();
    EXPECT_TRUE(log.contains("HIVLoader:: found cache file. Loading ingredients from "
                             + QDir::currentPath() + "/data/modeling/cache-files/ingredients-cache.bin"));
    // Type names, counts, atom positions and level-of-detail proxies all match the start that read
    // the structures.
    EXPECT_EQ(first->loadedProteinIngredients, second->loadedProteinIngredients);
    EXPECT_EQ(first->proteinAtomCount, second->proteinAtomCount);
    EXPECT_EQ(first->proteinAtomPositions, second->proteinAtomPositions);
    EXPECT_EQ(first->lodProxyPositions, second->lodProxyPositions);
}

// The cache names its types only by number: without the check, an edited library would give its
// ingredients the atoms of other structures.
TEST_F(ModelingLoaderGLTest, CacheThatNoLongerMatchesTheLibraryIsRebuilt)
{
    // Each case edits the files after a first start wrote the cache; the next start must notice,
    // rebuild once, and give atomCounts in the edited library's order.
    const struct
    {
        const char* name;
        std::function<void()> edit;
        std::vector<int> atomCounts;
    } cases[] = {
        {"entry added",
         [this] {
             write("data/modeling/pdb/4jkl.pdb", structure(4, 1.0f));
             writeLibrary({libraryEntry("Alpha", "1abc"), libraryEntry("Beta", "2def"),
                                libraryEntry("Gamma", "3ghi"), libraryEntry("Delta", "4jkl")});
         },
         {5, 7, 9, 4}},
        {"entries swapped",
         [this] {
             // Type 0 now names 3ghi, so atoms read by type number from the old cache would give
             // it 5 atoms instead of 9.
             writeLibrary({libraryEntry("Gamma", "3ghi"), libraryEntry("Beta", "2def"),
                                libraryEntry("Alpha", "1abc")});
         },
         {9, 7, 5}},
        {"structure renamed",
         [this] {
             write("data/modeling/pdb/5mno.pdb", structure(3, 1.0f));
             writeLibrary({libraryEntry("Alpha", "1abc"), libraryEntry("Beta", "5mno"),
                                libraryEntry("Gamma", "3ghi")});
         },
         {5, 3, 9}},
        {"structure replaced under the same name",
         [this] { replaceStructure("data/modeling/pdb/2def.pdb", structure(11, 1.5f)); }, {5, 11, 9}},
        {"structure replaced by an older file",
         [this] { replaceStructure("data/modeling/pdb/2def.pdb", structure(11, 1.5f), -86400); }, {5, 11, 9}},
        {"structure replaced by an older file of the same size",
         [this] { replaceStructure("data/modeling/pdb/3ghi.pdb", structure(9, 3.0f), -86400); }, {5, 7, 9}},
        {"cache without the record of sizes and times",
         [this] { QFile::remove("data/modeling/cache-files/ingredients-cache.stamps"); }, {5, 7, 9}},
        {"cache damaged", [this] { write(cacheFile, "not a cache"); }, {5, 7, 9}},
        {"structure list lost", [this] { QFile::remove(namesFile); }, {5, 7, 9}},
    };
    for (const auto& change : cases) {
        SCOPED_TRACE(change.name);
        // Rewrites the library and all structures, including the pdb folder the previous case
        // removed.
        writeThreeIngredients();
        start();
        change.edit();

        MessageCapture log;
        const std::unique_ptr<ModelingLoader> rebuilt = start();
        EXPECT_EQ(change.atomCounts, rebuilt->proteinAtomCount);
        const QString rebuiltPrefix =
            "Ingredient cache " + QDir::currentPath() + "/data/modeling/cache-files/ingredients-cache.bin is rebuilt";
        // Exactly one line must start with the prefix; the reason after it differs per case, and a
        // failure prints every captured line.
        EXPECT_EQ(1, log.texts().filter(QRegularExpression("^" + QRegularExpression::escape(rebuiltPrefix))).size())
            << log.texts().join('\n').toStdString();

        // The rebuilt cache now serves the edited library.
        ASSERT_TRUE(QDir(workingDirectory->path("data/modeling/pdb")).removeRecursively());
        const std::unique_ptr<ModelingLoader> cached = start();
        EXPECT_EQ(change.atomCounts, cached->proteinAtomCount);
        // The next case's first start then builds a new cache from its own structures.
        QFile::remove(cacheFile);
    }
}

// The cache's list of structures names the same file after a replacement: only the times tell.
TEST_F(ModelingLoaderGLTest, StructureReplacedWithAsManyAtomsGivesItsNewAtomsAtTheNextStart)
{
    writeThreeIngredients();
    const std::unique_ptr<ModelingLoader> first = start();
    // Same 7 atoms at a wider spread, so the count matches and only positions and time differ.
    replaceStructure("data/modeling/pdb/2def.pdb", structure(7, 4.0f));

    MessageCapture log;
    const std::unique_ptr<ModelingLoader> next = start();
    EXPECT_TRUE(log.contains("Ingredient cache " + QDir::currentPath()
                             + "/data/modeling/cache-files/ingredients-cache.bin is rebuilt: structure "
                             + QDir::currentPath() + "/data/modeling/pdb/2def.pdb of type 1 changed after the "
                             "cache was written"))
        << log.texts().join('\n').toStdString();
    ASSERT_EQ((std::vector<int>{5, 7, 9}), next->proteinAtomCount);
    // Slices one type's atoms by its start and count; with counts 5, 7, 9 type 1 starts at 5 and
    // spans 7 positions.
    const auto atomsOfType = [](const ModelingLoader& loader, int type) {
        const auto begin = loader.proteinAtomPositions.begin() + loader.proteinAtomStart[size_t(type)];
        return std::vector<QVector4D>(begin, begin + loader.proteinAtomCount[size_t(type)]);
    };
    // The replaced type gets new positions while type 0 keeps its old ones.
    EXPECT_NE(atomsOfType(*first, 1), atomsOfType(*next, 1));
    EXPECT_EQ(atomsOfType(*first, 0), atomsOfType(*next, 0));

    // The rebuilt cache is newer than every structure and serves the start after.
    MessageCapture quiet;
    const std::unique_ptr<ModelingLoader> cached = start();
    // No rebuild at the third start.
    EXPECT_TRUE(quiet.texts().filter("is rebuilt").isEmpty()) << quiet.texts().join('\n').toStdString();
    EXPECT_EQ(atomsOfType(*next, 1), atomsOfType(*cached, 1));
}

// A rebuild whose cache could not be written (a full disk) used to record the new structures
// beside the old cache, and the next start read the old atoms for them without a word.
TEST_F(ModelingLoaderGLTest, CacheThatWasNotWrittenLeavesNoRecordsAndIsNotRead)
{
    const QString stampsFile = QStringLiteral("data/modeling/cache-files/ingredients-cache.stamps");
    const struct
    {
        const char* name;
        // Prepares the failure and runs the start while it is in force; false when it cannot be made here.
        std::function<bool(const std::function<void()>& start)> failingStart;
        const char* reason;
    } cases[] = {
        {"disk with room for the records but not the cache",
         [](const std::function<void()>& start) {
             // start() runs inside the ceiling's scope.
             const FileSizeCeiling roomForTheRecords(256);
             start();
             return true;
         },
         "File too large"},
        {"disk without room for a byte",
         [](const std::function<void()>& start) {
             const FileSizeCeiling noRoom(0);
             start();
             return true;
         },
         "File too large"},
        {"cache on a full device",
         [this](const std::function<void()>& start) {
             const QByteArray path = QFile::encodeName(workingDirectory->path(cacheFile));
             // The cache file is removed first so mknod can put a device node at its path.
             if (!QFile::remove(workingDirectory->path(cacheFile))
                 || mknod(path.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
                 return false;
             start();
             return true;
         },
         "No space left on device"},
    };
    const QString cachePath = QDir::currentPath() + "/" + cacheFile;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        writeThreeIngredients();
        start();
        const QByteArray oldNames = read(namesFile);
        const QByteArray oldStamps = read(stampsFile);
        ASSERT_FALSE(oldStamps.isEmpty());
        // A changed structure forces the failing start to rebuild and try to write a new cache.
        replaceStructure("data/modeling/pdb/2def.pdb", structure(11, 1.5f));

        MessageCapture log;
        std::unique_ptr<ModelingLoader> failed;
        // The lambda stores the loader in failed, so failingStart runs the start while its failure
        // is in force.
        if (!row.failingStart([&] { failed = start(); })) {
            ADD_FAILURE() << "the failure cannot be made here";
            continue;
        }
        // The atoms still come from the structures although the cache could not be saved.
        EXPECT_EQ((std::vector<int>{5, 11, 9}), failed->proteinAtomCount);
        EXPECT_EQ(1, log.texts().filter("Cannot save the ingredient cache to " + cachePath + ": " + row.reason).size())
            << log.texts().join('\n').toStdString();
        EXPECT_TRUE(log.contains("Modeling loader: the ingredient cache " + cachePath
                                 + " was not written; the next start reads the structures again"))
            << log.texts().join('\n').toStdString();
        // The names and stamps files are either gone or unchanged, never describing the new
        // structure beside the old cache.
        for (const auto& [file, old] : {std::pair(namesFile, oldNames), std::pair(stampsFile, oldStamps)})
            EXPECT_TRUE(!exists(file) || read(file) == old) << file.toStdString();

        MessageCapture next;
        // The next start, without the failure, must rebuild once more and give the new 11 atoms.
        EXPECT_EQ((std::vector<int>{5, 11, 9}), start()->proteinAtomCount);
        EXPECT_EQ(1, next.texts().filter("Ingredient cache " + cachePath + " is rebuilt").size())
            << next.texts().join('\n').toStdString();
        // Removing cache-files, device node included, lets the next row start without a cache.
        ASSERT_TRUE(QDir(workingDirectory->path("data/modeling/cache-files")).removeRecursively());
    }
}

TEST_F(ModelingLoaderGLTest, StructuresThatCannotBeReadLeaveNoCache)
{
    const struct
    {
        const char* name;
        const char* pdb;
    } cases[] = {{"missing structure", "9zzz"}, {"name leaving the structure folder", "../outside"}};
    for (const auto& broken : cases) {
        SCOPED_TRACE(broken.name);
        write("data/modeling/outside.pdb", structure(6, 1.0f));
        write("data/modeling/pdb/1abc.pdb", structure(5, 1.0f));
        writeLibrary({libraryEntry("Alpha", "1abc"), libraryEntry("Broken", broken.pdb)});

        MessageCapture log;
        const std::unique_ptr<ModelingLoader> loader = start();
        // The broken entry gets 0 atoms, not the 6 of outside.pdb.
        EXPECT_EQ((std::vector<int>{5, 0}), loader->proteinAtomCount);
        EXPECT_TRUE(log.contains("Modeling loader: 1 of 2 ingredients were loaded; the ingredient cache is not written"));
        // With a type left empty, no cache is written at all.
        EXPECT_FALSE(exists(cacheFile));
    }
}

// A structure missing in the middle of the library keeps its slot: every later type stays with
// its own ingredient instead of moving up onto the broken one's place.
TEST_F(ModelingLoaderGLTest, BrokenEntryInTheMiddleKeepsItsSlot)
{
    writeLibrary({libraryEntry("Alpha", "1abc"), libraryEntry("Missing", "9zzz"), libraryEntry("Gamma", "3ghi")});
    write("data/modeling/pdb/1abc.pdb", structure(5, 1.0f));
    write("data/modeling/pdb/3ghi.pdb", structure(9, 2.0f));

    MessageCapture log;
    const std::unique_ptr<ModelingLoader> loader = start();
    EXPECT_EQ((std::vector<QString>{"0", "1", "2"}), loader->loadedProteinIngredients);
    EXPECT_EQ((std::vector<int>{5, 0, 9}), loader->proteinAtomCount);
    // The empty type has radius 0; the type after it keeps its own nonzero radius.
    EXPECT_EQ(0.0f, loader->proteinTypeRadii[1]);
    EXPECT_GT(loader->proteinTypeRadii[2], 0.0f);
    // Every type has its levels of detail; the empty one has empty levels.
    ASSERT_EQ(size_t(3 * loader->numLodLevels), loader->lodProxyCount.size());
    for (int level = 0; level < loader->numLodLevels; ++level)
        EXPECT_EQ(0, loader->lodProxyCount[size_t(loader->numLodLevels + level)]);
    EXPECT_TRUE(loader->checkBuffers());
    // An empty string means the check found no inconsistency.
    EXPECT_EQ(QString(), IngredientCache::findTypeInconsistency(
                             loader->proteinAtomCount, loader->proteinAtomStart, loader->proteinAtomPositions.size(),
                             loader->proteinAtomInfo.size(), loader->proteinTypeRadii.size(),
                             loader->proteinTypeInfos.size(), loader->loadedProteinIngredients.size()));
    EXPECT_EQ(QString(), IngredientCache::findProxyInconsistency(3, loader->numLodLevels, loader->lodProxyCount,
                                                                 loader->lodProxyStart,
                                                                 loader->lodProxyPositions.size()));
    // The missing entry still gets its type name "9ZZZ".
    EXPECT_EQ((QMap<int, QString>{{0, "1ABC"}, {1, "9ZZZ"}, {2, "3GHI"}}), rules->getTypeNames());

    const QString brokenFile = QDir::currentPath() + "/data/modeling/pdb/9zzz.pdb";
    // Exactly one line names the missing file and says its type stays empty.
    EXPECT_EQ(1, log.texts().filter(brokenFile).filter("type stays empty").size()) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(log.contains("Modeling loader: 2 of 3 ingredients were loaded; the ingredient cache is not written"));
    EXPECT_FALSE(exists(cacheFile));
}

TEST_F(ModelingLoaderGLTest, IngredientWithoutStructureNameReadsItsBinaryAtomFile)
{
    QByteArray atoms;
    QDataStream stream(&atoms, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // Six atoms of four little-endian single floats each: atom, -atom, 1.0 and 1.5.
    for (int atom = 0; atom < 6; ++atom)
        stream << float(atom) << float(-atom) << 1.0f << 1.5f;
    write("data/modeling/pdb/blob.bin", atoms);
    // The entry has an empty structure name; the start then reads pdb/blob.bin and lists it in the
    // names file.
    writeLibrary({libraryEntry("blob", "")});

    const std::unique_ptr<ModelingLoader> loader = start();
    EXPECT_EQ((std::vector<int>{6}), loader->proteinAtomCount);
    EXPECT_EQ(QByteArray("blob.bin\n"), read(namesFile));
}

TEST_F(ModelingLoaderGLTest, BufferCheckFindsTypesOutsideTheAtomArray)
{
    writeThreeIngredients();
    std::unique_ptr<ModelingLoader> loader = start();
    ASSERT_TRUE(loader->checkBuffers());

    const struct
    {
        const char* name;
        int type;
        int start;
        int count;
    } cases[] = {{"negative start", 1, -1, 7}, {"past the end", 2, 12, 10}, {"count too large", 0, 0, 22}};
    for (const auto& fault : cases) {
        SCOPED_TRACE(fault.name);
        // Starts and counts are saved and restored so each fault is checked alone.
        const std::vector<int> starts = loader->proteinAtomStart;
        const std::vector<int> counts = loader->proteinAtomCount;
        loader->proteinAtomStart[size_t(fault.type)] = fault.start;
        loader->proteinAtomCount[size_t(fault.type)] = fault.count;
        EXPECT_FALSE(loader->checkBuffers());
        loader->proteinAtomStart = starts;
        loader->proteinAtomCount = counts;
    }
    // Start 12 plus 9 atoms ends exactly at the 21 positions, which must be accepted.
    loader->proteinAtomStart[2] = 12;
    loader->proteinAtomCount[2] = 9;
    EXPECT_TRUE(loader->checkBuffers()) << "the last type may end exactly at the end";
}

} // namespace
