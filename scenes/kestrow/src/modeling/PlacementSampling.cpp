/*
 * Draws the random values of rule-driven placement: a distance from a rule's relations, a relation
 * chosen by weight, a position, a rotation and a normal side. Each sampler that draws takes its
 * raw numbers from the shared modeling engine or from RandomDraws and passes them to a function of
 * the draw alone, so any result can be recomputed from its draw. With two or more relations, the
 * distance comes from a histogram that sums one kernel per relation over 0 to the largest distance
 * plus spread, normalises it and is walked with a single draw.
 */
#include "modeling/PlacementSampling.h"

// Sections:
//   - sampling
//   - distance histogram and kernel
//   - results as functions of their draws

#include "core/RandomDraws.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/RandomSources.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace {

constexpr float distanceWithoutRelations = 0.05f;
constexpr float smallestHistogramStep = 1e-11f;
constexpr int histogramDrawRange = 1000;
constexpr float hundredths = 100.0f;

float largestDistanceReach(const QList<ModelingRuleRelation*>& relations)
{
    // Example: relations (distance 2, spread 0.5) and (3, 1) give a reach of 4.
    float reach = 0.0f;
    for (const ModelingRuleRelation* relation : relations)
        reach = std::max(reach, relation->getDistance() + relation->getStandardDeviation());
    return reach;
}

float sampleSingleDistance(const ModelingRuleRelation& relation, int distribution)
{
    const float distance = relation.getDistance();
    const float spread = relation.getStandardDeviation();
    // The negated test also catches NaN; such a relation returns its distance without taking a
    // number from the engine.
    if (!(spread > 0.0f))
        return distance;
    switch (distribution) {
    case 0: {
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        return distanceFromUniformDraw(distance, spread, uniform(modelingRandomEngine()));
    }
    case 1: {
        // The normal has deviation 0.75 x spread, and its draw is then clamped to distance ±
        // spread; for example distance 10, spread 2 and draw 13 give 12.
        std::normal_distribution<float> normal(distance, 0.75f * spread);
        return distanceFromNormalDraw(distance, spread, normal(modelingRandomEngine()));
    }
    default:
        return distance;
    }
}

float sampleHistogramDistance(const QList<ModelingRuleRelation*>& relations, int bins)
{
    const float maxDistance = largestDistanceReach(relations);
    float peak = 0.0f;
    // The buffer comes from new[] and is freed right after the draw; the peak is not used here.
    float* histogram = computeDistanceHistogram(relations, bins, maxDistance, peak);
    const float distance = distanceFromHistogram(histogram, bins, maxDistance, RandomDraws::qrandUpToRandMax());
    delete[] histogram;
    return distance;
}

float rotationNoise()
{
    // The distribution is static, so its state carries over between calls; its mean of 1 matches
    // rotationOffset, which splits at 1.
    static std::normal_distribution<float> noise(1.0f, 1.0f);
    return noise(modelingRandomEngine());
}

float drawRotationOffset(float spread)
{
    return spread > 0.0f ? rotationOffset(rotationNoise(), spread) : 0.0f;
}

// The bin of a sample x: round(x / maxDistance * bins), held inside the array, because x reaches
// maxDistance itself and the last half bin below it rounds to bins.
int histogramBin(float x, int bins, float maxDistance)
{
    const float position = x / maxDistance * float(bins);
    if (!(position > 0.0f))
        return 0;
    return int(std::min(std::round(position), float(bins - 1)));
}

