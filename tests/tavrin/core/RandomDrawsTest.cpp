// Each draw keeps its generator's own sequence: the full-range draws are the generator's values
// unchanged, the 15-bit draws the same values cut to 0..32767, so fixed seeds repeat the data
// and the colours made with them.
#include "core/RandomDraws.h"

#include <QtGlobal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

// A fixed seed, so each run of drawsOf replays the same sequence from both generators.
constexpr unsigned seed = 20261214u;
constexpr int drawCount = 200;

// Seeds qsrand and std::srand with the same value; the warning guards silence the deprecation of
// qsrand only.
void seedBoth()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(seed);
    QT_WARNING_POP
    std::srand(seed);
}

int rawQrand()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return qrand();
    QT_WARNING_POP
}

// Reseeds before every run, so the expected sequence and the drawn one start from the same
// generator state.
std::vector<int> drawsOf(const std::function<int()>& draw)
{
    seedBoth();
    std::vector<int> values;
    for (int index = 0; index < drawCount; ++index)
        values.push_back(draw());
    return values;
}

// `modulus` 0 means an uncut draw, bounded by RAND_MAX; 32768 means values cut to 0..32767.
struct DrawCase
{
    const char* name;
    std::function<int()> draw;
    std::function<int()> generator;
    int modulus;
};

void PrintTo(const DrawCase& row, std::ostream* out)
{
    *out << row.name;
}

class RandomDrawsTest : public testing::TestWithParam<DrawCase>
{
};

TEST_P(RandomDrawsTest, FollowsItsGeneratorWithinItsRange)
{
    const DrawCase& row = GetParam();
    const std::vector<int> expected = drawsOf(row.generator);
    const std::vector<int> drawn = drawsOf(row.draw);
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t index = 0; index < drawn.size(); ++index) {
        SCOPED_TRACE(index);
        // The expected value is the generator's value, cut when a modulus is set: a raw 40000 with
        // modulus 32768 gives 7232.
        const int value = row.modulus > 0 ? expected[index] % row.modulus : expected[index];
        EXPECT_EQ(drawn[index], value);
        EXPECT_GE(drawn[index], 0);
        EXPECT_LE(drawn[index], row.modulus > 0 ? row.modulus - 1 : RAND_MAX);
    }
}

// The qrand draws are checked against qrand and the std::rand draws against std::rand, each at
// both ranges.
INSTANTIATE_TEST_SUITE_P(
    Draws, RandomDrawsTest,
    testing::Values(DrawCase{"QrandUpTo32767", RandomDraws::qrandUpTo32767, rawQrand, 32768},
                    DrawCase{"QrandUpToRandMax", RandomDraws::qrandUpToRandMax, rawQrand, 0},
                    DrawCase{"RandUpTo32767", RandomDraws::randUpTo32767, [] { return std::rand(); }, 32768},
                    DrawCase{"RandUpToRandMax", RandomDraws::randUpToRandMax, [] { return std::rand(); }, 0}),
    [](const testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// The two generators keep separate states: drawing from one does not move the other.
TEST(RandomDrawsSourcesTest, GeneratorsAreIndependent)
{
    // drawsOf leaves both generators advanced, so they are seeded again before the interleaved
    // run.
    const std::vector<int> randAlone = drawsOf([] { return std::rand(); });
    seedBoth();
    std::vector<int> randInterleaved;
    for (int index = 0; index < drawCount; ++index) {
        // The qrand value is thrown away; if this draw moved std::rand's state, the rand values
        // next to it would no longer match randAlone.
        RandomDraws::qrandUpToRandMax();
        randInterleaved.push_back(RandomDraws::randUpToRandMax());
    }
    EXPECT_EQ(randInterleaved, randAlone);
}

} // namespace
