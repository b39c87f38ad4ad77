// The octree's answers wherever the elements lie, checked against the brute-force structure on
// random scenes: inside its cube, across its faces, on a shell around it, far away, at huge
// coordinates, with sizes from specks to spheres wider than the scene, with spheres that are not
// finite, and always with parked reference elements among them. Every probe must get the same
// collide answer from both, and the same set of colliding elements as a plain scan, also after
// elements have moved, left and come back.
#include "SphereElement.h"
#include "collisions/CollisionDetection.h"
#include "collisions/OctTreeCollisionDetection.h"
#include "collisions/SphereHashGrid.h"
#include "support/QtPrinters.h"

#include <QHash>
#include <QList>
#include <cctype>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using ElementSet = QSet<SceneRuleElement*>;
using Engine = std::mt19937;
using Centre = std::function<QVector3D(Engine&)>;

const QVector3D cubeMin(-0.3f, -0.3f, -0.3f);
const QVector3D cubeMax(0.3f, 0.3f, 0.3f);
const QVector3D parkingPosition(100, 100, 100);

struct RandomScene
{
    const char* name;
    Centre centre;
    float smallestRadius;
    float largestRadius;
    int count;
};

void PrintTo(const RandomScene& scene, std::ostream* out)
{
    *out << scene.name;
}

QVector3D uniformIn(Engine& engine, float halfEdge, QVector3D middle = QVector3D())
{
    std::uniform_real_distribution<float> coordinate(-halfEdge, halfEdge);
    return middle + QVector3D(coordinate(engine), coordinate(engine), coordinate(engine));
}

QVector3D onShell(Engine& engine, float radius, float thickness)
{
    std::normal_distribution<float> normal;
    std::uniform_real_distribution<float> depth(-thickness, thickness);
    const QVector3D direction = QVector3D(normal(engine), normal(engine), normal(engine)).normalized();
    return direction * (radius + depth(engine));
}

// Clusters far from the cube and from each other, so both hits and misses are common.
QVector3D inFarClusters(Engine& engine, float scale)
{
    static const QVector3D middles[] = {{5, 0, 0}, {-40, 12, 3}, {0, -0.9f, 300}, {-2, -2, -2}};
    std::uniform_int_distribution<int> pick(0, 3);
    return uniformIn(engine, 0.08f * scale, middles[pick(engine)] * scale);
}

// Clusters on a shell of radius 1e6 around the origin, on the side where x is below 50 (beyond it
// the brute-force structure counts elements as parked): cell indices run far past 2^20, and a
// float there steps by 1/16, so the spheres are a few steps wide.
QVector3D onFarShell(Engine& engine)
{
    static const QVector3D middles[] = {{-1.0e6f, 0, 0}, {0, 1.0e6f, 0}, {0, 0, -1.0e6f}, {-5.8e5f, -5.8e5f, 5.7e5f}};
    std::uniform_int_distribution<int> pick(0, 3);
    return uniformIn(engine, 2.0f, middles[pick(engine)]);
}

// Clusters whose coordinates mix the near and the far, and both signs, on every axis.
QVector3D inMixedHugeClusters(Engine& engine)
{
    static const QVector3D middles[] = {{-3.0e7f, 4.0e6f, 10}, {-5.0e5f, -9.0e8f, 2.0e7f}, {-1.0e9f, 1.0e9f, -1.0e9f}};
    std::uniform_int_distribution<int> pick(0, 2);
    return uniformIn(engine, 3000.0f, middles[pick(engine)]);
}

const RandomScene randomScenes[] = {
    {"inside the cube", [](Engine& e) { return uniformIn(e, 0.28f); }, 0.001f, 0.03f, 600},
    {"across the cube's faces", [](Engine& e) { return uniformIn(e, 0.36f); }, 0.001f, 0.05f, 600},
    {"shell around the cube", [](Engine& e) { return onShell(e, 0.95f, 0.01f); }, 0.002f, 0.01f, 1500},
    {"far clusters", [](Engine& e) { return inFarClusters(e, 1.0f); }, 0.001f, 0.02f, 800},
    {"huge coordinates", [](Engine& e) { return inFarClusters(e, 3.0e5f); }, 100.0f, 2000.0f, 800},
    {"specks to giants", [](Engine& e) { return uniformIn(e, 2.0f); }, 1.0e-6f, 1.5f, 500},
    {"clusters at 1e6", onFarShell, 0.05f, 0.5f, 800},
    {"mixed huge coordinates", inMixedHugeClusters, 20.0f, 600.0f, 800},
};