void addRelationToHistogram(const ModelingRuleRelation& relation, float* histogram, int bins, float maxDistance,
                            float step)
{
    const float distance = relation.getDistance();
    const float spread = relation.getStandardDeviation();
    for (float x = 0.0f; x <= maxDistance; x += step) {
        if (!(distance - spread > x || x > distance + spread)) {
            // The kernel width is 7 x spread. A zero-spread relation makes the kernel compute 0/0,
            // which is not above zero, so that relation adds nothing.
            const double weight = distanceKernel(x, relation.getProbability(), distance, 7.0 * double(spread));
            if (weight > 0.0)
                histogram[histogramBin(x, bins, maxDistance)] += float(weight);
        }
        // A step too small to move x any more would never end the walk.
        if (x + step == x)
            break;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sampling

float sampleDistance(ModelingRule* rule, int bins)
{
    if (!rule)
        return distanceWithoutRelations;
    const QList<ModelingRuleRelation*> relations = rule->getRelations();
    if (relations.isEmpty())
        return distanceWithoutRelations;
    // A single relation skips the histogram and uses the rule's distance distribution: 0 is
    // uniform, 1 is normal, and any other value gives the plain distance.
    if (relations.size() == 1)
        return sampleSingleDistance(*relations.first(), rule->getDistanceDistribution());
    return sampleHistogramDistance(relations, bins);
}

ModelingRuleRelation* chooseRelationByProbability(QList<ModelingRuleRelation*> relations)
{
    // No number is drawn when the weights give no range, so such calls leave the draw sequence
    // unchanged.
    if (probabilityDrawRange(relations) == 0)
        return nullptr;
    return relationForDraw(relations, RandomDraws::qrandUpToRandMax());
}

QVector3D samplePosition(QList<ModelingRuleRelation*> positions)
{
    const ModelingRuleRelation* chosen = chooseRelationByProbability(positions);
    return chosen ? chosen->getTranslation().toVector3D() : QVector3D();
}

QQuaternion sampleRotation(float pitchStd, float yawStd, float rollStd)
{
    // Drawn in this order, so the sequence of the shared engine stays the same.
    const float pitchOffset = drawRotationOffset(pitchStd);
    const float yawOffset = drawRotationOffset(yawStd);
    const float rollOffset = drawRotationOffset(rollStd);
    return rotationFromOffsets(pitchOffset, yawOffset, rollOffset);
}

int getNormalSideSign(int normalSide)
{
    // Only "both sides" draws, so the other settings leave rand()'s sequence alone.
    const int draw = normalSide == 2 ? RandomDraws::randUpToRandMax() : 0;
    return normalSideSignForDraw(normalSide, draw);
}

// ---------------------------------------------------------------------------------------------
// Distance histogram and kernel

float* computeDistanceHistogram(QList<ModelingRuleRelation*> relations, int bins, float maxDistance, float& peak)
{
    // Negative bins count as zero; the zero-length array is still returned and must still be freed
    // with delete[].
    const int size = std::max(bins, 0);
    // The trailing () zero-fills every bin before the relations add to it.
    float* histogram = new float[size_t(size)]();
    peak = 0.0f;
    if (size == 0 || !(maxDistance > 0.0f))
        return histogram;
    // Example: maxDistance 4 with 100 bins gives a step of 0.04, about 101 samples per relation;
    // the 1e-11 floor keeps the walk finite for tiny ranges.
    const float step = std::max(maxDistance / float(size), smallestHistogramStep);
    for (const ModelingRuleRelation* relation : relations)
        addRelationToHistogram(*relation, histogram, size, maxDistance, step);
    float sum = 0.0f;
    for (int i = 0; i < size; ++i) {
        sum += histogram[i];
        peak = std::max(peak, histogram[i]);
    }
    // The bins become shares that sum to 1, and the peak becomes the largest share; an all-zero
    // histogram is returned unscaled.
    if (sum != 0.0f) {
        for (int i = 0; i < size; ++i)
            histogram[i] /= sum;
        peak /= sum;
    }
    return histogram;
}

double distanceKernel(double x, double amplitude, double mean, double width)
{
    // The width is squared inside the scaling; at x = mean the result is the amplitude.
    const double t = (x - mean) / (2.0 * width * width);
    return amplitude * std::exp(-t * t / 2.0);
}

// ---------------------------------------------------------------------------------------------
// Results as functions of their draws

float distanceFromUniformDraw(float distance, float spread, float uniformDraw)
{
    return distance + spread * uniformDraw;
}

float distanceFromNormalDraw(float distance, float spread, float normalDraw)
{
    // This only clamps: normalDraw is already centred on the distance, and the result stays within
    // distance ± spread.
    return std::max(std::min(distance + spread, normalDraw), distance - spread);
}

float distanceFromHistogram(const float* histogram, int bins, float maxDistance, int draw)
{
    if (!histogram || bins < 1 || !(maxDistance > 0.0f))
        return 0.0f;
    // Example: draw 12345 gives 0.345; with shares 0.2, 0.3, 0.5, 3 bins and maxDistance 3 the
    // walk stops after the second bin and returns 2, the upper edge of the crossing bin. A draw of
    // 0 returns 0.
    float remaining = float(draw % histogramDrawRange) / float(histogramDrawRange);
    int bin = 0;
    while (remaining > 0.0f && bin < bins) {
        remaining -= histogram[bin];
        ++bin;
    }
    return maxDistance / float(bins) * float(bin);
}

int probabilityDrawRange(const QList<ModelingRuleRelation*>& relations)
{
    float total = 0.0f;
    for (const ModelingRuleRelation* relation : relations)
        total += relation->getProbability();
    const float range = total * hundredths;
    // Rule documents may hold any number: a negative or undefined sum gives no draw, a huge one
    // must not overflow the modulus.
    if (!(range >= 1.0f))
        return 0;
    if (range >= float(INT_MAX))
        return INT_MAX;
    return int(range);
}

ModelingRuleRelation* relationForDraw(const QList<ModelingRuleRelation*>& relations, int draw)
{
    const int range = probabilityDrawRange(relations);
    if (range == 0)
        return nullptr;
    int reduced = draw % range;
    // In C++ the result of % keeps the sign of draw, so negative draws are moved back into [0,
    // range).
    if (reduced < 0)
        reduced += range;
    // Example: weights 0.3 and 0.7 give range 100; draw 250 reduces to 0.5, which passes the first
    // record (0.2 left) and falls in the second. Draw 30 picks the first, because a remainder of
    // exactly 0 ends the walk.
    float remaining = float(reduced) / hundredths;
    for (ModelingRuleRelation* relation : relations) {
        remaining -= relation->getProbability();
        if (remaining <= 0.0f)
            return relation;
    }
    return nullptr;
}

float rotationOffset(float noise, float spread)
{
    // Example with spread 10: noise 0.5 gives -5, noise 1.5 gives 5, and noise 1 gives 10.
    return noise < 1.0f ? -noise * spread : (2.0f - noise) * spread;
}

QQuaternion rotationFromOffsets(float pitchOffset, float yawOffset, float rollOffset)
{
    return QQuaternion::fromEulerAngles(rollOffset, yawOffset, pitchOffset);
}

int normalSideSignForDraw(int normalSide, int draw)
{
    switch (normalSide) {
    case 1:
        return -1;
    case 2:
        // The parity of the draw picks the side: even gives -1 and odd gives 1, negative odd draws
        // included.
        return draw % 2 == 0 ? -1 : 1;
    default:
        return 1;
    }
}
