#include "HeapPolicy.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>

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

// Runs in a child process, since the allocator's setting cannot be undone: frees a 16 MiB block,
// which by default lifts the allocator's own threshold to 16 MiB, then says where a 4 MiB block goes.
[[noreturn]] void exitWithWhereALargeBlockGoes(bool withPolicy)
{
    if (withPolicy && !HeapPolicy::keepLargeBlocksOutOfTheHeap())
        std::_Exit(settingRefused);
    std::free(touchedBlock(16u << 20));
    const std::size_t before = mappedBlocks();
    void* large = touchedBlock(4u << 20);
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
    void* scratch[scratchBlocks];
    for (void*& block : scratch)
        block = touchedBlock(HeapPolicy::largeBlockBytes / 2);
    const std::size_t grown = heapBytes();
    for (std::size_t index = scratchBlocks; index-- > 0;)
        std::free(scratch[index]);
    if (heapBytes() < grown)
        std::_Exit(shrunkOnFree);
    HeapPolicy::returnFreePages();
    std::_Exit(heapBytes() + scratchBlocks * HeapPolicy::largeBlockBytes / 4 < grown ? keptThenReturned
                                                                                       : notReturnedByTrim);
}
} // namespace

// By default the 4 MiB block comes from the heap and stays there when freed; with the policy it is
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
