// A Value on its own: the slider's integer position back to a limited number, and setValue limiting
// first, truncating towards zero, refusing non-finite numbers.
#include "editor/Value.h"
#include "support/MessageCapture.h"

#include <QSlider>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(ValueTest, ChangeValueDividesByScaleThenLimits)
{
    struct Case
    {
        const char* name;
        int position;
        double min, max, scale;
        double expected;
    };
    // Each case divides the position by the scale and then limits it: 5 / 10 = 0.5, 1 / 1e6 =
    // 1e-6, 20 / 10 = 2 lowered to 1, -125 / 100 = -1.25. With min 2 above max 1 the result is 1,
    // so the maximum is applied after the minimum.
    const Case cases[] = {
        {"inside the range", 5, 0.0, 1.0, 10.0, 0.5},
        {"fine resolution", 1, 1e-7, 0.001, 1e6, 1e-6},
        {"below min is raised", -3, 0.0, 1.0, 1.0, 0.0},
        {"above max is lowered", 20, 0.0, 1.0, 10.0, 1.0},
        {"negative positions", -125, -2.0, 2.0, 100.0, -1.25},
        {"max wins when min exceeds max", 0, 2.0, 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No slider is attached; changeValue works on the number alone, and the starting 0.5 is
        // overwritten.
        Value value(QStringLiteral("v"), 0.5, c.min, c.max, c.scale);
        value.changeValue(c.position);
        EXPECT_DOUBLE_EQ(value.getValue(), c.expected);
    }
}

TEST(ValueTest, SetValueLimitsToTheRangeAndTruncatesThePositionTowardsZero)
{
    struct Case
    {
        const char* name;
        double x;
        double expectedValue;
        int expectedPosition;
    };
    const Case cases[] = {
        {"inside", 0.5, 0.5, 50},
        {"negative truncates towards zero", -0.257, -0.257, -25},
        {"above max", 3.0, 1.0, 100},
        {"below min", -7.0, -1.0, -100},
        {"hostile huge", 1e300, 1.0, 100},
        {"hostile huge negative", -1e300, -1.0, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value value(QStringLiteral("v"), 0.0, -1.0, 1.0, 100.0);
        QSlider slider;
        // The range -1 to 1 at scale 100 maps onto positions -100 to 100; setting that range on
        // the slider keeps QSlider from cutting any expected position off.
        slider.setRange(-100, 100);
        value.setSlider(&slider);
        // The stored value keeps -0.257 while the slider shows -25: setSlider alone does not feed
        // slider moves back into the value, unlike the editor's wiring, where 42.37 reads back as
        // 42.3.
        value.setValue(c.x);
        EXPECT_DOUBLE_EQ(value.getValue(), c.expectedValue);
        EXPECT_EQ(slider.value(), c.expectedPosition);
    }
}

TEST(ValueTest, SetValueRefusesNonFiniteNumbersAndSaysSo)
{
    for (double hostile : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(hostile);
        Value value(QStringLiteral("Near plane"), 0.25, 0.0, 1.0, 100.0);
        QSlider slider;
        slider.setRange(0, 100);
        slider.setValue(25);
        value.setSlider(&slider);
        MessageCapture messages;
        // Infinite and NaN input is dropped with one log line, leaving the value at 0.25 and the
        // slider at 25.
        value.setValue(hostile);
        EXPECT_DOUBLE_EQ(value.getValue(), 0.25);
        EXPECT_EQ(slider.value(), 25);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("non-finite"))) << messages.texts().first().toStdString();
    }
}

TEST(ValueTest, SetValueBeforeTheValueHasASliderOnlyStoresTheNumber)
{
    Value value(QStringLiteral("v"), 0.0, 0.0, 1.0, 10.0);
    value.setValue(0.75);
    EXPECT_DOUBLE_EQ(value.getValue(), 0.75);
}

TEST(ValueTest, SliderPositionsSaturateAtTheIntRange)
{
    // toSliderPosition multiplies by the scale, truncates towards zero and holds the result inside
    // the int range; NaN gives 0, and -2.99 gives -2.
    EXPECT_EQ(Value::toSliderPosition(1e300, 1.0), std::numeric_limits<int>::max());
    EXPECT_EQ(Value::toSliderPosition(-1e300, 1.0), std::numeric_limits<int>::min());
    EXPECT_EQ(Value::toSliderPosition(std::nan(""), 1.0), 0);
    EXPECT_EQ(Value::toSliderPosition(-2.99, 1.0), -2);
}

}
