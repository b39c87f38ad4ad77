/*
 * Gives gtest assertion helpers for 3D and 4D Qt vectors that pass when the length of the
 * difference is within the tolerance, so one bound covers the whole distance and not each
 * component apart; a failure prints both vectors in full.
 */
#pragma once

// Component-wise closeness of Qt vectors with a readable failure message.

#include "support/QtPrinters.h"

#include <QVector3D>
#include <QVector4D>
#include <gtest/gtest.h>

inline ::testing::AssertionResult vectorsNear(const QVector3D& actual, const QVector3D& expected, float tolerance)
{
    // The comparison is inclusive: a difference exactly at the tolerance passes, and a tolerance
    // of zero needs equal vectors.
    if ((actual - expected).length() <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x() << ", " << actual.y() << ", " << actual.z()
                                         << ") is not within " << tolerance << " of (" << expected.x() << ", "
                                         << expected.y() << ", " << expected.z() << ")";
}

inline ::testing::AssertionResult vectorsNear(const QVector4D& actual, const QVector4D& expected, float tolerance)
{
    if ((actual - expected).length() <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x() << ", " << actual.y() << ", " << actual.z() << ", "
                                         << actual.w() << ") is not within " << tolerance << " of (" << expected.x()
                                         << ", " << expected.y() << ", " << expected.z() << ", " << expected.w()
                                         << ")";
}
