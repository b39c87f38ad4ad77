#include "HeapPolicy.h"
#include "plugins/loaders/parsers/AtomFileReader.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

namespace {
// Blocks pass through here so that the compiler keeps each allocation and its free.
void* volatile escaped = nullptr;

void* touchedBlock(std::size_t bytes)
{
    void* block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    escaped = block;
    return escaped;
}

std::size_t mappedBlocks()
{
    return mallinfo2().hblks;
}

// Bytes the heap holds from the system, its free top included.
std::size_t heapBytes()
{
    return mallinfo2().arena;
}

enum Outcome { mappedAndReturned = 0, fromTheHeap = 1, notReturned = 2, smallBlockMapped = 3, settingRefused = 4 };

// Runs in a child process, since the allocator's setting cannot be undone: frees a 24 MiB block,
// which by default lifts the allocator's own threshold to 24 MiB, then says where a 16 MiB block
// goes.
[[noreturn]] void exitWithWhereALargeBlockGoes(bool withPolicy)
{
    if (withPolicy && !HeapPolicy::keepLargeBlocksOutOfTheHeap())
        std::_Exit(settingRefused);
    std::free(touchedBlock(24u << 20));
    const std::size_t before = mappedBlocks();
    void* large = touchedBlock(16u << 20);
    if (mappedBlocks() != before + 1)
        std::_Exit(fromTheHeap);
    std::free(large);
    if (mappedBlocks() != before)
        std::_Exit(notReturned);
    void* small = touchedBlock(HeapPolicy::largeBlockBytes / 2);
    const bool smallMapped = mappedBlocks() != before;
    std::free(small);
    std::_Exit(smallMapped ? smallBlockMapped : mappedAndReturned);
}
enum TopOutcome { keptThenReturned = 0, shrunkOnFree = 1, notReturnedByTrim = 2, policyRefused = 3 };

// Runs in a child process with the policy set: the frame's scratch, blocks below the mapping size
// that together pass the old 128 KiB trim threshold many times over, is freed from the top of the
// heap; the heap must keep that space until returnFreePages() gives it back.
[[noreturn]] void exitWithWhatAFreedHeapTopDoes()
{
    if (!HeapPolicy::keepLargeBlocksOutOfTheHeap())
        std::_Exit(policyRefused);
    constexpr std::size_t scratchBlocks = 64;
    constexpr std::size_t scratchBlockBytes = 512u << 10;
    void* scratch[scratchBlocks];
    for (void*& block : scratch)
        block = touchedBlock(scratchBlockBytes);
    const std::size_t grown = heapBytes();
    for (std::size_t index = scratchBlocks; index-- > 0;)
        std::free(scratch[index]);
    if (heapBytes() < grown)
        std::_Exit(shrunkOnFree);
    HeapPolicy::returnFreePages();
    std::_Exit(heapBytes() + scratchBlocks * scratchBlockBytes / 2 < grown ? keptThenReturned : notReturnedByTrim);
}

// Pages this process has touched for the first time so far, each one a fault.
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A structure of this many atoms takes an atom block above the old 1 MiB mapping size and the
// reader's 1 MiB line buffer beside it.
constexpr int structureAtoms = 20000;

QByteArray structureOfManyAtoms()
{
    QByteArray structure;
    for (int serial = 0; serial < structureAtoms; ++serial) {
        const QVector3D position(float(serial % 97), float(serial % 89), 0.0f);
        structure += TestFiles::pdbAtomLine(serial, serial / 5, position);
    }
    return structure;
}

enum ReadOutcome { pagesReused = 0, pagesFaultedAgain = 1, structureNotRead = 2, readPolicyRefused = 3 };

// Runs in a child process with the policy set: reads the structure twice, freeing its atoms each
// time as the loader does, and says whether the second read found the first one's pages in place.
[[noreturn]] void exitWithWhatASecondReadFaults(const QString& path)
{
    if (!HeapPolicy::keepLargeBlocksOutOfTheHeap())
        std::_Exit(readPolicyRefused);
    const auto faultsOfARead = [&path] {
        const long before = pageFaults();
        std::vector<Atom*> atoms = readPdbAtoms(path);
        const long faults = pageFaults() - before;
        const bool read = atoms.size() == size_t(structureAtoms);
        for (Atom* atom : atoms)
            delete atom;
        return read ? faults : -1L;
    };
    const long first = faultsOfARead();
    const long second = faultsOfARead();
    if (first < 0 || second < 0)
        std::_Exit(structureNotRead);
    std::_Exit(second * 10 <= first ? pagesReused : pagesFaultedAgain);
}
} // namespace

// By default the 16 MiB block comes from the heap and stays there when freed; with the policy it is
// mapped apart and goes back to the system at once, while smaller blocks stay in the heap.
TEST(HeapPolicyTest, LargeBlocksAreMappedApartEvenAfterALargerOneWasFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator takes the place of the one the policy sets";
#endif
    if (std::getenv("GLIBC_TUNABLES") || std::getenv("MALLOC_MMAP_THRESHOLD_"))
        GTEST_SKIP() << "the environment sets the allocator's threshold itself";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithWhereALargeBlockGoes(false), ::testing::ExitedWithCode(fromTheHeap), "");
    EXPECT_EXIT(exitWithWhereALargeBlockGoes(true), ::testing::ExitedWithCode(mappedAndReturned), "");
}

// Each free at the top of the heap used to shrink it and the next allocation grow it again, which
// cost the frame loop most of its time.
TEST(HeapPolicyTest, FreedHeapTopStaysUntilFreePagesAreReturned)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator takes the place of the one the policy sets";
#endif
    if (std::getenv("GLIBC_TUNABLES") || std::getenv("MALLOC_TRIM_THRESHOLD_"))
        GTEST_SKIP() << "the environment sets the allocator's trim threshold itself";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithWhatAFreedHeapTopDoes(), ::testing::ExitedWithCode(keptThenReturned), "");
}

// With blocks above 1 MiB mapped apart, every read of a structure faulted in its atom block and its
// line buffer afresh, and a structure read again cost as much as its first read.
TEST(HeapPolicyTest, AStructureReadAgainFaultsInAtMostATenthOfTheFirstReadsPages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator takes the place of the one the policy sets";
#endif
    if (std::getenv("GLIBC_TUNABLES") || std::getenv("MALLOC_MMAP_THRESHOLD_") || std::getenv("MALLOC_TRIM_THRESHOLD_"))
        GTEST_SKIP() << "the environment sets the allocator's thresholds itself";
    QTemporaryDir directory;
    const QString path = directory.filePath("structure.pdb");
    ASSERT_TRUE(TestFiles::write(path, structureOfManyAtoms()));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithWhatASecondReadFaults(path), ::testing::ExitedWithCode(pagesReused), "");
}
