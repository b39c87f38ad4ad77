/*
 * Reads biological-assembly operators from the REMARK 350 BIOMT lines of a structure file,
 * replicates atoms or spheres by them, centres point sets on their bounding box and builds
 * level-of-detail proxy sets by clustering. Operators from readBiomtData feed both buildBiomt
 * overloads and computeLodProxiesBiomt, which clusters the unreplicated spheres first and then
 * replicates every level. centerAtoms gives a box centre and offsetAtoms subtracts it.
 * computeProteinRadius measures from the origin, so it gives the structure's radius only after the
 * points are offset to their centre.
 */
#include "plugins/loaders/AtomUtils.h"

// Sections:
//   - assembly operators and replication
//   - centring, offsets and radius
//   - level-of-detail proxies

#include "core/InputFile.h"
#include "plugins/loaders/KMeansClustering.h"
#include "plugins/loaders/parsers/AtomFileReader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cfloat>

namespace {

// The record name, the BIOMT tag with its row digit and the operator's serial number.
const int biomtPrefixLength = 24;
// Lower bound on the number of proxies asked for in any clustered level, however small the
// fraction.
const int minimumProxyCount = 5;

// Unparseable text reads as 0 rather than failing the whole operator.
float readNumber(const QString& text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok ? value : 0.0f;
}

// A line with fewer than four numbers fills only the entries it has.
void fillOperatorRow(QMatrix4x4& matrix, int row, const QString& line)
{
    // In the BIOMT format columns 0 to 2 hold this row of the rotation and column 3 its
    // translation; row 3 keeps whatever the matrix already had there.
    const QStringList pieces = line.mid(biomtPrefixLength).split(' ', Qt::SkipEmptyParts);
    const int count = std::min(4, int(pieces.size()));
    for (int column = 0; column < count; ++column)
        matrix(row, column) = readNumber(pieces.at(column));
}

// True only for a whole ".." path component after backslashes become slashes, so "data/../x" is
// refused but a name such as "..x" is not.
bool hasParentStep(const QString& path)
{
    return QDir::fromNativeSeparators(path).split('/').contains(QLatin1String(".."));
}

// BIOMT rows leave the last matrix row as identity, so w stays 1 and no divide happens; a w of 0
// is returned undivided.
QVector3D transformPoint(const QMatrix4x4& matrix, const QVector3D& point)
{
    const QVector4D result = matrix * QVector4D(point, 1.0f);
    if (result.w() != 1.0f && result.w() != 0.0f)
        return result.toVector3D() / result.w();
    return result.toVector3D();
}

struct Bounds
{
    // The box starts inverted so the first widened point sets both corners.
    QVector3D min{FLT_MAX, FLT_MAX, FLT_MAX};
    QVector3D max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    void widen(const QVector3D& point)
    {
        for (int axis = 0; axis < 3; ++axis) {
            min[axis] = std::min(min[axis], point[axis]);
            max[axis] = std::max(max[axis], point[axis]);
        }
    }
    // The midpoint of the box, not the mean of the points.
    QVector3D centre() const { return min + 0.5f * (max - min); }
    QVector3D extent() const { return max - min; }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Assembly operators and replication
// ---------------------------------------------------------------------------------------------

std::vector<QMatrix4x4> AtomUtils::readBiomtData(QString path)
{
    std::vector<QMatrix4x4> operators;
    // Paths are taken relative to the working directory; one that steps up with ".." is rejected
    // before any file access.
    if (hasParentStep(path)) {
        qWarning().noquote() << "Refusing assembly file " + path + ": it must not leave the working directory";
        return operators;
    }
    const QFileInfo info(QDir::currentPath() + "/" + path);
    if (!info.exists()) {
        qDebug().noquote() << "File: " + info.absoluteFilePath() + " does not exist";
        return operators;
    }
    QFile file(info.absoluteFilePath());
    QString problem;
    if (!InputFile::open(file, problem, QIODevice::Text)) {
        qWarning().noquote() << "Cannot read assembly file: " + problem + ": " + info.absoluteFilePath();
        return operators;
    }
    // Rows carry over between lines: BIOMT1 resets to identity, BIOMT2 and BIOMT3 fill further
    // rows and only BIOMT3 emits a copy, so a group without a BIOMT1 line keeps rows of the
    // operator before it.
    QMatrix4x4 current;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).remove('\n').remove('\r');
        // Every record other than REMARK 350 is ignored.
        if (!line.startsWith(QLatin1String("REMARK 350")))
            continue;
        if (line.contains(QLatin1String("BIOMT1"))) {
            current.setToIdentity();
            fillOperatorRow(current, 0, line);
        }
        if (line.contains(QLatin1String("BIOMT2")))
            fillOperatorRow(current, 1, line);
        if (line.contains(QLatin1String("BIOMT3"))) {
            fillOperatorRow(current, 2, line);
            operators.push_back(current);
        }
    }
    return operators;
}

