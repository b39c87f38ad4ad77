// Placement sampling: the distance draw in its modes, the histogram with its normalisation and its
// edge guards, the weighted choice over its whole draw domain, rotation offsets, normal sides, and
// the fixed-seed sequence of the shared engine in fresh processes.
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/PlacementSampling.h"
#include "modeling/RandomSources.h"
#include "modeling/SamplingHelpers.h"
#include "support/QtPrinters.h"

#include <QString>
#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// Owns the relation records of a test until they are given to a rule, which then owns them.
class Relations
{
public:
    // The list is handed over before the records are released; records is then cleared so this
    // helper never frees what the rule now owns, while list keeps the same pointers for the test
    // to inspect.
    void giveTo(ModelingRule& rule)
    {
        rule.setRelations(list);
        for (std::unique_ptr<ModelingRuleRelation>& record : records)
            record.release();
        records.clear();
    }

    // Each new record is owned here until giveTo is called; tests that only build histograms never
    // call it, and the records are freed with this object. The returned pointer allows further
    // setters, such as setTranslation.
    ModelingRuleRelation* add(float distance, float deviation, float probability = 1.0f)
    {
        records.push_back(std::make_unique<ModelingRuleRelation>());
        ModelingRuleRelation* relation = records.back().get();
        relation->setDistance(distance);
        relation->setStandardDeviation(deviation);
        relation->setProbability(probability);
        list.append(relation);
        return relation;
    }

    QList<ModelingRuleRelation*> list;

private:
    // Holds the records not yet given to a rule.
    std::vector<std::unique_ptr<ModelingRuleRelation>> records;
};

// Copies the heap array from computeDistanceHistogram into a vector and frees it with delete[]; a
// negative bin count gives an empty vector rather than a negative length.
std::vector<float> histogramOf(const QList<ModelingRuleRelation*>& relations, int bins, float maxDistance,
                               float& peak)
{
    float* histogram = computeDistanceHistogram(relations, bins, maxDistance, peak);
    std::vector<float> values(histogram, histogram + std::max(bins, 0));
    delete[] histogram;
    return values;
}

// Seeds Qt's deprecated generator and returns its first value, the value a later call must still
// see if nothing else drew in between.
int qrandAfterSeed(uint seed)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(seed);
    return qrand();
    QT_WARNING_POP
}

// Seeds the same generator without drawing, so the next qrand call returns the first value after
// the seed.
void seedQrand(uint seed)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(seed);
    QT_WARNING_POP
}

// ---------------------------------------------------------------------------------------------
// Distance draw

TEST(PlacementSamplingTest, NoRuleOrNoRelationsGivesTheDefaultDistance)
{
    // With no rule, or a rule without relations, the distance is 0.05.
    ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
    EXPECT_EQ(sampleDistance(nullptr, 100), 0.05f);
    EXPECT_EQ(sampleDistance(&rule, 100), 0.05f);
}

TEST(PlacementSamplingTest, OneRelationWithoutSpreadGivesItsDistanceWithoutDrawing)
{
    // For modes 0, 1 and the unknown 7, a zero or negative deviation returns the stored distance,
    // and the copied engine state shows that no random number was consumed.
    for (int mode : {0, 1, 7}) {
        for (float deviation : {0.0f, -1.0f}) {
            SCOPED_TRACE(QStringLiteral("mode %1, deviation %2").arg(mode).arg(deviation).toStdString());
            Relations relations;
            relations.add(0.3f, deviation);
            ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
            relations.giveTo(rule);
            rule.setDistanceDistribution(mode);
            const std::mt19937 before = modelingRandomEngine();
            EXPECT_EQ(sampleDistance(&rule, 100), 0.3f);
            EXPECT_TRUE(before == modelingRandomEngine());
        }
    }
}

// For 2 ± 0.5, mode 0 must stay in [1.5, 2.5) and mode 1 in [1.5, 2.5], and 5000 draws must reach
// past 80% of the deviation on each side: below 1.6 and above 2.4.
TEST(PlacementSamplingTest, OneRelationStaysInItsRangeInBothModes)
{
    const float distance = 2.0f;
    const float deviation = 0.5f;
    Relations relations;
    relations.add(distance, deviation);
    ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
    relations.giveTo(rule);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        rule.setDistanceDistribution(mode);
        float smallest = distance;
        float largest = distance;
        for (int i = 0; i < 5000; ++i) {
            const float sample = sampleDistance(&rule, 100);
            smallest = std::min(smallest, sample);
            largest = std::max(largest, sample);
        }
        EXPECT_GE(smallest, distance - deviation);
        if (mode == 0)
            EXPECT_LT(largest, distance + deviation);
        else
            EXPECT_LE(largest, distance + deviation);
        // Both modes spread over most of the range.
        EXPECT_LT(smallest, distance - 0.8f * deviation);
        EXPECT_GT(largest, distance + 0.8f * deviation);
    }
}