class OctTreeOutsideCollisionTest : public ::testing::TestWithParam<RandomScene>
{
protected:
    std::unique_ptr<SphereElement> makeElement(float radius)
    {
        std::uniform_int_distribution<int> proteinType(0, 2);
        std::bernoulli_distribution isModel(0.1);
        return std::make_unique<SphereElement>(GetParam().centre(engine), radius, proteinType(engine),
                                               isModel(engine) ? 2 : 1, int(elements.size()));
    }

    float randomRadius()
    {
        const RandomScene& scene = GetParam();
        // Even in the logarithm, so specks and giants both occur.
        std::uniform_real_distribution<float> exponent(std::log(scene.smallestRadius), std::log(scene.largestRadius));
        return std::exp(exponent(engine));
    }

    void registerEverywhere(SphereElement* e)
    {
        naive.addElement(e);
        tree.addElement(e);
    }

    // What a plain scan finds: every registered element but e, the parked and the excluded.
    ElementSet scannedCollisions(SceneRuleElement* e, float compensation) const
    {
        ElementSet found;
        for (const auto& other : elements) {
            if (!naive.containsElement(other.get()) || other.get() == e || other->isParked()
                || other->isCollisionExcluded())
                continue;
            if (naive.areColliding(other.get(), e, compensation))
                found.insert(other.get());
        }
        return found;
    }

    // A probe of the scene's kind, half of them next to a registered element.
    std::unique_ptr<SphereElement> makeProbe()
    {
        std::unique_ptr<SphereElement> probe = makeElement(randomRadius());
        std::bernoulli_distribution nextToOne(0.5);
        if (nextToOne(engine)) {
            std::uniform_int_distribution<size_t> pick(0, elements.size() - 1);
            const SphereElement* near = elements[pick(engine)].get();
            probe->centre = uniformIn(engine, 0.8f * (near->radius + probe->radius), near->centre);
        }
        return probe;
    }

    // Compares both structures on probes; returns how many collided.
    int compareOnProbes(int probeCount, float compensation)
    {
        int collisions = 0;
        for (int i = 0; i < probeCount; ++i) {
            const std::unique_ptr<SphereElement> probe = makeProbe();
            SCOPED_TRACE(testing::Message() << "k " << compensation << " probe " << i << " at " << probe->centre.x()
                                            << ", " << probe->centre.y() << ", " << probe->centre.z() << " radius "
                                            << probe->radius);
            const ElementSet scanned = scannedCollisions(probe.get(), compensation);
            // The brute-force structure knows no exclusion; with none set it must agree too.
            if (!anyExcluded) {
                EXPECT_EQ(naive.isInCollision(probe.get(), compensation) != nullptr, !scanned.isEmpty());
            }
            EXPECT_EQ(tree.isInCollision(probe.get(), compensation) != nullptr, !scanned.isEmpty());
            EXPECT_EQ(tree.getElementsInCollision(probe.get(), compensation), scanned);
            collisions += scanned.isEmpty() ? 0 : 1;
            if (testing::Test::HasFailure())
                return collisions;
        }
        return collisions;
    }

    Engine engine{2026};
    bool anyExcluded = false;
    std::vector<std::unique_ptr<SphereElement>> elements;
    CollisionDetection naive{nullptr};
    OctTreeCollisionDetection tree{nullptr, cubeMin, cubeMax, 4};
};

