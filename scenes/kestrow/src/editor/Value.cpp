/*
 * Keeps one bounded number and its slider in step. setValue limits a number and moves the slider
 * to its scaled position. changeValue takes a slider position back without touching the slider, so
 * the slider's valueChanged signal, when wired to changeValue, cannot start a loop between the
 * two.
 */
#include "editor/Value.h"

#include <QSlider>
#include <QtDebug>
#include <cmath>
#include <limits>
#include <utility>

Value::Value(QString name, double value, double min, double max, double scale)
    : name(std::move(name))
    , value(value)
    , min(min)
    , max(max)
    , scale(scale)
{
}

void Value::setValue(double x)
{
    if (!std::isfinite(x)) {
        qWarning() << "Value" << name << "refused the non-finite number" << x;
        return;
    }
    value = limited(x);
    if (slider)
        slider->setValue(toSliderPosition(value, scale));
}

void Value::changeValue(int iValue)
{
    // The int is divided by a double, so no fraction is lost: with scale 100, position 250 gives
    // 2.5 before limiting.
    value = limited(iValue / scale);
}

double Value::limited(double x) const
{
    if (x < min)
        x = min;
    if (x > max)
        x = max;
    return x;
}

int Value::toSliderPosition(double x, double scale)
{
    const double position = std::trunc(x * scale);
    // Converting a double outside the int range (or NaN) to int is undefined.
    if (std::isnan(position))
        return 0;
    if (position <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (position >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(position);
}
