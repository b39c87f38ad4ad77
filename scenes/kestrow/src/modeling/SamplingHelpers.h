#pragma once

// Small helpers beside the placement sampling: widget identifiers, time stamps, random texts, a
// biased draw and conversions between rotations and angles (all angles in degrees).

#include <QPointF>
#include <QQuaternion>
#include <QString>
#include <QVector3D>
#include <string>
#include <vector>

// a + "##" + b in UTF-8; the immediate-mode widgets show only the part before "##".
std::string makePairKey(QString a, QString b);
// The local date and time as "yyyyMMddHHmmss".
QString currentTimestamp();
// length characters of a-z, A-Z, 0-9, drawn from the shared engine.
QString randomString(int length);
// A value in [0, 1) drawn with rand(), about a share lowWeight / (lowWeight + highWeight) of the
// candidates below 0.5.
float biasedRandom(float lowWeight, float highWeight, int count);
// (polar angle of the rotated +Y, signed azimuth of it about Z).
QPointF anglesFromQuaternion(QQuaternion q);
// The rotation taking +Y to the direction of polar angle a and azimuth b.
QQuaternion quaternionFromAngles(float a, float b);
QVector3D directionFromAngles(float a, float b);

// Results as functions of their draws
// The character at index int(62 * u) of a-z, A-Z, 0-9, for u in [0, 1].
QChar randomCharacterForDraw(float u);
// The candidates of a biased draw; empty when the weights give no share (both 0, or undefined).
std::vector<float> biasedRandomCandidates(float lowWeight, float highWeight, int count);
// The candidate at draw mod their number; (draw mod 1000) / 1000 when there are none.
float biasedRandomForDraw(float lowWeight, float highWeight, int count, int draw);
