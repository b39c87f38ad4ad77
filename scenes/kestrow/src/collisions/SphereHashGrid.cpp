#include "collisions/SphereHashGrid.h"

#include <algorithm>

namespace {

// Cell edges run from 2^-24 (far below an atom at any molecular scaling) to 2^24; spheres outside
// that span go to the smallest class or count as unbounded.
constexpr int smallestSizeExponent = -24;
constexpr int largestSizeExponent = 24;
// Cell indices stop at 2^62, so that a range's last index plus one still fits. Only coordinates
// beyond 2^38 units (with the smallest cells) reach that far, where neighbouring floats lie more
// than 2^38 cells apart; clamping merges those cells into the border cells, which only makes them
// fuller: a query range is clamped the same way, so it still covers every centre within it.
constexpr qint64 cellIndexLimit = qint64(1) << 62;

} // namespace

// ---------------------------------------------------------------------------------------------
// Filing and withdrawal
// ---------------------------------------------------------------------------------------------

void SphereHashGrid::insert(SceneRuleElement* e, QVector4D sphere)
{
    remove(e);
    const QVector3D centre = sphere.toVector3D();
    const bool finiteCentre = std::isfinite(centre.x()) && std::isfinite(centre.y()) && std::isfinite(centre.z());
    int exponent = 0;
    if (!finiteCentre || !sizeExponentOf(sphere.w(), exponent)) {
        unbounded.push_back(e);
        filing.insert(e, Slot{largestSizeExponent + 1, Cell{0, 0, 0}});
        return;
    }
    SizeClass& sizeClass = sizeClasses[exponent];
    sizeClass.cellEdge = std::ldexp(1.0, exponent);
    sizeClass.largestRadius = std::max(sizeClass.largestRadius, sphere.w());
    ++sizeClass.count;
    const Cell cell = cellOf(centre, sizeClass.cellEdge);
    sizeClass.cells[cell].push_back(e);
    filing.insert(e, Slot{exponent, cell});
}

void SphereHashGrid::remove(SceneRuleElement* e)
{
    const auto entry = filing.constFind(e);
    if (entry == filing.constEnd())
        return;
    const Slot filed = entry.value();
    filing.erase(entry);
    if (filed.sizeExponent > largestSizeExponent) {
        unbounded.erase(std::find(unbounded.begin(), unbounded.end(), e));
        return;
    }
    SizeClass& sizeClass = sizeClasses[filed.sizeExponent];
    const auto cell = sizeClass.cells.find(filed.cell);
    std::vector<SceneRuleElement*>& members = cell.value();
    *std::find(members.begin(), members.end(), e) = members.back();
    members.pop_back();
    if (members.empty())
        sizeClass.cells.erase(cell);
    // The largest radius stays: it only widens later queries of the class.
    --sizeClass.count;
}

void SphereHashGrid::clear()
{
    sizeClasses.clear();
    filing.clear();
    unbounded.clear();
}

QSet<SceneRuleElement*> SphereHashGrid::elements() const
{
    QSet<SceneRuleElement*> result;
    for (auto entry = filing.constBegin(); entry != filing.constEnd(); ++entry)
        result.insert(entry.key());
    return result;
}

// The smallest power-of-two edge that holds the sphere's diameter; false when the radius is not
// finite or too large for any class.
bool SphereHashGrid::sizeExponentOf(float radius, int& exponent)
{
    if (!std::isfinite(radius))
        return false;
    if (radius <= 0.0f) {
        exponent = smallestSizeExponent;
        return true;
    }
    int binaryExponent = 0;
    const double mantissa = std::frexp(2.0 * double(radius), &binaryExponent);
    // diameter = mantissa * 2^binaryExponent with mantissa in [0.5, 1).
    exponent = mantissa == 0.5 ? binaryExponent - 1 : binaryExponent;
    if (exponent > largestSizeExponent)
        return false;
    exponent = std::max(exponent, smallestSizeExponent);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------------------------

qint64 SphereHashGrid::cellIndex(double coordinate, double cellEdge)
{
    const double index = std::floor(coordinate / cellEdge);
    return qint64(std::clamp(index, -double(cellIndexLimit), double(cellIndexLimit - 1)));
}

SphereHashGrid::Cell SphereHashGrid::cellOf(QVector3D centre, double cellEdge)
{
    return Cell{cellIndex(centre.x(), cellEdge), cellIndex(centre.y(), cellEdge), cellIndex(centre.z(), cellEdge)};
}

// Every bit of every index reaches every bit of the hash (the finaliser of SplitMix64 after each
// axis), so cells along a line, a plane or a far cluster spread over QHash's buckets.
uint SphereHashGrid::cellHash(const Cell& cell)
{
    const auto mix = [](quint64 bits) {
        bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ULL;
        bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebULL;
        return bits ^ (bits >> 31);
    };
    quint64 hash = mix(quint64(cell.x));
    hash = mix(hash ^ quint64(cell.y));
    hash = mix(hash ^ quint64(cell.z));
    return uint(hash ^ (hash >> 32));
}

SphereHashGrid::CellRange SphereHashGrid::cellRange(QVector3D centre, double halfEdge, double cellEdge)
{
    CellRange range{};
    for (int axis = 0; axis < 3; ++axis) {
        range.low[axis] = cellIndex(double(centre[axis]) - halfEdge, cellEdge);
        range.high[axis] = cellIndex(double(centre[axis]) + halfEdge, cellEdge);
    }
    return range;
}

double SphereHashGrid::CellRange::cellCount() const
{
    double count = 1.0;
    for (int axis = 0; axis < 3; ++axis)
        count *= double(high[axis]) - double(low[axis]) + 1.0;
    return count;
}