// Mode 2 is neither of the sampling modes, so a relation with spread still returns its plain
// distance.
TEST(PlacementSamplingTest, UnknownModeWithSpreadGivesTheDistance)
{
    Relations relations;
    relations.add(0.7f, 0.2f);
    ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
    relations.giveTo(rule);
    rule.setDistanceDistribution(2);
    EXPECT_EQ(sampleDistance(&rule, 100), 0.7f);
}

// The uniform draw in [-1, 1] scales the deviation: 2 + 0.5 × -1 = 1.5 and 2 + 0.5 × 0.5 = 2.25. A
// normal draw is used as the distance itself, clamped to [1.5, 2.5], so 0 gives 1.5 and 9 gives
// 2.5.
TEST(PlacementSamplingTest, DrawsMapOntoTheRangeOfEachMode)
{
    EXPECT_EQ(distanceFromUniformDraw(2.0f, 0.5f, -1.0f), 1.5f);
    EXPECT_EQ(distanceFromUniformDraw(2.0f, 0.5f, 0.5f), 2.25f);
    const struct {
        float draw;
        float expected;
    } normal[] = {{0.0f, 1.5f}, {1.5f, 1.5f}, {1.75f, 1.75f}, {2.5f, 2.5f}, {9.0f, 2.5f}};
    for (const auto& c : normal) {
        SCOPED_TRACE(c.draw);
        EXPECT_EQ(distanceFromNormalDraw(2.0f, 0.5f, c.draw), c.expected);
    }
}

TEST(PlacementSamplingTest, SeveralRelationsOfDistanceZeroGiveZero)
{
    // Connection rules record relations of distance 0: the histogram has no extent.
    Relations relations;
    // Two relations are needed, since a single relation takes the direct path rather than the
    // histogram.
    relations.add(0.0f, 0.0f);
    relations.add(0.0f, 0.0f);
    ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
    relations.giveTo(rule);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sampleDistance(&rule, 100), 0.0f);
}

TEST(PlacementSamplingTest, SeveralRelationsDrawFromTheirHistogram)
{
    Relations relations;
    relations.add(1.0f, 0.1f);
    relations.add(3.0f, 0.2f);
    ModelingRule rule(QStringLiteral("P"), QStringLiteral("C"), 0);
    relations.giveTo(rule);
    // 3.2 is the second relation's distance plus its deviation, used as the upper end of the
    // window around 3.
    const float maxDistance = 3.2f;
    for (int i = 0; i < 500; ++i) {
        const float sample = sampleDistance(&rule, 100);
        SCOPED_TRACE(sample);
        const bool nearFirst = sample >= 0.85f && sample <= 1.15f;
        const bool nearSecond = sample >= 2.75f && sample <= maxDistance + 1e-5f;
        // The windows are wider than one deviation on each side, and 0 is accepted as the value a
        // zero draw gives.
        EXPECT_TRUE(sample == 0.0f || nearFirst || nearSecond);
    }
}

// ---------------------------------------------------------------------------------------------
// Histogram

TEST(PlacementSamplingTest, KernelFollowsItsOwnWidthFormula)
{
    // At the mean the kernel returns its weight, 2, unscaled.
    EXPECT_DOUBLE_EQ(distanceKernel(3.0, 2.0, 3.0, 0.5), 2.0);
    // t = (x - m) / (2 w^2) = 1 / 0.5 = 2, so exp(-2).
    EXPECT_DOUBLE_EQ(distanceKernel(4.0, 1.0, 3.0, 0.5), std::exp(-2.0));
    // x = 2 lies as far below the mean as 4 lies above it, and gives the same exp(-2).
    EXPECT_DOUBLE_EQ(distanceKernel(2.0, 1.0, 3.0, 0.5), std::exp(-2.0));
}