std::vector<Atom*> AtomUtils::buildBiomt(std::vector<Atom*> atoms, std::vector<QMatrix4x4> operators)
{
    // Operator-major order: all atoms under the first operator, then all under the second; 100
    // atoms and 3 operators give 300 atoms, and no operators give an empty result.
    std::vector<Atom*> result;
    result.reserve(atoms.size() * operators.size());
    for (const QMatrix4x4& matrix : operators) {
        for (const Atom* atom : atoms) {
            // Each copy is newly allocated here and belongs to the caller; the input atoms are
            // left untouched.
            auto* copy = new Atom(*atom);
            copy->position = transformPoint(matrix, atom->position);
            result.push_back(copy);
        }
    }
    return result;
}

std::vector<QVector4D> AtomUtils::buildBiomt(std::vector<QVector4D> spheres, std::vector<QMatrix4x4> operators)
{
    std::vector<QVector4D> result;
    result.reserve(spheres.size() * operators.size());
    for (const QMatrix4x4& matrix : operators)
        for (const QVector4D& sphere : spheres)
            result.emplace_back(transformPoint(matrix, sphere.toVector3D()), 0.0f);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Centring, offsets and radius
// ---------------------------------------------------------------------------------------------

// An empty set has no box: its centre and extent are zero.
QVector3D AtomUtils::centerAtoms(std::vector<Atom*> atoms)
{
    if (atoms.empty())
        return QVector3D();
    Bounds bounds;
    for (const Atom* atom : atoms)
        bounds.widen(atom->position);
    // Example: x values 0, 2 and 10 give a centre of 5, where the mean would be 4.
    return bounds.centre();
}

QVector3D AtomUtils::centerAtoms(std::vector<QVector3D> points)
{
    if (points.empty())
        return QVector3D();
    Bounds bounds;
    for (const QVector3D& point : points)
        bounds.widen(point);
    return bounds.centre();
}

QVector3D AtomUtils::centerAtoms(std::vector<QVector4D> spheres, QVector3D& extent)
{
    // Reset first so an empty input reports zero size rather than the caller's old value.
    extent = QVector3D();
    if (spheres.empty())
        return QVector3D();
    Bounds bounds;
    for (const QVector4D& sphere : spheres)
        bounds.widen(sphere.toVector3D());
    // Only sphere centres widen the box; the w radii play no part.
    extent = bounds.extent();
    return bounds.centre();
}

void AtomUtils::offsetAtoms(std::vector<QVector3D>& points, QVector3D offset)
{
    for (QVector3D& point : points)
        point -= offset;
}

void AtomUtils::offsetAtoms(std::vector<QVector4D>& spheres, QVector3D offset)
{
    // The w radius is kept while the centre moves.
    for (QVector4D& sphere : spheres)
        sphere = QVector4D(sphere.toVector3D() - offset, sphere.w());
}

void AtomUtils::offsetAtoms(std::vector<Atom*> atoms, QVector3D offset)
{
    // The vector is a copy, but its pointers are shared, so the caller's atoms move.
    for (Atom* atom : atoms)
        atom->position -= offset;
}

float AtomUtils::computeProteinRadius(std::vector<Atom*> atoms)
{
    // Distance from the origin, not from the centre: 0 for an empty set, and the structure's
    // radius only once it is offset by its centre.
    float radius = 0.0f;
    for (const Atom* atom : atoms)
        radius = std::max(radius, atom->position.length());
    return radius;
}

float AtomUtils::computeProteinRadius(std::vector<QVector3D> points)
{
    float radius = 0.0f;
    for (const QVector3D& point : points)
        radius = std::max(radius, point.length());
    return radius;
}

// ---------------------------------------------------------------------------------------------
// Level-of-detail proxies
// ---------------------------------------------------------------------------------------------

std::vector<std::vector<QVector4D>> AtomUtils::computeLodProxies(std::vector<QVector4D> spheres,
                                                                 std::vector<float> fractions,
                                                                 KMeansClustering* kmeans)
{
    std::vector<std::vector<QVector4D>> levels;
    levels.reserve(fractions.size());
    // One level per fraction, in the fractions' order.
    for (const float fraction : fractions) {
        // A fraction of 1 or more keeps every sphere exactly as given, radii included.
        if (fraction >= 1.0f) {
            levels.push_back(spheres);
            continue;
        }
        // Example: 1000 spheres at 0.25 ask for 250 proxies; at 0.001 the product of 1 is raised
        // to 5. The float is truncated when passed to the clustering.
        const float proxyCount = std::max(float(spheres.size()) * fraction, float(minimumProxyCount));
        std::vector<QVector4D> level;
        // With no spheres or no clustering object the level stays empty.
        if (!spheres.empty() && kmeans)
            level = kmeans->cluster(spheres, int(proxyCount));
        setSphereRadii(level, 0.0f);
        levels.push_back(level);
    }
    return levels;
}

std::vector<std::vector<QVector4D>> AtomUtils::computeLodProxiesBiomt(std::vector<QVector4D> spheres,
                                                                      std::vector<float> fractions,
                                                                      std::vector<QMatrix4x4> operators,
                                                                      KMeansClustering* kmeans)
{
    // Clustering runs once on the unreplicated spheres and each level is then replicated, so 250
    // proxies under 60 operators become 15000 spheres, each with w set to 0 by buildBiomt.
    std::vector<std::vector<QVector4D>> levels = computeLodProxies(spheres, fractions, kmeans);
    for (std::vector<QVector4D>& level : levels)
        level = buildBiomt(level, operators);
    return levels;
}
