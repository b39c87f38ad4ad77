// The paged float volume: zero-filled pages, one per slice, and silence on standard output
// (which carries only the host's frame count).
#include "data/PagedVolume.h"

#include <gtest/gtest.h>

namespace {

TEST(PagedVolumeTest, AllocatesZeroedPagesWithoutWritingToStandardOutput)
{
    testing::internal::CaptureStdout();
    PagedVolume<float> volume(4, 3, 5);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ("", printed);
    ASSERT_TRUE(volume.isAllocated());
    EXPECT_EQ(5u, volume.getDepth());
    EXPECT_EQ(12u, volume.getPageSize());
    volume.setValue(2.5f, 3, 2, 4);
    EXPECT_EQ(2.5f, volume.getValue(3, 2, 4));
    EXPECT_EQ(0.0f, volume.getValue(0, 0, 4));
}

} // namespace
