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

// Metres one scene unit stands for wherever the user reads a length: lengthToString writes a
// scene length of 1 as 300.00 nm, and the scale bar uses the same rule so that both agree.
constexpr double metresPerSceneUnit = 3e-7;

// The scale bar takes at most this share of the view's width: it stands at the bottom right and
// keeps clear of the orientation axes at the bottom left.
constexpr double scaleBarMaximumWidthShare = 0.5;

// One scale bar: a length, its text and how long it is drawn.
struct ScaleBarChoice
{
    double sceneLength = 0.0;
    double pixels = 0.0;
    QString text;
};

// The largest power-of-ten length whose bar is at most maximumPixels long at the given scale,
// named in pm, nm, um, mm or m ("100 nm"); its bar is exactly that length on the screen. A scale
// or a room that is not positive and finite, or one in which not even 1 fm fits, gives a choice
// of 0 pixels and no text.
ScaleBarChoice chooseScaleBar(double sceneUnitsPerPixel, double maximumPixels);

// The scale bar for the camera's view at the depth of its pivot. With round set, the bar is the
// largest power-of-ten length that fits in half the viewport's width, and its text names it;
// without, it is half the viewport's width and its text is lengthToString of its length. The
// bar's length goes into screenFactor as a share of the viewport's width, its length in scene
// units into length. A missing camera, a scaling that is not positive, an empty viewport or a
// camera at the depth of its pivot leave every out-value unchanged.
void computeScaleBar(float scaling, float& screenFactor, float& length, QString& text, SmoothCamera* camera,
                     bool round);