TEST(PlacementSamplingTest, HistogramIsNormalisedAndPeaksAtTheDistance)
{
    Relations relations;
    relations.add(5.0f, 0.1f, 0.5f);
    float peak = -1.0f;
    // 1000 bins over a maximum of 10 makes each bin 0.01 wide, so distance 5 falls in bin 500 and
    // a deviation of 0.1 reaches only bins 489 to 511.
    const std::vector<float> bins = histogramOf(relations.list, 1000, 10.0f, peak);
    float sum = 0.0f;
    size_t peakBin = 0;
    for (size_t i = 0; i < bins.size(); ++i) {
        sum += bins[i];
        if (bins[i] > bins[peakBin])
            peakBin = i;
        if (i < 489 || i > 511) {
            EXPECT_EQ(bins[i], 0.0f) << i;
        }
    }
    // The sum is 1 even though the only relation has probability 0.5, so the weights are
    // normalised after the kernels are added.
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_EQ(peakBin, 500u);
    // peak is the largest bin value after normalisation.
    EXPECT_FLOAT_EQ(peak, bins[500]);
    EXPECT_GT(bins[495], 0.0f);
}

TEST(PlacementSamplingTest, SampleAtTheMaximumDistanceGoesToTheLastBin)
{
    // Steps of 0.25 reach x = 1 exactly, whose index round(1 / 1 * 4) = 4 lies past the array.
    Relations relations;
    relations.add(1.0f, 0.1f);
    float peak = 0.0f;
    // The whole mass of the single relation ends up in the last of the 4 bins, so that bin and
    // peak are both 1.
    const std::vector<float> bins = histogramOf(relations.list, 4, 1.0f, peak);
    EXPECT_EQ(bins, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(peak, 1.0f);
}

// A maximum distance of zero, a negative one or NaN, a weight of zero or below, or a zero
// deviation each leave all ten bins at zero and overwrite the starting peak of -1 with 0.
TEST(PlacementSamplingTest, HistogramWithoutExtentOrWeightStaysZero)
{
    const struct {
        const char* label;
        float distance;
        float deviation;
        float probability;
        float maxDistance;
    } cases[] = {
        {"maximum distance 0", 0.0f, 0.0f, 1.0f, 0.0f},
        {"negative maximum distance", 0.5f, 0.1f, 1.0f, -1.0f},
        {"undefined maximum distance", 0.5f, 0.1f, 1.0f, std::nanf("")},
        {"zero probability", 0.5f, 0.1f, 0.0f, 1.0f},
        {"negative probability", 0.5f, 0.1f, -2.0f, 1.0f},
        {"no spread", 0.5f, 0.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Relations relations;
        relations.add(c.distance, c.deviation, c.probability);
        relations.add(c.distance, c.deviation, c.probability);
        float peak = -1.0f;
        const std::vector<float> bins = histogramOf(relations.list, 10, c.maxDistance, peak);
        EXPECT_EQ(bins, std::vector<float>(10, 0.0f));
        EXPECT_EQ(peak, 0.0f);
    }
}

TEST(PlacementSamplingTest, HistogramOfNoBinsIsEmpty)
{
    Relations relations;
    relations.add(0.5f, 0.1f);
    for (int bins : {0, -3}) {
        float peak = -1.0f;
        // Even with no bins a non-null array is returned, and the caller must still free it with
        // delete[]; drawing from it gives 0.
        float* histogram = computeDistanceHistogram(relations.list, bins, 1.0f, peak);
        EXPECT_NE(histogram, nullptr);
        EXPECT_EQ(peak, 0.0f);
        EXPECT_EQ(distanceFromHistogram(histogram, bins, 1.0f, 500), 0.0f);
        delete[] histogram;
    }
}

TEST(PlacementSamplingTest, HistogramDrawOverItsWholeDomain)
{
    // Four bins over a maximum of 4 are each 1 wide; the last one is empty.
    const float histogram[] = {0.25f, 0.25f, 0.5f, 0.0f};
    std::map<float, int> counts;
    for (int draw = 0; draw < 1000; ++draw)
        ++counts[distanceFromHistogram(histogram, 4, 4.0f, draw)];
    // Of the draws 0 to 999, draw 0 alone gives 0, 250 draws give 1, 250 give 2 and 499 give 3,
    // and the empty bin gets none.
    EXPECT_EQ(counts, (std::map<float, int>{{0.0f, 1}, {1.0f, 250}, {2.0f, 250}, {3.0f, 499}}));
    // Only the draw modulo 1000 counts.
    EXPECT_EQ(distanceFromHistogram(histogram, 4, 4.0f, 3000), 0.0f);
    EXPECT_EQ(distanceFromHistogram(histogram, 4, 4.0f, 1250), 1.0f);
}

TEST(PlacementSamplingTest, AllZeroHistogramDrawsTheMaximumUnlessTheDrawIsZero)
{
    Relations relations;
    // Probability 0 on both relations leaves the histogram all zero.
    relations.add(1.0f, 0.5f, 0.0f);
    relations.add(2.0f, 0.5f, 0.0f);
    const float maxDistance = 2.5f;
    float peak = 0.0f;
    const std::vector<float> bins = histogramOf(relations.list, 100, maxDistance, peak);
    for (int draw = 0; draw < 1000; ++draw)
        EXPECT_EQ(distanceFromHistogram(bins.data(), 100, maxDistance, draw), draw == 0 ? 0.0f : maxDistance);
    // A maximum distance of 0 gives 0 even for a nonzero draw.
    EXPECT_EQ(distanceFromHistogram(bins.data(), 100, 0.0f, 500), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Weighted choice

struct ChoiceCase {
    const char* label;
    std::vector<float> probabilities;
    // The expected draw range, which in these cases is the sum of the weights times 100.
    int range;
    // How many of the draws each relation receives, in list order.
    std::vector<int> chosen; // per relation, over the draws 0 .. range - 1
};

TEST(PlacementSamplingTest, WeightedChoiceCountsOverTheWholeDrawDomain)
{
    // In each case the first relation gets one draw more than its exact share: 101 of 200 for
    // equal weights, 151 of 250 for 1.5 and 1, and 26 of 100 for the first quarter, with the last
    // share one short.
    const std::vector<ChoiceCase> cases = {
        {"one and one", {1.0f, 1.0f}, 200, {101, 99}},
        {"one and a half and one", {1.5f, 1.0f}, 250, {151, 99}},
        {"three shares", {0.25f, 0.25f, 0.5f}, 100, {26, 25, 49}},
        // A negative weight pushes the walk back: the first relation takes every draw.
        {"negative weight inside a positive sum", {2.0f, -1.0f}, 100, {100, 0}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.label);
        Relations relations;
        for (float probability : c.probabilities)
            relations.add(0.0f, 0.0f, probability);
        // ASSERT stops the case here, so a wrong range never drives the draw loop or indexes
        // chosen.
        ASSERT_EQ(probabilityDrawRange(relations.list), c.range);
        std::vector<int> chosen(c.probabilities.size(), 0);
        for (int draw = 0; draw < c.range; ++draw) {
            ModelingRuleRelation* relation = relationForDraw(relations.list, draw);
            ASSERT_NE(relation, nullptr) << draw;
            // The records are distinct, so indexOf identifies the chosen relation's slot.
            ++chosen[size_t(relations.list.indexOf(relation))];
            // A draw past the range wraps around to the same choice.
            EXPECT_EQ(relationForDraw(relations.list, draw + 7 * c.range), relation);
        }
        EXPECT_EQ(chosen, c.chosen);
    }
}

TEST(PlacementSamplingTest, WeightedChoiceWithoutRangeChoosesNothing)
{
    const struct {
        const char* label;
        std::vector<float> probabilities;
    } cases[] = {
        {"empty list", {}},
        {"below one hundredth", {0.004f, 0.005f}},
        {"zero", {0.0f}},
        {"negative sum", {-1.0f, -2.0f}},
        {"undefined sum", {std::nanf(""), 1.0f}},
    };
    // Each case has a range of 0: no relations, a sum of 0.009 that is under one hundredth, zero,
    // a negative sum, or NaN.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Relations relations;
        for (float probability : c.probabilities)
            relations.add(0.0f, 0.0f, probability);
        EXPECT_EQ(probabilityDrawRange(relations.list), 0);
        // No draw, RAND_MAX included, picks a relation when the range is 0.
        for (int draw : {0, 1, 99, RAND_MAX})
            EXPECT_EQ(relationForDraw(relations.list, draw), nullptr);
        // No draw is made: qrand's sequence goes on where the seed left it.
        const int firstAfterSeed = qrandAfterSeed(11);
        // Reseeding puts qrand back at the start, so the next value must equal the recorded first
        // one if chooseRelationByProbability made no draw.
        seedQrand(11);
        EXPECT_EQ(chooseRelationByProbability(relations.list), nullptr);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        EXPECT_EQ(qrand(), firstAfterSeed);
        QT_WARNING_POP
    }
}

TEST(PlacementSamplingTest, HugeWeightsKeepTheRangeInsideAnInt)
{
    Relations relations;
    // Two weights of 3e38 add up past the float maximum, yet the range is held at INT_MAX and
    // every draw, INT_MAX included, picks the first relation.
    relations.add(0.0f, 0.0f, 3e38f);
    relations.add(0.0f, 0.0f, 3e38f);
    EXPECT_EQ(probabilityDrawRange(relations.list), INT_MAX);
    for (int draw : {0, 1, INT_MAX - 1, INT_MAX})
        EXPECT_EQ(relationForDraw(relations.list, draw), relations.list.first());
    EXPECT_EQ(chooseRelationByProbability(relations.list), relations.list.first());
}

TEST(PlacementSamplingTest, PositionalSampleIsTheTranslationOfTheChosenRelation)
{
    Relations relations;
    // An empty list gives the zero vector.
    EXPECT_EQ(samplePosition(relations.list), QVector3D());
    // The w component 4 is dropped; only x, y and z form the position.
    relations.add(0.0f, 0.0f, 1.0f)->setTranslation(QVector4D(1.0f, 2.0f, 3.0f, 4.0f));
    // Weight 0 means this second translation is never returned.
    relations.add(0.0f, 0.0f, 0.0f)->setTranslation(QVector4D(9.0f, 9.0f, 9.0f, 9.0f));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(samplePosition(relations.list), QVector3D(1.0f, 2.0f, 3.0f));
}

// ---------------------------------------------------------------------------------------------
// Rotation offsets and normal sides

TEST(PlacementSamplingTest, ZeroSpreadsGiveTheIdentityWithoutDrawing)
{
    // Zero and negative spreads both give the identity and leave the engine state untouched.
    for (float spread : {0.0f, -5.0f}) {
        SCOPED_TRACE(spread);
        const std::mt19937 before = modelingRandomEngine();
        const QQuaternion rotation = sampleRotation(spread, spread, spread);
        EXPECT_EQ(rotation, QQuaternion());
        EXPECT_TRUE(before == modelingRandomEngine());
    }
}

TEST(PlacementSamplingTest, YawSpreadAloneTurnsAboutY)
{
    bool turned = false;
    for (int i = 0; i < 50; ++i) {
        // Arguments are pitch, yaw, roll, so only the yaw spread is set: x and z must stay zero,
        // and at least one of 50 draws must turn about Y.
        const QQuaternion rotation = sampleRotation(0.0f, 20.0f, 0.0f);
        EXPECT_NEAR(rotation.x(), 0.0f, 1e-6f);
        EXPECT_NEAR(rotation.z(), 0.0f, 1e-6f);
        turned = turned || std::abs(rotation.y()) > 1e-3f;
    }
    EXPECT_TRUE(turned);
}

TEST(PlacementSamplingTest, NoiseBecomesOffsetsAroundMinusAndPlusTheSpread)
{
    const struct {
        float noise;
        float expected;
    } cases[] = {{1.0f, 10.0f}, {0.5f, -5.0f}, {1.5f, 5.0f}, {0.0f, 0.0f}, {-1.0f, 10.0f}, {3.0f, -10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noise);
        EXPECT_FLOAT_EQ(rotationOffset(c.noise, 10.0f), c.expected);
    }
}

TEST(PlacementSamplingTest, OffsetsTurnAboutTheirSwappedAxes)
{
    const struct {
        const char* label;
        float pitch;
        float yaw;
        float roll;
        QVector3D axis;
    } cases[] = {
        {"pitch offset turns about Z", 30.0f, 0.0f, 0.0f, QVector3D(0, 0, 1)},
        {"yaw offset turns about Y", 0.0f, 30.0f, 0.0f, QVector3D(0, 1, 0)},
        {"roll offset turns about X", 0.0f, 0.0f, 30.0f, QVector3D(1, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Pitch turns about Z and roll about X, not about the axes the names usually go with;
        // qFuzzyCompare allows for rounding in the quaternion.
        const QQuaternion expected = QQuaternion::fromAxisAndAngle(c.axis, 30.0f);
        EXPECT_TRUE(qFuzzyCompare(rotationFromOffsets(c.pitch, c.yaw, c.roll), expected));
    }
}

TEST(PlacementSamplingTest, NormalSideSigns)
{
    // Side 0 and any value other than 1 or 2, such as 5 or -3, give +1; side 1 gives -1.
    EXPECT_EQ(getNormalSideSign(0), 1);
    EXPECT_EQ(getNormalSideSign(1), -1);
    EXPECT_EQ(getNormalSideSign(5), 1);
    EXPECT_EQ(getNormalSideSign(-3), 1);
    for (int draw = 0; draw < 10; ++draw) {
        // Side 2 chooses by the draw: even gives -1 and odd gives +1.
        EXPECT_EQ(normalSideSignForDraw(2, draw), draw % 2 == 0 ? -1 : 1);
        EXPECT_EQ(normalSideSignForDraw(1, draw), -1);
        EXPECT_EQ(normalSideSignForDraw(0, draw), 1);
    }
    // Seeding std::rand with 5 twice shows that side 2 uses exactly the first std::rand value
    // after the seed.
    std::srand(5);
    const int firstDraw = std::rand();
    std::srand(5);
    EXPECT_EQ(getNormalSideSign(2), firstDraw % 2 == 0 ? -1 : 1);
}

// ---------------------------------------------------------------------------------------------
// Fixed seed

// The first distance, rotation and text of a process as one token of hexadecimal bit patterns and
// text characters.
QString firstValuesToken(float distance, const QQuaternion& rotation, const QString& text)
{
    // Each float is written as its 8 hex digits of bit pattern, so the comparison is exact instead
    // of depending on decimal printing.
    QString token;
    for (float value : {distance, rotation.scalar(), rotation.x(), rotation.y(), rotation.z()}) {
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        token += QString::number(bits, 16).rightJustified(8, QLatin1Char('0'));
    }
    return token + text;
}

// One relation of 1 ± 0.5 in mode 0 makes sampleDistance consume exactly one uniform draw; the
// caller owns the returned rule.
ModelingRule* uniformRule(Relations& relations)
{
    relations.add(1.0f, 0.5f);
    auto* rule = new ModelingRule(QStringLiteral("P"), QStringLiteral("C"), 0);
    relations.giveTo(*rule);
    rule->setDistanceDistribution(0);
    return rule;
}

// What a fresh process must produce: the same draws from a new default-seeded engine.
QString expectedFirstValues()
{
    // A default-constructed mt19937 starts from the standard default seed, the state the shared
    // engine has in a fresh process.
    std::mt19937 engine;
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    // The draws must come in the same order as the calls in printFirstValuesAndExit: one uniform
    // distance, then pitch, yaw and roll noise, then twelve characters; any other order gives a
    // different token.
    const float distance = distanceFromUniformDraw(1.0f, 0.5f, uniform(engine));
    std::normal_distribution<float> noise(1.0f, 1.0f);
    const float pitch = rotationOffset(noise(engine), 10.0f);
    const float yaw = rotationOffset(noise(engine), 20.0f);
    const float roll = rotationOffset(noise(engine), 30.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    QString text;
    for (int i = 0; i < 12; ++i)
        text += randomCharacterForDraw(unit(engine));
    return firstValuesToken(distance, rotationFromOffsets(pitch, yaw, roll), text);
}

// Runs in the child process, writes the token to stderr, where EXPECT_EXIT matches it, and exits
// with code 0, which the check requires.
void printFirstValuesAndExit()
{
    Relations relations;
    std::unique_ptr<ModelingRule> rule(uniformRule(relations));
    const float distance = sampleDistance(rule.get(), 100);
    const QQuaternion rotation = sampleRotation(10.0f, 20.0f, 30.0f);
    const QString text = randomString(12);
    std::fprintf(stderr, "first values %s\n", qPrintable(firstValuesToken(distance, rotation, text)));
    std::exit(0);
}

TEST(PlacementSamplingDeathTest, FirstValuesAreTheSameInEveryRun)
{
    // "threadsafe" runs each check in a newly started process, where the shared engine is fresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected token comes from a local engine, so it does not depend on how many draws
    // earlier tests took from the shared one in this process.
    const std::string expected = "first values " + expectedFirstValues().toStdString();
    EXPECT_EXIT(printFirstValuesAndExit(), ::testing::ExitedWithCode(0), expected);
    // A second child must print the same token, showing that two fresh processes agree.
    EXPECT_EXIT(printFirstValuesAndExit(), ::testing::ExitedWithCode(0), expected);
}

} // namespace
