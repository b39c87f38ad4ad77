// Thresholds, kept loci and loci ranges of the chromosome territories.
#include "plugins/views/LociSelection.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A locus of chromosome n whose distance measure (4D, the chromosome number included) from a
// centre at the origin is `measure`.
QVector4D locusAtMeasure(float chromosome, float measure)
{
    // The x component is chosen so that x² plus chromosome² equals measure², so the locus needs
    // measure ≥ chromosome; for example, chromosome 1 and measure 2 give x = √3.
    return QVector4D(std::sqrt(measure * measure - chromosome * chromosome), 0, 0, chromosome);
}

TEST(LociSelectionTest, MeasureCountsTheChromosomeNumberAsFourthComponent)
{
    const std::vector<QVector4D> centres = {QVector4D(1, 1, 1, 1), QVector4D(0, 0, 0, 1)};
    // Chromosome 2 is measured against the second centre (0, 0, 0, 1): 4² + 5² + 1² = 42, and
    // adding 2² gives 46. The centre's own w of 1 does not enter, since (2 − 1)² would give 43.
    EXPECT_FLOAT_EQ(std::sqrt(46.0f), LociSelection::distanceMeasure(QVector4D(4, 5, 1, 2), centres));
    // Chromosome 1 is measured against the first centre (1, 1, 1, 1): 3² + 4² + 0² = 25, and
    // adding 1² gives 26.
    EXPECT_FLOAT_EQ(std::sqrt(26.0f), LociSelection::distanceMeasure(QVector4D(4, 5, 1, 1), centres));
}

TEST(LociSelectionTest, LengthsTwoFourSixKeepOnlyTheLastLocus)
{
    const std::vector<QVector4D> centres = {QVector4D(0, 0, 0, 1)};
    const std::vector<QVector4D> loci = {locusAtMeasure(1, 2), locusAtMeasure(1, 4), locusAtMeasure(1, 6)};
    const std::vector<float> thresholds = LociSelection::distanceThresholds(loci, centres);
    ASSERT_EQ(1u, thresholds.size());
    // The expected thresholds in these tests equal 1.25 times the chromosome's mean measure: (2 +
    // 4 + 6) / 3 = 4, and 4 × 1.25 = 5, which only the measure 6 exceeds.
    EXPECT_NEAR(5.0, thresholds[0], 1e-5);
    const std::vector<QVector4D> kept = LociSelection::keptLoci(loci, centres, thresholds);
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(loci[2], kept[0]);
    // Each range is a half-open start and end index into the kept list for one chromosome, here
    // the single locus of chromosome 1.
    EXPECT_EQ((std::vector<QVector2D>{QVector2D(0, 1)}), LociSelection::lociRanges(kept, 1));
}

TEST(LociSelectionTest, ThresholdsAreMeasuredPerChromosome)
{
    // Chromosome 2 has its own centre at x = 10, so its loci are measured around it rather than
    // around the origin.
    const std::vector<QVector4D> centres = {QVector4D(0, 0, 0, 1), QVector4D(10, 0, 0, 1), QVector4D(0, 0, 0, 1)};
    // Chromosome 2's loci lie around its own centre; chromosome 3's equal measures keep none.
    const std::vector<QVector4D> loci = {locusAtMeasure(1, 2),           locusAtMeasure(1, 8),
                                         QVector4D(10, 0, 0, 2),         QVector4D(10 + std::sqrt(21.0f), 0, 0, 2),
                                         locusAtMeasure(3, 5),           locusAtMeasure(3, 5)};
    const std::vector<float> thresholds = LociSelection::distanceThresholds(loci, centres);
    ASSERT_EQ(3u, thresholds.size());
    // Chromosome 1 has measures 2 and 8, mean 5, and 5 × 1.25 = 6.25.
    EXPECT_NEAR(6.25, thresholds[0], 1e-5);
    // Chromosome 2 has measures √(0 + 4) = 2 and √(21 + 4) = 5, mean 3.5, and 3.5 × 1.25 = 4.375.
    EXPECT_NEAR(4.375, thresholds[1], 1e-5);
    // Chromosome 3 has two measures of 5, mean 5, giving 6.25; equal measures can never exceed
    // 1.25 times their mean.
    EXPECT_NEAR(6.25, thresholds[2], 1e-5);
    const std::vector<QVector4D> kept = LociSelection::keptLoci(loci, centres, thresholds);
    // Only 8 > 6.25 and 5 > 4.375 pass, and the result keeps the input order.
    EXPECT_EQ((std::vector<QVector4D>{loci[1], loci[3]}), kept);
}

