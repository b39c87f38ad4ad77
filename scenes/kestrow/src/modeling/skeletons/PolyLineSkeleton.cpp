// PolyLineSkeleton
//   - construction
//   - backbone point file
//   - geometry
//   - vertices, frame and parameters
//   - drawing

#include "modeling/skeletons/PolyLineSkeleton.h"

#include "core/MathHelper.h"
#include "modeling/LayerGeometry.h"
#include "modeling/skeletons/LineSkeleton.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Construction

PolyLineSkeleton::PolyLineSkeleton()
    : LineBasedSkeleton(QStringLiteral("PolyLineSkeleton"))
    , radius(0.005f)
{
    // With no points yet, update() reads the backbone file and builds the chain from it.
    update();
}

PolyLineSkeleton::PolyLineSkeleton(QList<QVector3D> points)
    : LineBasedSkeleton(QStringLiteral("PolyLineSkeleton"))
    , radius(0.005f)
{
    // setPoints runs update(), which falls back to the backbone file when the list is empty.
    setPoints(points);
}

void PolyLineSkeleton::setPoints(QList<QVector3D> newPoints)
{
    // The old segments go first, so update() finds an empty list and creates one segment per pair
    // of points.
    deleteSegments();
    points = newPoints;
    update();
}

// ---------------------------------------------------------------------------------------------
// Backbone point file

QString PolyLineSkeleton::backboneFileName()
{
    // A relative path, so QFile resolves it against the process's working directory.
    return QStringLiteral("data/models/rna_backbone.txt");
}

bool PolyLineSkeleton::loadBackboneFile()
{
    QFile file(backboneFileName());
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!opened) {
        // A missing file is only logged. The points stay empty and update() builds no segments.
        qDebug() << "Poly-line point file" << backboneFileName() << "opened:" << opened;
        return false;
    }
    points = readPoints(file, backboneFileName());
    file.close();

    std::vector<QVector3D> pointVector(points.begin(), points.end());
    // The bounding sphere sets both position (its centre) and radius, overwriting the radius
    // parameter.
    MathHelper::computeBoundingSphere(pointVector, &position, &radius);
    // Points are stored relative to the centre, so the first point renders at position +
    // points.first().
    for (QVector3D& point : points)
        point -= position;
    return true;
}

QList<QVector3D> PolyLineSkeleton::readPoints(QIODevice& device, const QString& fileName)
{
    QList<QVector3D> read;
    QTextStream stream(&device);
    int lineNumber = 0;
    while (!stream.atEnd()) {
        QString line = stream.readLine();
        ++lineNumber;
        // Fields may be set apart by runs of blanks: each pair of blanks folds into one first.
        line.replace(QStringLiteral("  "), QStringLiteral(" "));
        // A line needs at least three fields, and any field beyond the third is ignored.
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() < 3) {
            // Blank lines are skipped silently. Other short lines get a warning with the file name
            // and line number.
            if (!line.trimmed().isEmpty())
                qWarning().noquote() << QStringLiteral("%1:%2: expected x, y and z, line skipped: \"%3\"")
                                            .arg(fileName)
                                            .arg(lineNumber)
                                            .arg(line);
            continue;
        }
        // A field that is not a number reads as 0.
        read.append(QVector3D(fields[0].toFloat(), fields[1].toFloat(), fields[2].toFloat()));
    }
    return read;
}

// ---------------------------------------------------------------------------------------------
// Geometry

void PolyLineSkeleton::update()
{
    // Segments are built only when none exist. Later updates only re-place them on the current
    // points.
    if (segments.isEmpty()) {
        // The file is read only when no points were given. If it also fails, the skeleton stays
        // without segments and totalLength is left as it was.
        if (points.isEmpty() && !loadBackboneFile())
            return;
        createSegments();
    }
    placeSegments();
    totalLength = computeTotalLength();
}

