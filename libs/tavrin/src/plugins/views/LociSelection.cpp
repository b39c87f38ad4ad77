/*
 * Turns the loci of a genome structure into outline selections in three steps used in order.
 * distanceThresholds averages each chromosome's distance measures, keptLoci keeps the loci past
 * their chromosome's threshold and groups them by chromosome, and lociRanges counts those loci
 * into consecutive index ranges over the grouped list. Each step maps chromosome number n to index
 * n - 1 in the per-chromosome vectors.
 */
#include "plugins/views/LociSelection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
size_t chromosomeIndex(const QVector4D& locus)
{
    // w = 3 gives index 2.
    return size_t(locus.w()) - 1;
}
}

float LociSelection::distanceMeasure(const QVector4D& locus, const std::vector<QVector4D>& centres)
{
    const QVector4D& centre = centres[chromosomeIndex(locus)];
    return QVector4D(locus.x() - centre.x(), locus.y() - centre.y(), locus.z() - centre.z(), locus.w()).length();
}

std::vector<float> LociSelection::distanceThresholds(const std::vector<QVector4D>& loci,
                                                     const std::vector<QVector4D>& centres)
{
    // Sums in double, so chromosomes with many loci lose less precision before the division.
    std::vector<double> sums(centres.size(), 0.0);
    std::vector<int> counts(centres.size(), 0);
    for (const QVector4D& locus : loci) {
        sums[chromosomeIndex(locus)] += double(distanceMeasure(locus, centres));
        ++counts[chromosomeIndex(locus)];
    }
    std::vector<float> thresholds(centres.size(), std::numeric_limits<float>::quiet_NaN());
    for (size_t chromosome = 0; chromosome < centres.size(); ++chromosome) {
        // Measures of 4, 6 and 8 average 6, giving a threshold of 7.5.
        if (counts[chromosome] > 0)
            thresholds[chromosome] = float(sums[chromosome] / counts[chromosome] * thresholdFactor);
    }
    return thresholds;
}

std::vector<QVector4D> LociSelection::keptLoci(const std::vector<QVector4D>& loci,
                                               const std::vector<QVector4D>& centres,
                                               const std::vector<float>& thresholds)
{
    std::vector<QVector4D> kept;
    for (const QVector4D& locus : loci) {
        if (distanceMeasure(locus, centres) > thresholds[chromosomeIndex(locus)])
            kept.push_back(locus);
    }
    // The ranges need each chromosome's loci together, whatever order the file had.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const QVector4D& a, const QVector4D& b) { return a.w() < b.w(); });
    return kept;
}

std::vector<QVector2D> LociSelection::lociRanges(const std::vector<QVector4D>& keptLoci, int chromosomeCount)
{
    std::vector<int> counts(size_t(std::max(chromosomeCount, 0)), 0);
    for (const QVector4D& locus : keptLoci)
        ++counts[chromosomeIndex(locus)];
    std::vector<QVector2D> ranges;
    int first = 0;
    // Counts {2, 0, 3} give (0, 2), (2, 2) and (2, 5); these ranges hold only because keptLoci
    // sorted the loci by chromosome.
    for (int count : counts) {
        ranges.emplace_back(float(first), float(first + count));
        first += count;
    }
    return ranges;
}
