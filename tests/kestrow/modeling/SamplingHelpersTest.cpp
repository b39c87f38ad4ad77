// The helpers beside the placement sampling: text formats, random characters and texts, the biased
// draw with its guards, and the angle conversions against each other.
#include "modeling/SamplingHelpers.h"
#include "support/QtPrinters.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(SamplingHelpersTest, PairKeyJoinsWithTheHiddenIdentifierMarker)
{
    // An empty second part still leaves the marker at the end, so the key ends with ##.
    EXPECT_EQ(makePairKey(QStringLiteral("x"), QStringLiteral("y")), "x##y");
    EXPECT_EQ(makePairKey(QStringLiteral("Delete"), QString()), "Delete##");
    // A non-ASCII first part passes through unchanged.
    EXPECT_EQ(makePairKey(QString::fromUtf8("\xc3\xa9"), QStringLiteral("1")), "\xc3\xa9##1");
}

TEST(SamplingHelpersTest, TimestampIsTheLocalTimeInFourteenDigits)
{
    // The one-second margins on both sides allow for the stamp's whole-second resolution and a
    // clock tick between the calls.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString stamp = currentTimestamp();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}$")).match(stamp).hasMatch()) << stamp.toStdString();
    // yyyyMMddHHmmss has 4 + 2 + 2 + 2 + 2 + 2 = 14 digits, matching the pattern check above.
    const QDateTime read = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmss"));
    ASSERT_TRUE(read.isValid());
    // The parsed time has no fraction of a second, so one second is added before comparing with
    // the lower bound.
    EXPECT_LE(before, read.addSecs(1));
    EXPECT_GE(after, read);
}

TEST(SamplingHelpersTest, RandomCharactersCoverTheAlphabetInOrder)
{
    const struct {
        float draw;
        char expected;
    } cases[] = {{0.0f, 'a'}, {0.5f, 'F'}, {0.999f, '9'}, {1.0f, '9'}, {-0.1f, 'a'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        EXPECT_EQ(randomCharacterForDraw(c.draw), QLatin1Char(c.expected));
    }
    QString seen;
    // The midpoint (i + 0.5) / 62 falls inside bucket i, so one sweep yields the whole alphabet in
    // order.
    for (int i = 0; i < 62; ++i)
        seen += randomCharacterForDraw((float(i) + 0.5f) / 62.0f);
    EXPECT_EQ(seen, QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
}

TEST(SamplingHelpersTest, RandomStringHasTheLengthAndAlphabet)
{
    EXPECT_TRUE(randomString(0).isEmpty());
    const QString text = randomString(200);
    EXPECT_EQ(text.size(), 200);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-zA-Z0-9]*$")).match(text).hasMatch()) << text.toStdString();
}

TEST(SamplingHelpersTest, BiasedCandidatesSplitAtOneHalf)
{
    // With equal weights the share below is one half, so 5 candidates step by 0.1 up to 0.5, and 5
    // more start at 0.5 with the same step.
    const std::vector<float> candidates = biasedRandomCandidates(1.0f, 1.0f, 10);
    const std::vector<float> expected = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    ASSERT_EQ(candidates.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(candidates[i], expected[i]) << i;
    // The draw index picks a candidate modulo the count, so draws 0 to 29 cycle three times
    // through the ten candidates.
    for (int draw = 0; draw < 30; ++draw)
        EXPECT_EQ(biasedRandomForDraw(1.0f, 1.0f, 10, draw), candidates[size_t(draw % 10)]);

    // A share of 0.3 of 10 candidates: ceil(3) below or at 0.5, then 7 from 0.5 upwards.
    const std::vector<float> lowShare = biasedRandomCandidates(3.0f, 7.0f, 10);
    ASSERT_EQ(lowShare.size(), 10u);
    // The low side steps by 0.5 / 3: index 0 is 0.1667, index 2 reaches 0.5, and from index 3 the
    // seven high candidates step by 0.5 / 7 up to about 0.9286.
    EXPECT_FLOAT_EQ(lowShare[0], 0.5f / 3.0f);
    EXPECT_FLOAT_EQ(lowShare[2], 0.5f);
    EXPECT_FLOAT_EQ(lowShare[3], 0.5f);
    EXPECT_FLOAT_EQ(lowShare[9], 0.5f + 6.0f * 0.5f / 7.0f);
}

TEST(SamplingHelpersTest, BiasedDrawFallsBackToAnEvenDrawWithoutAShare)
{
    const struct {
        const char* label;
        float low;
        float high;
        int count;
    } cases[] = {
        {"both weights zero", 0.0f, 0.0f, 10},
        {"weights cancelling out", 1.0f, -1.0f, 10},
        {"share above one", -1.0f, 0.5f, 10},
        {"no candidates", 1.0f, 1.0f, 0},
        {"negative count", 1.0f, 1.0f, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every guarded case yields no candidates.
        EXPECT_TRUE(biasedRandomCandidates(c.low, c.high, c.count).empty());
        // In every guarded case, draw 1234 yields the same 0.234, so the result does not depend on
        // the weights or the count.
        EXPECT_FLOAT_EQ(biasedRandomForDraw(c.low, c.high, c.count, 1234), 0.234f);
        // This draw is random, so only its range is checked.
        const float drawn = biasedRandom(c.low, c.high, c.count);
        EXPECT_GE(drawn, 0.0f);
        EXPECT_LT(drawn, 1.0f);
    }
}

TEST(SamplingHelpersTest, AnglesRoundTripThroughTheQuaternion)
{
    const struct {
        float polar;
        float azimuth;
    } cases[] = {{30.0f, 45.0f}, {90.0f, -120.0f}, {150.0f, 170.0f}, {60.0f, -10.0f}, {10.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.polar).arg(c.azimuth).toStdString());
        // All cases keep the polar angle strictly between 0 and 180, away from the poles where the
        // azimuth is lost.
        const QPointF angles = anglesFromQuaternion(quaternionFromAngles(c.polar, c.azimuth));
        EXPECT_NEAR(angles.x(), c.polar, 1e-3);
        EXPECT_NEAR(angles.y(), c.azimuth, 1e-3);
    }
}

TEST(SamplingHelpersTest, AnglesOfTheIdentityAndAlongZ)
{
    // The identity keeps +Y: polar angle 90, azimuth 90.
    const QPointF identity = anglesFromQuaternion(QQuaternion());
    EXPECT_NEAR(identity.x(), 90.0, 1e-4);
    EXPECT_NEAR(identity.y(), 90.0, 1e-4);
    // +Y turned onto +Z has no azimuth; it must not come out undefined.
    const QPointF alongZ = anglesFromQuaternion(QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, 90.0f));
    // The wider tolerance allows for rounding near the pole.
    EXPECT_NEAR(alongZ.x(), 0.0, 1e-2);
    EXPECT_FALSE(std::isnan(alongZ.y()));
}

TEST(SamplingHelpersTest, DirectionsFromAngles)
{
    const struct {
        float a;
        float b;
        QVector3D expected;
    } cases[] = {{0.0f, 0.0f, QVector3D(1, 0, 0)}, {90.0f, 0.0f, QVector3D(0, 1, 0)},
                 {0.0f, 90.0f, QVector3D(0, 0, 1)}, {-90.0f, 30.0f, QVector3D(0, -1, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.a).arg(c.b).toStdString());
        const QVector3D direction = directionFromAngles(c.a, c.b);
        // Unit directions are compared with an absolute tolerance of 1e-6.
        EXPECT_LT((direction - c.expected).length(), 1e-6f) << direction.x() << " " << direction.y() << " "
                                                             << direction.z();
    }
}

} // namespace
