/*
 * Static helpers with no state: readBiomtData yields operator matrices that the buildBiomt
 * overloads and computeLodProxiesBiomt apply, and centerAtoms gives a centre that offsetAtoms
 * subtracts before computeProteinRadius measures from the origin.
 */
#pragma once

// Static helpers over the atoms of one structure:
//   - biological-assembly operators (BIOMT records) and replication by them
//   - centring and offsetting of point sets, structure radius
//   - level-of-detail proxy spheres by k-means clustering

#include "data/Atom.h"

#include <QMatrix4x4>
#include <QString>
#include <QVector3D>
#include <QVector4D>
#include <vector>

// Only a pointer is taken, so a declaration suffices here.
class KMeansClustering;

class AtomUtils
{
public:
    static std::vector<QMatrix4x4> readBiomtData(QString path);
    // Returns newly allocated atoms, one per input atom per operator; the caller owns them.
    static std::vector<Atom*> buildBiomt(std::vector<Atom*> atoms, std::vector<QMatrix4x4> operators);
    static std::vector<QVector4D> buildBiomt(std::vector<QVector4D> spheres, std::vector<QMatrix4x4> operators);

    static QVector3D centerAtoms(std::vector<Atom*> atoms);
    static QVector3D centerAtoms(std::vector<QVector3D> points);
    // Also writes the box size into extent; zero for an empty input.
    static QVector3D centerAtoms(std::vector<QVector4D> spheres, QVector3D& extent);
    static void offsetAtoms(std::vector<QVector3D>& points, QVector3D offset);
    static void offsetAtoms(std::vector<QVector4D>& spheres, QVector3D offset);
    // Takes the vector by value, yet moves the atoms it points to.
    static void offsetAtoms(std::vector<Atom*> atoms, QVector3D offset);
    static float computeProteinRadius(std::vector<Atom*> atoms);
    static float computeProteinRadius(std::vector<QVector3D> points);

    static std::vector<std::vector<QVector4D>> computeLodProxies(std::vector<QVector4D> spheres,
                                                                 std::vector<float> fractions,
                                                                 KMeansClustering* kmeans);
    static std::vector<std::vector<QVector4D>> computeLodProxiesBiomt(std::vector<QVector4D> spheres,
                                                                      std::vector<float> fractions,
                                                                      std::vector<QMatrix4x4> operators,
                                                                      KMeansClustering* kmeans);
};
