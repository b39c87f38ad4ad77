#include "core/RenderCosts.h"

#include <QSize>
#include <gtest/gtest.h>
#include <ostream>

namespace {
struct SampleCase
{
    QSize window;
    int samples;
};

void PrintTo(const SampleCase& row, std::ostream* out)
{
    *out << row.window.width() << "x" << row.window.height();
}

class RenderCostsSamplesTest : public ::testing::TestWithParam<SampleCase>
{
};

// A multisampled window buffer grows with the window; the canvas asks for fewer samples as the
// window grows, and for none where even two would not fit its share of the budget.
TEST_P(RenderCostsSamplesTest, HugeWindowsGetFewerSamples)
{
    const SampleCase& row = GetParam();
    const qint64 pixels = qint64(row.window.width()) * row.window.height();
    EXPECT_EQ(row.samples, RenderCosts::samplesWithinBudget(16, pixels, RenderCosts::defaultRenderMemoryBudget));
}

INSTANTIATE_TEST_SUITE_P(Windows, RenderCostsSamplesTest,
                         ::testing::Values(SampleCase{{1280, 800}, 16}, SampleCase{{1920, 1080}, 16},
                                           SampleCase{{2560, 1440}, 8}, SampleCase{{3840, 2160}, 4},
                                           SampleCase{{5120, 2880}, 2}, SampleCase{{8000, 8000}, 0}));
} // namespace

TEST(RenderCostsTest, WindowBuffersCountOnlyOnceAWindowIsSet)
{
    RenderCosts costs(nullptr);
    const qint64 pixels = 1000 * 1000;
    EXPECT_EQ(RenderCosts::defaultRenderMemoryBudget, costs.renderStorageBudget(pixels));

    costs.setWindowSamples(4);
    EXPECT_EQ(pixels * RenderCosts::windowBytesPerPixel(4), costs.windowBytes(pixels));
    EXPECT_EQ(RenderCosts::defaultRenderMemoryBudget - costs.windowBytes(pixels), costs.renderStorageBudget(pixels));
    EXPECT_GT(RenderCosts::windowBytesPerPixel(4), RenderCosts::windowBytesPerPixel(0));
}
