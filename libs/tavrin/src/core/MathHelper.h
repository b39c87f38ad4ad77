/*
 * Declares geometry, curve, rotation, easing, colour and random helpers over Qt's vector, matrix
 * and quaternion types. The class has no data members, so each helper can work only from its
 * arguments. Where a result is more than one value, it comes back through reference or pointer
 * parameters that the caller supplies. Qt's small value types are passed by value, while point
 * sets and number lists are taken by const reference and are not changed. Only min and max are not
 * static, so they need an instance even though it holds nothing.
 */
#pragma once

// Stateless geometry, curve, rotation, easing and random helpers over Qt's math types.
//   - closest points, distances, planes, rays and frusta
//   - sets of points and lists of numbers (averages, boxes, spheres, extremes)
//   - interpolation and curves
//   - rotations and frames
//   - easing, colour and scalar helpers
//   - random helpers (repeatable: fixed seeds, see MathHelper.cpp)

#include <QList>
#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector>
#include <QVector3D>
#include <QVector4D>
#include <utility>
#include <vector>

class MathHelper
{
public:
    // Closest points, distances, planes, rays and frusta
    static float distanceToPlane(QVector3D p, QVector3D q, QVector3D n);
    static QVector3D closestPointOnPlane(QVector3D p, QVector3D q, QVector3D n);
    // Takes the normal before the point, the reverse of the q, n order of the two plane functions
    // above, so arguments cannot be carried across between them unchanged.
    static QVector4D makePlaneEquation(QVector3D n, QVector3D p);
    static QVector3D closestPointOnTriangle(QVector3D p, QVector3D a, QVector3D b, QVector3D c);
    // Also writes s and t; as non-const references they need named float variables, not
    // temporaries.
    static QVector3D closestPointOnTriangle(QVector3D p, QVector3D a, QVector3D b, QVector3D c, float& s, float& t);
    static float distanceToLineSegment(QVector3D p, QVector3D a, QVector3D b);
    static float computePositionOnLineSegment(QVector3D p, QVector3D a, QVector3D b);
    static float distance(QVector4D a, QVector4D b);
    static float mod(QVector3D v);
    static QVector3D reprojectWorldPos(QMatrix4x4 A, QMatrix4x4 B, QVector4D v);
    static float getScreenSpaceDistance(QVector3D p1, QVector3D p2, QMatrix4x4 A, QMatrix4x4 B);
    // The answer is the bool; hit is an output written through a reference.
    static bool rayTriangleIntersection(QVector3D origin, QVector3D direction, QVector3D a, QVector3D b,
                                        QVector3D c, QVector3D& hit);
    // Writes through planes, so the caller provides the storage; M is taken by value.
    static void frustumPlanesAsFloat(QVector4D* planes, QMatrix4x4 M);

    // Sets of points and lists of numbers
    static QVector4D computeAverage(const std::vector<QVector4D>& points, int start, int count);
    // Reads only the count points from index start, and fills min and max as outputs beside the
    // returned vector.
    static QVector3D computeBoundingBox(const std::vector<QVector4D>& points, QVector3D& min, QVector3D& max,
                                        int start, int count);
    // Both results come back through the centre and radius pointers.
    static void computeBoundingSphere(const std::vector<QVector3D>& points, QVector3D* centre, float* radius);
    // Takes a QVector, unlike the std::vector inputs beside it; centroid and direction are
    // outputs.
    static void leastSquares(const QVector<QVector3D>& points, QVector3D* centroid, QVector3D* direction);
    static void findMinMax(const std::vector<float>& values, float& min, float& max);
    // Not static, unlike the other helpers, so it needs a MathHelper object to call.
    float min(const std::vector<float>& values);
    float max(const std::vector<float>& values);

    // Interpolation and curves
    static QVector3D lerp(QVector3D a, QVector3D b, float t);
    static float lerp(float a, float b, float t);
    static QVector4D linearInterpolation(QVector4D a, QVector4D b, float t);
    static QQuaternion linearInterpolation(QQuaternion a, QQuaternion b, float t);
    // Throws std::invalid_argument for t > 1; callers clamp t first.
    static std::pair<QVector3D, QVector3D> linearInterpolation(float t, const QList<QVector3D>& points,
                                                               const std::vector<float>& lengths, float total);
    // Matches the QList overload above except for the container of points, so either list type
    // works with the same lengths and total.
    static std::pair<QVector3D, QVector3D> linearInterpolation(float t, const std::vector<QVector3D>& points,
                                                               const std::vector<float>& lengths, float total);
    static QVector3D cubicInterpolate(QVector3D y0, QVector3D y1, QVector3D y2, QVector3D y3, float mu);
    static std::vector<QVector3D> deCastelJau(QVector3D start, QVector3D end, QVector3D control, int n);
    static std::vector<QVector4D> resampleControlPoints(const std::vector<QVector4D>& points, float spacing);
    static std::vector<QVector4D> getSmoothNormals(const std::vector<QVector4D>& points);

    // Rotations and frames
    static QQuaternion matrixToQuaternion(QMatrix4x4 m);
    static std::vector<QQuaternion> getRotationToVectorsInQuat(
        const std::vector<std::pair<QVector3D, QVector3D>>& vectors);
    static std::vector<std::pair<QMatrix4x4, QQuaternion>> getRotationsToVectors(
        const std::vector<std::pair<QVector3D, QVector3D>>& vectors);
    static QVector4D unityToTavrinPositionConvert(QVector4D position);
    static QQuaternion unityToTavrinRotationConvert(QQuaternion q);

    // Easing, colour and scalar helpers
    static float clip(float n, float lower, float upper);
    static float easeInExp(float t);
    static float easeOutExp(float t);
    static float easeInOutExp(float t);
    static QVector4D complementaryColor(QVector4D c);

    // Random helpers
    static QVector4D getRandomColor();
    static QVector3D getRandomUnitVector();
    static QQuaternion getRandomRotation();
    static QVector3D getRandomVector(float scale);
    static QVector3D getRandomVectorOld(float scale);
    static float getRandomFromInterval(float min, float max, int steps);
    static float getRandomFromInterval(const std::vector<float>& values);
    static float getNormalDistributionValue(float min, float max);
};
