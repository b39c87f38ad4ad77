#include "core/DeviceMemory.h"
#include "core/RenderCosts.h"
#include "support/MessageCapture.h"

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
constexpr qint64 mib = qint64(1) << 20;
constexpr qint64 gib = qint64(1) << 30;

struct BudgetCase
{
    const char* name;
    DeviceMemory device;
    const char* variable; // null: the variable is not set
    qint64 budget;
    bool warned;
};

void PrintTo(const BudgetCase& row, std::ostream* out)
{
    *out << row.name;
}

class RenderCostsBudgetTest : public ::testing::TestWithParam<BudgetCase>
{
protected:
    void TearDown() override { qunsetenv(RenderCosts::budgetVariable); }
};

// A driver that reports its video memory gets half of it; a software renderer, which reports
// none, a third of the system's memory; the variable overrides both, and what it holds must be a
// positive number of MiB.
TEST_P(RenderCostsBudgetTest, BudgetFollowsTheMachineUnlessOverridden)
{
    const BudgetCase& row = GetParam();
    if (row.variable)
        qputenv(RenderCosts::budgetVariable, row.variable);
    else
        qunsetenv(RenderCosts::budgetVariable);
    MessageCapture messages;
    EXPECT_EQ(row.budget, RenderCosts::budgetFor(row.device));
    EXPECT_EQ(row.warned ? 1 : 0, messages.countContaining(QtWarningMsg, RenderCosts::budgetVariable))
        << messages.texts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Machines, RenderCostsBudgetTest,
    ::testing::Values(BudgetCase{"video memory reported", {8 * gib, 24 * gib, 32}, nullptr, 4 * gib, false},
                      BudgetCase{"software on 24 GiB", {0, 24 * gib, 4}, nullptr, 8 * gib, false},
                      BudgetCase{"software on 6 GiB", {0, 6 * gib, 4}, nullptr, 2 * gib, false},
                      BudgetCase{"nothing known", {0, 0, 0}, nullptr, RenderCosts::defaultRenderMemoryBudget, false},
                      BudgetCase{"override", {0, 24 * gib, 4}, "1408", 1408 * mib, false},
                      BudgetCase{"override over video memory", {8 * gib, 24 * gib, 32}, " 100 ", 100 * mib, false},
                      BudgetCase{"override not a number", {0, 6 * gib, 4}, "lots", 2 * gib, true},
                      BudgetCase{"override zero", {8 * gib, 24 * gib, 32}, "0", 4 * gib, true},
                      BudgetCase{"override negative", {0, 6 * gib, 4}, "-5", 2 * gib, true},
                      BudgetCase{"override overflowing", {0, 6 * gib, 4}, "99999999999999999", 2 * gib, true}));

// A machine of about 23.5 GiB drawing with llvmpipe, which gives at most 4 samples: a 3840 x 2160
// window keeps them, and its canvas beside the docks (3082 x 1850) renders at its own size with
// the 1,008 bytes a pixel the sample scene keeps there.
TEST(RenderCostsTest, SoftwareBudgetOfA23GibibyteMachineHoldsA4kWindowAtItsOwnSize)
{
    qunsetenv(RenderCosts::budgetVariable);
    const DeviceMemory machine{0, qint64(24682112) << 10, 4};
    const qint64 budget = RenderCosts::budgetFor(machine);
    EXPECT_EQ(4, RenderCosts::samplesWithinBudget(4, qint64(3840) * 2160, budget));

    RenderCosts costs(nullptr);
    costs.setRenderMemoryBudget(budget);
    costs.setWindowSamples(4);
    const qint64 canvasPixels = qint64(3082) * 1850;
    EXPECT_GE(costs.renderStorageBudget(canvasPixels), canvasPixels * 1008) << (budget >> 20) << " MiB";
}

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
