// The relation record's two constructors and its plain accessors.
#include "modeling/ModelingRuleRelation.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Every getter is checked against the default record: closest index -1, probability 1, identity
// rotation and normal rotation, and zero for distances, deviation, translation and params, so
// changing any default makes this test fail.
TEST(ModelingRuleRelationTest, DefaultConstructorGivesTheDefaults)
{
    const ModelingRuleRelation relation;
    EXPECT_EQ(relation.getClosestIndex(), -1);
    EXPECT_EQ(relation.getDistance(), 0.0f);
    EXPECT_EQ(relation.getPivotsDistance(), 0.0f);
    EXPECT_EQ(relation.getProbability(), 1.0f);
    EXPECT_EQ(relation.getStandardDeviation(), 0.0f);
    EXPECT_TRUE(relation.getRotation().isIdentity());
    EXPECT_TRUE(relation.getNormalRotation().isIdentity());
    EXPECT_EQ(relation.getTranslation(), QVector4D());
    EXPECT_EQ(relation.getParams(), QVector4D());
}

TEST(ModelingRuleRelationTest, FullConstructorSetsOnlyItsThreeFields)
{
    // A 30-degree turn about Y is not the identity, so a constructor that dropped its rotation
    // argument would be caught.
    const QQuaternion rotation = QQuaternion::fromAxisAndAngle(0.0f, 1.0f, 0.0f, 30.0f);
    // Arguments go in the order rotation, distance, closest index; every other field must still
    // equal the default constructor's value.
    const ModelingRuleRelation relation(rotation, 0.25f, 7);
    EXPECT_EQ(relation.getRotation(), rotation);
    EXPECT_EQ(relation.getDistance(), 0.25f);
    EXPECT_EQ(relation.getClosestIndex(), 7);
    EXPECT_EQ(relation.getPivotsDistance(), 0.0f);
    EXPECT_EQ(relation.getProbability(), 1.0f);
    EXPECT_EQ(relation.getStandardDeviation(), 0.0f);
    EXPECT_TRUE(relation.getNormalRotation().isIdentity());
    EXPECT_EQ(relation.getTranslation(), QVector4D());
    EXPECT_EQ(relation.getParams(), QVector4D());
}

} // namespace