TEST(LociSelectionTest, ChromosomeWithoutLociHasNoThresholdAndAnEmptyRange)
{
    const std::vector<QVector4D> centres(3, QVector4D(0, 0, 0, 1));
    const std::vector<QVector4D> loci = {locusAtMeasure(1, 3)};
    const std::vector<float> thresholds = LociSelection::distanceThresholds(loci, centres);
    // There is one threshold per centre even when a chromosome has no loci; its slot is NaN rather
    // than zero, so no locus can be compared against it.
    EXPECT_TRUE(std::isnan(thresholds[1]));
    EXPECT_TRUE(std::isnan(thresholds[2]));
    // With no loci and no centres the result is empty, not a single NaN.
    EXPECT_TRUE(LociSelection::distanceThresholds({}, {}).empty());
}

TEST(LociSelectionTest, ChromosomeKeepingNoLocusLeavesLaterRangesOnTheirChromosome)
{
    const std::vector<QVector4D> kept = {QVector4D(0, 0, 0, 1), QVector4D(0, 0, 0, 1), QVector4D(0, 0, 0, 3),
                                         QVector4D(0, 0, 0, 3)};
    // Chromosome 2 keeps nothing and gets the empty range (2, 2) where its loci would start, so
    // chromosome 3's range still lines up at index 3 in the list; chromosome 4 gets (4, 4) at the
    // end.
    const std::vector<QVector2D> expected = {QVector2D(0, 2), QVector2D(2, 2), QVector2D(2, 4), QVector2D(4, 4)};
    EXPECT_EQ(expected, LociSelection::lociRanges(kept, 4));
    // With nothing kept, each of the two chromosomes gets (0, 0).
    EXPECT_EQ((std::vector<QVector2D>(2, QVector2D(0, 0))), LociSelection::lociRanges({}, 2));
}

TEST(LociSelectionTest, KeptLociOfAnUnorderedFileAreGroupedByChromosome)
{
    const std::vector<QVector4D> centres(2, QVector4D(0, 0, 0, 1));
    // Chromosome 2 has measures 9, 3 and 9, mean 7, threshold 8.75; chromosome 1 has measures 9
    // and 3, mean 6, threshold 7.5.
    const std::vector<QVector4D> loci = {locusAtMeasure(2, 9), locusAtMeasure(1, 9), locusAtMeasure(2, 3),
                                         locusAtMeasure(1, 3), locusAtMeasure(2, 9)};
    const std::vector<float> thresholds = LociSelection::distanceThresholds(loci, centres);
    const std::vector<QVector4D> kept = LociSelection::keptLoci(loci, centres, thresholds);
    // The kept loci come out grouped by chromosome, chromosome 1 first; within chromosome 2 the
    // file order of loci[0] before loci[4] is kept.
    EXPECT_EQ((std::vector<QVector4D>{loci[1], loci[0], loci[4]}), kept);
    // Chromosome 1 holds index 0, and chromosome 2 holds indices 1 and 2.
    EXPECT_EQ((std::vector<QVector2D>{QVector2D(0, 1), QVector2D(1, 3)}), LociSelection::lociRanges(kept, 2));
}

} // namespace
