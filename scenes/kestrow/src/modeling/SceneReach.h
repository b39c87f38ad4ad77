#pragma once

// How far a scene reaches, for the values that come from outside it (documents, typed commands)
// and for the poses that leave it (placement, saved models).
//
// The modeling volume spans ±0.3 scene units and the library parks its reference elements at 100,
// so no real scene comes near 1e6. The bound keeps every product placement forms from such values
// (a size times a rotation's length, the cross product of two edges, a squared distance) far below
// float's largest value, 3.4e38: an icosahedron of radius 3e38, which a float holds, already has
// infinite edges and puts every instance it carries at NaN.

#include <QQuaternion>
#include <QVector3D>

namespace SceneReach {

// The largest coordinate, length, size or weight taken from a document or a typed command.
constexpr double largest = 1e6;

// value is a finite number from -largest to largest.
bool holds(double value);
// Every component of both is a finite float: a pose the renderer can draw and a file can hold.
bool isFinitePose(const QVector3D& position, const QQuaternion& rotation);

} // namespace SceneReach