TEST_P(OctTreeOutsideCollisionTest, AgreesWithTheBruteForceTest)
{
    const RandomScene& scene = GetParam();
    for (int i = 0; i < scene.count; ++i) {
        elements.push_back(makeElement(randomRadius()));
        registerEverywhere(elements.back().get());
    }
    // Parked reference elements, one per ingredient, and a parked model prototype: registered,
    // never colliding, even with probes that stand where they are parked. A placed element far out
    // at x = 50.5 is no parked one: it collides like any other.
    for (float radius : {0.003f, 0.01f, 0.5f}) {
        elements.push_back(std::make_unique<SphereElement>(parkingPosition, radius, 0, 1, int(elements.size())));
        elements.back()->setParked(true);
        registerEverywhere(elements.back().get());
    }
    const QVector3D farPlaced(50.5f, 0, 0);
    elements.push_back(std::make_unique<SphereElement>(farPlaced, 0.2f, 0, 2, int(elements.size())));
    registerEverywhere(elements.back().get());

    const int probes = 1500;
    for (float compensation : {0.0f, 1.0f, 2.0f}) {
        const int collisions = compareOnProbes(probes, compensation);
        ASSERT_FALSE(HasFailure());
        if (compensation >= 1.0f) {
            // Both answers occur, so the comparison means something.
            EXPECT_GT(collisions, probes / 20) << "k " << compensation;
            EXPECT_LT(collisions, probes - probes / 20) << "k " << compensation;
        }
    }
    SphereElement atParking(parkingPosition, 0.5f);
    EXPECT_EQ(tree.isInCollision(&atParking, 1.0f), nullptr);
    EXPECT_TRUE(tree.getElementsInCollision(&atParking, 1.0f).isEmpty());
    SphereElement nextToFarPlaced(farPlaced, 0.5f);
    EXPECT_NE(tree.isInCollision(&nextToFarPlaced, 1.0f), nullptr);
    EXPECT_EQ(tree.getElementsInCollision(&nextToFarPlaced, 1.0f).size(), 1);

    // A third of the elements move (and are refiled), a sixth leave, a few are excluded.
    std::uniform_int_distribution<int> share(0, 5);
    for (const auto& e : elements) {
        if (e->isParked())
            continue;
        const int draw = share(engine);
        if (draw < 2) {
            e->centre = scene.centre(engine);
            naive.updateElementPosition(e.get());
            tree.updateElementPosition(e.get());
        } else if (draw == 2) {
            naive.removeElement(e.get());
            tree.removeElement(e.get());
        }
    }
    for (size_t i = 0; i < elements.size(); i += 97)
        elements[i]->setCollisionExcluded(true);
    anyExcluded = true;
    compareOnProbes(probes, 1.0f);
    ASSERT_FALSE(HasFailure());

    // Everything that left comes back; nothing is found twice or lost.
    for (const auto& e : elements)
        registerEverywhere(e.get());
    compareOnProbes(probes / 3, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Scenes, OctTreeOutsideCollisionTest, ::testing::ValuesIn(randomScenes),
                         [](const testing::TestParamInfo<RandomScene>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Spheres whose centre or radius is not finite, or too large for any cell: the plain scan decides
// for them, and so must the tree.
TEST(OctTreeOutsideCollisionEdgeTest, SpheresBeyondEveryCellAgreeWithTheBruteForceTest)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    SphereElement giant(QVector3D(3, 0, 0), 1.0e9f);
    SphereElement endless(QVector3D(-7, 1, 0), infinity);
    SphereElement lost(QVector3D(notANumber, 0, 0), 0.1f);
    SphereElement parkedAtInfinity(QVector3D(infinity, 0, 0), 0.1f);
    SphereElement farAway(QVector3D(0, -infinity, 0), 0.1f);
    SphereElement ordinary(QVector3D(2, 2, 2), 0.1f);
    // So far out that its cell index runs past 2^20 (on the side of negative x: beyond x = 50 every
    // element counts as parked).
    SphereElement remote(QVector3D(-1.0e7f, 0, 0), 0.1f);
    CollisionDetection naive(nullptr);
    OctTreeCollisionDetection tree(nullptr, cubeMin, cubeMax, 4);
    const std::vector<SphereElement*> registered{&giant, &endless, &lost, &parkedAtInfinity, &farAway, &ordinary, &remote};
    for (SphereElement* e : registered) {
        naive.addElement(e);
        tree.addElement(e);
    }
    struct Probe
    {
        const char* name;
        QVector3D centre;
        float radius;
    };
    const Probe probes[] = {
        {"inside the cube", {0, 0, 0}, 0.01f},
        {"next to the ordinary one", {2.05f, 2, 2}, 0.1f},
        {"far out", {-4.0e8f, 0, 0}, 1.0f},
        {"next to the remote one", {-1.0e7f, 0.1f, 0}, 0.1f},
        {"farther out than the remote one", {-2.0e7f, 0, 0}, 0.1f},
        {"radius not finite", {1, 1, 1}, infinity},
        {"centre not a number", {notANumber, 0, 0}, 0.1f},
        {"centre at infinity", {-infinity, 0, 0}, 0.1f},
        {"where the parked one stands", {infinity, 0, 0}, 0.1f},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        SphereElement probe(p.centre, p.radius);
        EXPECT_EQ(tree.isInCollision(&probe, 1.0f) != nullptr, naive.isInCollision(&probe, 1.0f) != nullptr);
        ElementSet scanned;
        for (SphereElement* e : registered) {
            if (!e->isParked() && naive.areColliding(e, &probe, 1.0f))
                scanned.insert(e);
        }
        EXPECT_EQ(tree.getElementsInCollision(&probe, 1.0f), scanned);
    }
    for (SphereElement* e : registered)
        tree.removeElement(e);
    EXPECT_TRUE(tree.getOutsideElements().isEmpty());
    SphereElement probe(QVector3D(3, 0, 0), 0.1f);
    EXPECT_EQ(tree.isInCollision(&probe, 1.0f), nullptr);
}

// Two cells far out whose hashes meet, so they share a bucket of the outside grid under any seed;
// each x index is the start of a cell of edge 1, the cell of a sphere of radius 0.5.
struct CellsWithOneHash
{
    qint64 firstX;
    qint64 secondX;
};

CellsWithOneHash findCellsWithOneHash(qint64 y, qint64 z)
{
    // Past 2^20 cells, and below 2^22, where a float still holds every half unit.
    const qint64 start = -(qint64(1) << 21);
    QHash<uint, qint64> firstWithHash;
    for (qint64 x = start; x > start - (qint64(1) << 21); --x) {
        const uint hash = SphereHashGrid::cellHash(SphereHashGrid::Cell{x, y, z});
        const auto earlier = firstWithHash.constFind(hash);
        if (earlier != firstWithHash.constEnd())
            return {earlier.value(), x};
        firstWithHash.insert(hash, x);
    }
    return {0, 0};
}

TEST(OctTreeOutsideCollisionEdgeTest, CellsWhoseHashesMeetKeepTheirElementsApart)
{
    const qint64 y = qint64(3) << 20;
    const qint64 z = -(qint64(5) << 20);
    const CellsWithOneHash cells = findCellsWithOneHash(y, z);
    ASSERT_NE(cells.firstX, cells.secondX) << "no two cells with one hash in 2^21 tries";
    const auto middleOf = [&](qint64 x) { return QVector3D(float(x) + 0.5f, float(y) + 0.5f, float(z) + 0.5f); };

    std::vector<std::unique_ptr<SphereElement>> elements;
    const auto add = [&](QVector3D centre) {
        elements.push_back(std::make_unique<SphereElement>(centre, 0.5f, 0, 1, int(elements.size())));
        return elements.back().get();
    };
    SphereElement* inFirst = add(middleOf(cells.firstX));
    SphereElement* inSecond = add(middleOf(cells.secondX));
    // More elements of the same size than a query's cells, so queries look the cells up instead of
    // walking every element of the size.
    for (int i = 0; i < 64; ++i)
        add(QVector3D(-20.0f - 3.0f * float(i), 7.0f, 7.0f));
    OctTreeCollisionDetection tree(nullptr, cubeMin, cubeMax, 4);
    for (const auto& e : elements)
        tree.addElement(e.get());

    SphereElement besideFirst(middleOf(cells.firstX) + QVector3D(0, 0.3f, 0), 0.5f, 0, 1, 100);
    SphereElement besideSecond(middleOf(cells.secondX) + QVector3D(0, 0, -0.3f), 0.5f, 0, 1, 101);
    EXPECT_EQ(tree.getElementsInCollision(&besideFirst, 1.0f), ElementSet{inFirst});
    EXPECT_EQ(tree.getElementsInCollision(&besideSecond, 1.0f), ElementSet{inSecond});
    EXPECT_EQ(tree.isInCollision(&besideSecond, 1.0f), inSecond);

    // Withdrawing one leaves the other where it was.
    tree.removeElement(inFirst);
    EXPECT_TRUE(tree.getElementsInCollision(&besideFirst, 1.0f).isEmpty());
    EXPECT_EQ(tree.getElementsInCollision(&besideSecond, 1.0f), ElementSet{inSecond});
    tree.addElement(inFirst);
    tree.removeElement(inSecond);
    EXPECT_EQ(tree.getElementsInCollision(&besideFirst, 1.0f), ElementSet{inFirst});
    EXPECT_EQ(tree.isInCollision(&besideSecond, 1.0f), nullptr);
}

} // namespace
