// Fibre loader:
//   - load: the frame of one load
//   - reading: sections, point assembler, fibre lines
//   - shaping: sort, densify, smooth
#include "plugins/loaders/FiberLoader.h"

#include "core/TextLineReader.h"
#include "core/Util.h"
#include "data/FiberData.h"
#include "plugins/loaders/TextFields.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <cmath>

namespace {

// Lines before the first POINTS or LINES header are ignored, because the section starts as None
// and readFile reads no values in it.
enum class Section { None, Points, Lines };

// Each gap between neighbours of one fibre is cut into this many equal steps.
constexpr int densifySteps = 5;
// Gaussian window: 32 taps, offsets -16 .. +15.
constexpr int smoothingHalfWidth = 3 * densifySteps + 1;

// The first piece must match the name in any letter case, and at least one more piece must follow,
// as in "POINTS 1200 float". A bare "POINTS" line does not switch sections.
bool isHeader(const QStringList& pieces, const char* name)
{
    return pieces.size() >= 2 && pieces.front().trimmed().toUpper() == QLatin1String(name);
}

// Used only to decide whether to warn. readPointValues reads the piece through toFloat whether or
// not this returns true.
bool isNumber(const QString& piece)
{
    bool ok = false;
    piece.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

// Carries the parser state across lines. pendingValues hold a point whose values are split over
// several lines. fiberCount numbers the fibres in the order of their LINES entries. The counters
// feed the warnings that load logs at the end.
struct FiberLoader::ReadState
{
    FiberData* data = nullptr;
    QVector3D color;
    double radius = 0.0;
    Section section = Section::None;
    float pendingValues[3] = {0, 0, 0};
    int pendingCount = 0;
    int pointCount = 0;
    int fiberCount = 0;
    int unknownPointNumbers = 0;
};

FiberLoader::FiberLoader(Tavrin* core)
    : MLoaderPlugin(core)
{
}

// Reads the file first, then sorts, densifies and smooths the spheres in that order. The bounding
// box is taken from the shaped spheres. The data set is only allocated after the file has opened.
FiberData* FiberLoader::load(QString path, QVector3D color, double radius)
{
    qDebug() << ":: Loading Fibers:" << path;
    logMaximumTextureSize();

    TextLineReader reader(path);
    if (!reader.open()) {
        qWarning() << "Fibre file" << path << "cannot be opened:" << reader.errorString();
        return nullptr;
    }
    auto* data = new FiberData();
    ReadState state;
    state.data = data;
    state.color = color;
    state.radius = radius;
    readFile(reader, state);
    // With no fibre line, fiberCount stays 0 and lastFiberId becomes -1.
    data->lastFiberId = state.fiberCount - 1;
    qDebug() << "loaded" << state.pointCount << "metaballs.";
    if (state.pendingCount > 0)
        qWarning().noquote() << QStringLiteral("%1: the last point has only %2 of its 3 values; dropped")
                                    .arg(path)
                                    .arg(state.pendingCount);
    if (state.unknownPointNumbers > 0)
        qWarning().noquote() << QStringLiteral("%1: %2 point numbers of the LINES section name no point; skipped")
                                    .arg(path)
                                    .arg(state.unknownPointNumbers);

    // Points that no fibre line names stay single spheres: they are neither bridged nor smoothed.
    const int loosePoints = int(std::count_if(data->spheres.cbegin(), data->spheres.cend(),
                                              [](const Sphere& s) { return s.fiberId == Sphere::noFiber; }));
    if (loosePoints > 0)
        qWarning().noquote() << QStringLiteral("%1: %2 points belong to no fibre").arg(path).arg(loosePoints);

    // The order matters: densified and smoothed treat only neighbouring spheres with equal fiberId
    // as one fibre. So the spheres must first be grouped by fibre and ordered by indexInFiber.
    data->spheres = smoothed(densified(sortedByFiber(data->spheres)));
    QVector3D center;
    QVector3D size;
    getBoundingBox(data->spheres, center, size);
    data->setBoundingBox(center, size);
    return data;
}

void FiberLoader::getBoundingBox(QList<Sphere> spheres, QVector3D& center, QVector3D& size)
{
    FiberData::sampledBoundingBox(spheres, center, size);
}

// The size is only logged. Without a current context the load still goes on.
void FiberLoader::logMaximumTextureSize()
{
    if (!QOpenGLContext::currentContext() || !gl()) {
        qWarning() << "Fibre loader: no current OpenGL context to ask for the maximum texture size";
        return;
    }
    GLint maximumSize = 0;
    gl()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximumSize);
    qDebug() << "maximum texture size" << maximumSize;
}

// Example trace: raw (1024, 1024, 58) becomes (512, 512, 58), then (1, 1, 1), then (2, 2, 2), then
// (1, 1, 1), and finally (1, 1, 0.50540864). Raw (512, 512, 0) ends at (-1, -1, -0.50540864).
QVector3D FiberLoader::normalizePoint(QVector3D raw)
{
    QVector3D p = raw - QVector3D(512, 512, 0);
    p = p / QVector3D(512, 512, 58);
    p = p * 2.0f;
    p = p - QVector3D(1, 1, 1);
    return p * QVector3D(1, 1, 0.50540864f);
}

// A header switches the section for all lines after it. In the LINES section every non-empty line
// becomes a fibre. An empty line in the POINTS section adds no value.
void FiberLoader::readFile(TextLineReader& reader, ReadState& state)
{
    while (!reader.atEnd()) {
        const QStringList pieces = TextFields::splitAtWhitespace(reader.readLine());
        if (isHeader(pieces, "POINTS"))
            state.section = Section::Points;
        else if (isHeader(pieces, "LINES"))
            state.section = Section::Lines;
        else if (state.section == Section::Points)
            readPointValues(pieces, reader, state);
        else if (state.section == Section::Lines && !pieces.isEmpty())
            readFiberLine(pieces, state);
    }
}

// A point may span lines: values are taken three at a time, whatever the line breaks.
void FiberLoader::readPointValues(const QStringList& pieces, TextLineReader& reader, ReadState& state)
{
    for (const QString& piece : pieces) {
        if (!isNumber(piece))
            qWarning().noquote() << reader.describe(QStringLiteral("\"%1\" is not a number, read as 0").arg(piece));
        // A piece that is not a number still fills a slot, as 0, so the values after it keep their
        // places in the triple.
        state.pendingValues[state.pendingCount++] = TextFields::toFloat(piece);
        if (state.pendingCount < 3)
            continue;
        const QVector3D raw(state.pendingValues[0], state.pendingValues[1], state.pendingValues[2]);
        state.data->spheres.append(Sphere(normalizePoint(raw), state.radius, state.color));
        state.pendingCount = 0;
        ++state.pointCount;
    }
}

// Each LINES line is one fibre, even when none of its point numbers is valid. The first piece is
// never read as a point number.
void FiberLoader::readFiberLine(const QStringList& pieces, ReadState& state)
{
    const int fiberId = state.fiberCount++;
    // k is the position within the fibre: "3 10 11 12" gives points 10, 11 and 12 the indexInFiber
    // values 0, 1 and 2. A point named by two lines keeps the later line's fibre.
    for (int k = 0; k + 1 < pieces.size(); ++k) {
        const int pointNumber = TextFields::toInt(pieces[k + 1]);
        if (pointNumber < 0 || pointNumber >= state.data->spheres.size()) {
            ++state.unknownPointNumbers;
            continue;
        }
        Sphere& sphere = state.data->spheres[pointNumber];
        sphere.fiberId = fiberId;
        sphere.indexInFiber = k;
    }
}

// The stable sort keeps file order among spheres with equal keys, such as points that belong to no
// fibre.
QList<Sphere> FiberLoader::sortedByFiber(QList<Sphere> spheres)
{
    std::stable_sort(spheres.begin(), spheres.end(), [](const Sphere& a, const Sphere& b) {
        if (a.fiberId != b.fiberId)
            return a.fiberId < b.fiberId;
        return a.indexInFiber < b.indexInFiber;
    });
    return spheres;
}

// Between neighbours of one fibre, inserts densifySteps - 1 = 4 spheres at t = 0.2, 0.4, 0.6 and
// 0.8. A fibre of n points thus becomes 5(n - 1) + 1 spheres. An inserted sphere copies fiberId
// but not indexInFiber.
QList<Sphere> FiberLoader::densified(const QList<Sphere>& spheres)
{
    QList<Sphere> result;
    for (int i = 0; i < spheres.size(); ++i) {
        const Sphere& left = spheres[i];
        result.append(left);
        if (i + 1 >= spheres.size() || left.fiberId == Sphere::noFiber || spheres[i + 1].fiberId != left.fiberId)
            continue;
        const Sphere& right = spheres[i + 1];
        for (int j = 1; j < densifySteps; ++j) {
            const double t = double(j) / densifySteps;
            Sphere between(Util::mixVector3D(left.position, right.position, t), Util::mix(left.radius, right.radius, t),
                           Util::mixVector3D(left.color, right.color, t));
            between.fiberId = left.fiberId;
            result.append(between);
        }
    }
    return result;
}

// Splits the list into runs of consecutive spheres with one fiberId. Each sphere with no fibre
// forms a run of one, so it is never blended with its neighbours.
QList<Sphere> FiberLoader::smoothed(const QList<Sphere>& spheres)
{
    QList<Sphere> result;
    result.reserve(spheres.size());
    int first = 0;
    while (first < spheres.size()) {
        int count = 1;
        const int fiberId = spheres[first].fiberId;
        if (fiberId != Sphere::noFiber) {
            while (first + count < spheres.size() && spheres[first + count].fiberId == fiberId)
                ++count;
        }
        smoothRun(spheres, first, count, result);
        first += count;
    }
    return result;
}

void FiberLoader::smoothRun(const QList<Sphere>& spheres, int first, int count, QList<Sphere>& result)
{
    if (count == 1) {
        result.append(spheres[first]);
        return;
    }
    // Builds 32 weights for m = -16 to 15. x runs from -1.5 to 1.40625, so the first weight is
    // exp(-2.25), about 0.105, and the centre weight is 1.
    float weights[2 * smoothingHalfWidth];
    float weightSum = 0.0f;
    for (int m = -smoothingHalfWidth; m < smoothingHalfWidth; ++m) {
        const double x = 1.5 * m / smoothingHalfWidth;
        weights[m + smoothingHalfWidth] = float(std::exp(-x * x));
        weightSum += weights[m + smoothingHalfWidth];
    }
    for (int l = 0; l < count; ++l) {
        QVector3D sum;
        for (int m = -smoothingHalfWidth; m < smoothingHalfWidth; ++m) {
            // Clamping repeats the end spheres for taps that fall past the run. The ends are
            // pulled toward themselves, never toward another fibre.
            const int neighbour = std::clamp(l + m, 0, count - 1);
            sum += spheres[first + neighbour].position * weights[m + smoothingHalfWidth];
        }
        Sphere sphere = spheres[first + l];
        // Dividing by weightSum makes the weights sum to 1. Only the position changes; radius,
        // colour and ids are copied.
        sphere.position = sum / weightSum;
        result.append(sphere);
    }
}
