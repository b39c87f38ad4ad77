#pragma once

// One tunable number of the preset editor, shown as a label above a horizontal slider. The slider
// works on integers: `scale` slider units make one unit of the number.

#include <QObject>
#include <QString>

class QSlider;

class Value : public QObject
{
    Q_OBJECT
public:
    // Stores the numbers as given; `value` is not checked against the limits.
    Value(QString name, double value, double min, double max, double scale);

    // Limits x to [min, max] (max wins when min > max), stores it and moves the slider to the
    // limited number times `scale`, truncated towards zero. Non-finite numbers are refused.
    void setValue(double x);

    QString getName() const { return name; }
    double getValue() const { return value; }
    double getMin() const { return min; }
    double getMax() const { return max; }
    double getScale() const { return scale; }
    QSlider* getSlider() const { return slider; }
    void setSlider(QSlider* valueSlider) { slider = valueSlider; }

    // x × scale truncated towards zero, saturated to the int range a slider can hold.
    static int toSliderPosition(double x, double scale);

public slots:
    // Called by the slider: the position divided by `scale`, limited to [min, max].
    void changeValue(int iValue);

private:
    double limited(double x) const;

    QString name;
    double value;
    double min;
    double max;
    double scale;
    QSlider* slider = nullptr;
};
