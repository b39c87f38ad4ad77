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
} // namespace

// Freeing a 32 MB block lifts the allocator's own threshold to 32 MB, after which a 4 MB block
// would come from the heap and stay there once freed; with the policy it is mapped apart and goes
// back to the system at once.
TEST(HeapPolicyTest, LargeBlocksAreMappedApartEvenAfterALargerOneWasFreed)
{
    ASSERT_TRUE(HeapPolicy::keepLargeBlocksOutOfTheHeap());
    std::free(touchedBlock(32u << 20));

    const std::size_t before = mappedBlocks();
    void* large = touchedBlock(4u << 20);
    EXPECT_EQ(before + 1, mappedBlocks());
    std::free(large);
    EXPECT_EQ(before, mappedBlocks());

    void* small = touchedBlock(HeapPolicy::largeBlockBytes / 2);
    EXPECT_EQ(before, mappedBlocks()) << "smaller blocks stay in the heap";
    std::free(small);
}
