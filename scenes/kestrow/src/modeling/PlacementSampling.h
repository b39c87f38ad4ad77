#pragma once

// Random quantities with which the rules engine places a child: its distance from the parent's
// skeleton, one positional sample, a rotation offset and the side of the skeleton normal; and the
// distance histogram shared by the distance draw and the rule window's distance editor.
//   - sampling (draw from the sources of RandomSources.h)
//   - distance histogram and kernel
//   - results as functions of their draws

#include <QList>
#include <QQuaternion>
#include <QVector3D>

class ModelingRule;
class ModelingRuleRelation;

// Sampling
// 0.05 for a null rule or one without relations; one relation draws from the shared engine, more
// draw once from qrand over their histogram of bins entries.
float sampleDistance(ModelingRule* rule, int bins);
// Null when none is chosen; draws once from qrand unless the probabilities leave nothing to draw.
ModelingRuleRelation* chooseRelationByProbability(QList<ModelingRuleRelation*> relations);
// The translation of the relation chosen by probability; the zero vector when none is chosen.
QVector3D samplePosition(QList<ModelingRuleRelation*> positions);
// Spreads in degrees; a spread of 0 or less draws nothing and leaves its angle at 0.
QQuaternion sampleRotation(float pitchStd, float yawStd, float rollStd);
// 0 keeps the normal's side (+1), 1 takes the opposite side (-1), 2 draws a side from rand().
int getNormalSideSign(int normalSide);

// Distance histogram and kernel
// A new array of bins values (none for bins below 1) that the caller releases with delete[]; the
// bins add up to 1 unless all are 0; peak receives the largest. A maxDistance of 0 or less gives
// all zeros.
float* computeDistanceHistogram(QList<ModelingRuleRelation*> relations, int bins, float maxDistance, float& peak);
// amplitude * exp(-t^2 / 2) with t = (x - mean) / (2 width^2): the curve the distance editor draws.
double distanceKernel(double x, double amplitude, double mean, double width);

// Results as functions of their draws
// uniformDraw in [-1, 1): distance + spread * uniformDraw.
float distanceFromUniformDraw(float distance, float spread, float uniformDraw);
// normalDraw clamped to [distance - spread, distance + spread].
float distanceFromNormalDraw(float distance, float spread, float normalDraw);
// The start of the first bin at which (draw mod 1000) / 1000 is used up; 0 for maxDistance <= 0.
float distanceFromHistogram(const float* histogram, int bins, float maxDistance, int draw);
// How many hundredths the probabilities add up to, capped at the largest int: the modulus of a
// weighted choice. 0 (nothing to draw) for a sum below one hundredth, negative or undefined.
int probabilityDrawRange(const QList<ModelingRuleRelation*>& relations);
// The relation that a draw (a non-negative generator value) chooses; null when the range is 0 or
// the walk ends without a choice.
ModelingRuleRelation* relationForDraw(const QList<ModelingRuleRelation*>& relations, int draw);
// A noise value r of the N(1, 1) rotation noise as an angle offset: -r * spread below 1,
// (2 - r) * spread from 1 on, so offsets cluster around -spread and +spread.
float rotationOffset(float noise, float spread);
// The pitch offset turns about the Z axis (Qt's roll), the yaw offset about Y, the roll offset
// about X (Qt's pitch), in degrees.
QQuaternion rotationFromOffsets(float pitchOffset, float yawOffset, float rollOffset);
int normalSideSignForDraw(int normalSide, int draw);
