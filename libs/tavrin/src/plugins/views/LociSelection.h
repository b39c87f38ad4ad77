#pragma once

#include <QVector2D>
#include <QVector4D>
#include <vector>

// Which loci of a genome structure outline their chromosome's territory: those whose distance
// measure from the chromosome's centre exceeds 1.25 times the chromosome's mean. Loci are
// (x, y, z, n) with n the chromosome number, 1 to the number of centres (checked by the reader).
class LociSelection
{
public:
    static constexpr double thresholdFactor = 1.25;

    // Length of (locus - centre of chromosome n) over all four components, the chromosome number
    // standing in the fourth: sqrt(dx^2 + dy^2 + dz^2 + n^2).
    static float distanceMeasure(const QVector4D& locus, const std::vector<QVector4D>& centres);
    // Per chromosome, its mean distance measure times 1.25; not a number for a chromosome without loci.
    static std::vector<float> distanceThresholds(const std::vector<QVector4D>& loci,
                                                 const std::vector<QVector4D>& centres);
    // The loci strictly beyond their chromosome's threshold, grouped by chromosome number in
    // ascending order, file order kept within a chromosome.
    static std::vector<QVector4D> keptLoci(const std::vector<QVector4D>& loci, const std::vector<QVector4D>& centres,
                                           const std::vector<float>& thresholds);
    // Per chromosome n, at n - 1: the first index of its kept loci and the index past its last
    // one; an empty range (first = end) for a chromosome that keeps none.
    static std::vector<QVector2D> lociRanges(const std::vector<QVector4D>& keptLoci, int chromosomeCount);
};