void PolyLineSkeleton::createSegments()
{
    // n points give n - 1 segments, and fewer than two points give none.
    for (int j = 0; j + 1 < points.size(); ++j) {
        // Segments hold indices into points rather than coordinates, so placeSegments reads the
        // current points on each update.
        auto* segment = new LineSkeleton();
        segment->setStartIndex(j);
        segment->setEndIndex(j + 1);
        segments.append(segment);
    }
}

void PolyLineSkeleton::placeSegments()
{
    // Each segment's frame is carried over from the previous one, so the frames twist as little as
    // the chain allows; the first segment is its own reference. A repeated point makes a segment
    // without direction, which cannot hand on a frame: the one before it stays the reference.
    const LineSkeleton* reference = nullptr;
    for (LineSkeleton* segment : segments) {
        // QList::value yields a zero vector for an index out of range, so a shortened point list
        // is never read past its end.
        const QVector3D from = points.value(segment->getStartIndex());
        const QVector3D to = points.value(segment->getEndIndex());
        // The length goes into the segment's first parameter, and both caps get sharpness 0.
        segment->setParams(QVector4D((from - to).length(), 0.0f, 0.0f, 0.0f));
        // The midpoint becomes the segment's position, with the ends half the length either side
        // along its axis.
        segment->setPosition(from + (to - from) * 0.5f);
        const LineSkeleton* frameSource = reference ? reference : segment;
        // Example: if the reference axis is +X and to - from points along +Y, a 90° turn about +Z
        // is applied on top of the reference's rotation, keeping its roll.
        segment->setRotation(QQuaternion::rotationTo(frameSource->getAxis(), to - from) * frameSource->getRotation());
        if (!(to - from).isNull())
            reference = segment;
    }
}

// ---------------------------------------------------------------------------------------------
// Vertices, frame and parameters

QVector3D PolyLineSkeleton::getVertex(int) const
{
    // The chain exposes no vertex of its own. Every index gives the origin, normalizeIndex maps
    // each index to 0, and occupyVertex always succeeds.
    return QVector3D(0.0f, 0.0f, 0.0f);
}

int PolyLineSkeleton::normalizeIndex(int) const
{
    return 0;
}

bool PolyLineSkeleton::occupyVertex(int)
{
    return true;
}

QVector3D PolyLineSkeleton::getNormal() const
{
    // Ignores the chain's rotation and is always +Y.
    return getLocalNormal();
}

QVector3D PolyLineSkeleton::getLocalNormal() const
{
    return QVector3D(0.0f, 1.0f, 0.0f);
}

QVector4D PolyLineSkeleton::getParams() const
{
    return QVector4D(radius, 0.0f, 0.0f, 0.0f);
}

void PolyLineSkeleton::setParams(QVector4D value)
{
    // Only x is kept; the other three components are dropped.
    radius = value.x();
}

void PolyLineSkeleton::copyShapeFrom(const Skeleton& source)
{
    // Only a poly-line source hands over its points, which rebuilds the segments before the base
    // class copies the rest.
    if (const auto* chain = dynamic_cast<const PolyLineSkeleton*>(&source))
        setPoints(chain->getPoints());
    LineBasedSkeleton::copyShapeFrom(source);
}

QStringList PolyLineSkeleton::getParamsNames() const
{
    const QString unused = QStringLiteral("[not-used]");
    return {QStringLiteral("Radius"), unused, unused, unused};
}

// ---------------------------------------------------------------------------------------------
// Drawing

void PolyLineSkeleton::renderLines(QVector<float>& lines, bool showNormals)
{
    if (selected && !points.isEmpty()) {
        // A selected chain marks its first point green and its last point red, both placed at the
        // chain's position.
        addSphere(lines, QVector4D(position + points.first(), 0.003f), QVector4D(0.0f, 1.0f, 0.0f, 1.0f));
        addSphere(lines, QVector4D(position + points.last(), 0.003f), QVector4D(1.0f, 0.0f, 0.0f, 1.0f));
    }
    // Each segment draws itself with the same normal flag.
    for (LineSkeleton* segment : segments)
        segment->renderLines(lines, showNormals);
}
