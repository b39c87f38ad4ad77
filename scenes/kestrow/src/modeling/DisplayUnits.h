#pragma once

// Lengths as the user sees them: the display-unit factor of the modeling forms, the length texts of
// the measurement labels and the scale bar drawn every frame.

#include <QString>
#include <QVector3D>

class SmoothCamera;

// Display length = scene length x displayScaleFactor. 0.1 until the scene has loaded its model,
// which sets 300.
extern float displayScaleFactor;

float toDisplayUnits(float v);
QVector3D toDisplayUnits(QVector3D v);
float fromDisplayUnits(float v);
QVector3D fromDisplayUnits(QVector3D v);

// The length in metres (length x 3e-9) with two decimals in pm, nm or um, or without a unit from
// 10 um on. The text depends on length only: a length of 0 or below gives "0.00 nm", one that is
// not a number or infinite "--".
QString lengthToString(float scaling, float length, SmoothCamera* camera);

// The scale bar for the camera: a round length of 10^k in the fitting unit as text, and the
// bar's share of the screen in screenFactor (with round set, scaled so the bar shows exactly that
// round length). A missing camera, or a camera whose view gives no positive finite length, leaves
// every out-value unchanged.
void computeScaleBar(float scaling, float& screenFactor, float& length, QString& text, SmoothCamera* camera,
                     bool round);
