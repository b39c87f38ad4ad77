// Interpolation, parsing and comparison helpers.
#include "core/Util.h"
#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

// Blank or empty text gives an empty list, an empty field or one that is no number reads as 0, as
// in "7,x,-2" giving 7, 0, -2, and blanks around a number are allowed, so " 8 " gives 8.
TEST(UtilTest, ReadIntsKeepsEmptyPartsAsZero)
{
    const struct
    {
        QString text;
        QString separator;
        QList<int> expected;
    } cases[] = {
        {"1,,3", ",", {1, 0, 3}},
        {"  ", ",", {}},
        {"", ",", {}},
        {"4-5", "-", {4, 5}},
        {"7,x,-2", ",", {7, 0, -2}},
        {" 8 ", ",", {8}},
    };
    for (const auto& row : cases) {
        // The trace names the row's text, so a failure shows which case broke.
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(row.expected, Util::readInts(row.text, row.separator));
    }
}

TEST(UtilTest, ConcatJoinsWithoutTrailingSeparator)
{
    EXPECT_EQ(QString("4-5"), Util::concat({4, 5}, "-"));
    EXPECT_EQ(QString(), Util::concat({}, "-"));
    EXPECT_EQ(QString("-1"), Util::concat({-1}, ","));
}

TEST(UtilTest, MixesHitTheirEndPoints)
{
    EXPECT_DOUBLE_EQ(2.0, Util::mix(2.0, 6.0, 0.0));
    EXPECT_DOUBLE_EQ(4.0, Util::mix(2.0, 6.0, 0.5));
    // The five-argument mix starts at its second value and ends at its third: from 9, -3, 7, 1 it
    // gives -3 at 0 and 7 at 1.
    EXPECT_DOUBLE_EQ(-3.0, Util::mix(9.0, -3.0, 7.0, 1.0, 0.0));
    EXPECT_DOUBLE_EQ(7.0, Util::mix(9.0, -3.0, 7.0, 1.0, 1.0));
    EXPECT_DOUBLE_EQ(2.0, Util::mixCos(2.0, 6.0, 0.0));
    EXPECT_NEAR(4.0, Util::mixCos(2.0, 6.0, 0.5), 1e-12);
    EXPECT_NEAR(6.0, Util::mixCos(2.0, 6.0, 1.0), 1e-12);
    // At 0.5 the cosine weighting is one half, so the result is the plain midpoint: (0, 1) and (2,
    // 2) give (1, 1.5).
    EXPECT_EQ(QPointF(1, 1.5), Util::mixPointFCos(QPointF(0, 1), QPointF(2, 2), 0.5));
    EXPECT_EQ(QVector3D(1, 2, 3), Util::mixVector3D(QVector3D(0, 0, 0), QVector3D(2, 4, 6), 0.5));
    EXPECT_EQ(QVector2D(9, 9), Util::mixVector2D(QVector2D(1, 1), QVector2D(5, 5), QVector2D(9, 9),
                                                 QVector2D(1, 1), 1.0));
}

// Each coordinate's difference must be strictly below the tolerance: 0.05 passes at 0.1, a
// difference equal to 0.5 fails at 0.5, and a zero tolerance fails even for equal points.
TEST(UtilTest, CompareWorldPosIsStrictPerCoordinate)
{
    EXPECT_TRUE(Util::compareWorldPos(QVector3D(1, 2, 3), QVector3D(1.05f, 2, 3), 0.1f));
    EXPECT_FALSE(Util::compareWorldPos(QVector3D(0, 0, 0), QVector3D(0, 0, 0.5f), 0.5f));
    EXPECT_FALSE(Util::compareWorldPos(QVector3D(0, 0, 0), QVector3D(0, 0, 0), 0.0f));
}

TEST(UtilTest, LoadSourceReadsFilesOrTakesTheText)
{
    const TemporaryFolder folder;
    const QString shader = folder.write(QStringLiteral("a.fs"), "void main() {}");
    // With true the argument is a file path and the file's bytes come back; a missing file gives
    // an empty array.
    EXPECT_EQ(QByteArray("void main() {}"), Util::loadSource(shader, true));
    EXPECT_EQ(QByteArray(), Util::loadSource(folder.path(QStringLiteral("missing")), true));
    // With false the text itself is returned as UTF-8 bytes.
    EXPECT_EQ(QByteArray("caf\xc3\xa9"), Util::loadSource(QString::fromUtf8("caf\xc3\xa9"), false));
}

TEST(UtilTest, RandomStaysInItsRange)
{
    // ASSERT stops at the first draw outside [0, 32766/32767] rather than reporting up to 1000
    // failures.
    for (int draw = 0; draw < 1000; ++draw) {
        const double value = Util::rrandom();
        ASSERT_GE(value, 0.0);
        ASSERT_LE(value, 32766.0 / 32767.0);
    }
}

} // namespace
