#pragma once

// Pure pieces of the selections layer: the pick histogram, the side-mask quadrants, the lines of
// the protein colour file and the typed coordinates text.

#include <QString>
#include <QVector3D>
#include <QVector4D>

// The most frequent id of 1 or more among the red channels of `count` pixels; ties go to the smaller
// id; -1 when no pixel holds one. Values that are not finite or do not fit an int hold no id.
int mostFrequentPickId(const QVector4D* pixels, int count);

// Side-mask bits by quadrant of the X-Z plane.
constexpr int quadrantPosXPosZ = 1;
constexpr int quadrantPosXNegZ = 2;
constexpr int quadrantNegXNegZ = 4;
constexpr int quadrantNegXPosZ = 8;

// The mask bit of the quadrant the position lies in (x and z of 0 count as positive).
int quadrantBit(QVector3D position);
// True when the position's quadrant bit is clear in the mask.
bool isFlaggedBySideMask(int mask, QVector3D position);

// "name:(r, g, b, a)\n", numbers in general format with six significant digits.
QString formatColorLine(const QString& name, QVector4D color);

// One line of a colour file: the name before the last ":", then at least three numbers separated
// by "," with "(", ")" and blanks ignored; a number that does not parse reads as 0, a missing
// alpha as 1. False (and nothing written) for an empty line, a line without ":" or one with fewer
// than three numbers.
bool parseColorLine(const QString& line, QString* name, QVector4D* color);

// A typed position or rotation, "x=%1;y=%2;z=%3", read strictly: every part that is not empty must
// name "x", "y" or "z" (any case) followed by "=" and a finite number; a component no part names
// stays 0. The coordinates reader of the commands reads junk as 0, which would move the selection
// to the origin without a word. Returns an empty text when the text was read into coordinates,
// otherwise what was wrong (coordinates left alone).
QString readTypedCoordinates(const QString& text, QVector3D* coordinates);

// How a stored value turns into the number the user types, and back.
using ShownToStored = float (*)(float shown);

// A number as "get" answers it: `shown` in general format with the fewest significant digits from
// six on whose text, read as typed text is read (QString::toFloat) and turned back by toStored,
// gives `stored` again; nine digits where none does (the conversion may skip the stored float).
QString numberText(float shown, float stored, ShownToStored toStored);
// Coordinates in the form readTypedCoordinates reads, "x=%1;y=%2;z=%3", each by numberText.
QString coordinatesText(QVector3D shown, QVector3D stored, ShownToStored toStored);
// The same form with six significant digits each, for values that no text reads back exactly
// (Euler angles stand for a rotation, which typed back is rebuilt from them).
QString coordinatesText(QVector3D shown);
