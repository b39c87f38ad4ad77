#pragma once

// Elements filed by the centre of their bounding sphere in sparse grids of cubic cells, one grid
// per size class: a sphere goes to the grid whose cell edge is the smallest power of two at least
// its diameter, into the one cell holding its centre. A query for the elements within reach of a
// sphere looks, in each grid, at the cells its reach (grown by the largest radius filed there)
// overlaps, or walks that grid's elements directly when they are fewer than those cells. So a
// query costs a few cell look-ups wherever the elements lie, and never more than a plain scan.
// Cells are keyed by their whole integer index, hashed: a cell a million units out is as cheap to
// find as one next to the origin, and cells whose hashes meet still keep their elements apart.
// The collision octree files here the elements its fixed box does not hold.
//   - filing and withdrawal
//   - queries

#include <QHash>
#include <QSet>
#include <QVector3D>
#include <QVector4D>
#include <cmath>
#include <map>
#include <vector>

class SceneRuleElement;

class SphereHashGrid
{
public:
    // Files e with sphere; an element filed before leaves its old cell.
    void insert(SceneRuleElement* e, QVector4D sphere);
    void remove(SceneRuleElement* e);
    void clear();
    bool contains(SceneRuleElement* e) const { return filing.contains(e); }
    QSet<SceneRuleElement*> elements() const;

    // Calls visit(element) for every filed element whose filed centre lies, on each axis, within
    // reachScale * (radius + filed radius) of centre (some farther ones may come too), each once,
    // until visit answers true. A centre or radius that is not finite visits every element.
    template <typename Visit>
    void forEachNear(QVector3D centre, float radius, float reachScale, Visit visit) const;

    // A cell by its integer index along each axis.
    struct Cell
    {
        qint64 x;
        qint64 y;
        qint64 z;
        bool operator==(const Cell& other) const { return x == other.x && y == other.y && z == other.z; }
        // QHash's seed comes in after the cell's own hash, so cells whose hashes meet do so under
        // every seed.
        friend uint qHash(const Cell& cell, uint seed) { return cellHash(cell) ^ seed; }
    };
    // The hash the cells are keyed by; public so that a test can pick cells whose hashes meet.
    static uint cellHash(const Cell& cell);

private:
    struct CellRange
    {
        qint64 low[3];
        qint64 high[3];
        double cellCount() const;
    };

    struct SizeClass
    {
        double cellEdge = 1.0;
        float largestRadius = 0.0f;
        int count = 0;
        QHash<Cell, std::vector<SceneRuleElement*>> cells;
    };

    struct Slot
    {
        int sizeExponent;
        Cell cell;
    };

    static bool sizeExponentOf(float radius, int& exponent);
    static qint64 cellIndex(double coordinate, double cellEdge);
    static Cell cellOf(QVector3D centre, double cellEdge);
    static CellRange cellRange(QVector3D centre, double halfEdge, double cellEdge);
    template <typename Visit>
    static bool visitAll(const SizeClass& sizeClass, Visit& visit);
    template <typename Visit>
    bool visitEverything(Visit& visit) const;

    // Size classes by the exponent of their cell edge (a power of two).
    std::map<int, SizeClass> sizeClasses;
    // Where each element is filed, so withdrawing it finds its cell.
    QHash<SceneRuleElement*, Slot> filing;
    // Spheres with a centre or radius that is not finite, or too large for any class: every query
    // offers them, and the pair test decides.
    std::vector<SceneRuleElement*> unbounded;
};

template <typename Visit>
bool SphereHashGrid::visitAll(const SizeClass& sizeClass, Visit& visit)
{
    for (const std::vector<SceneRuleElement*>& cell : sizeClass.cells) {
        for (SceneRuleElement* e : cell) {
            if (visit(e))
                return true;
        }
    }
    return false;
}

template <typename Visit>
bool SphereHashGrid::visitEverything(Visit& visit) const
{
    for (const auto& entry : sizeClasses) {
        if (visitAll(entry.second, visit))
            return true;
    }
    return false;
}

template <typename Visit>
void SphereHashGrid::forEachNear(QVector3D centre, float radius, float reachScale, Visit visit) const
{
    for (SceneRuleElement* e : unbounded) {
        if (visit(e))
            return;
    }
    const bool finiteQuery = std::isfinite(centre.x()) && std::isfinite(centre.y()) && std::isfinite(centre.z())
        && std::isfinite(radius) && std::isfinite(reachScale);
    if (!finiteQuery) {
        visitEverything(visit);
        return;
    }
    for (const auto& entry : sizeClasses) {
        const SizeClass& sizeClass = entry.second;
        if (sizeClass.count == 0)
            continue;
        const double halfEdge = double(reachScale) * (double(radius) + double(sizeClass.largestRadius));
        if (halfEdge < 0.0)
            continue;
        const CellRange range = cellRange(centre, halfEdge, sizeClass.cellEdge);
        if (range.cellCount() > double(sizeClass.count)) {
            if (visitAll(sizeClass, visit))
                return;
            continue;
        }
        for (qint64 x = range.low[0]; x <= range.high[0]; ++x) {
            for (qint64 y = range.low[1]; y <= range.high[1]; ++y) {
                for (qint64 z = range.low[2]; z <= range.high[2]; ++z) {
                    const auto cell = sizeClass.cells.constFind(Cell{x, y, z});
                    if (cell == sizeClass.cells.constEnd())
                        continue;
                    for (SceneRuleElement* e : cell.value()) {
                        if (visit(e))
                            return;
                    }
                }
            }
        }
    }
}
