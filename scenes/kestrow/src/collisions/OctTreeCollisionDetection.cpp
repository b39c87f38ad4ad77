/*
 * Narrows the base class's all-against-all scan with a fixed octree over a box given at
 * construction. The base class still keeps the registry and the name and id indexes. Each add,
 * remove and move here also files the element's bounding sphere into the leaves it overlaps, and
 * remembers that sphere so the element is later withdrawn from exactly those leaves. Elements
 * whose sphere reaches past the box are also kept in outsideElements and found by their centre. A
 * query widens the element's sphere by queryRadius, gathers the overlapping leaves and the nearby
 * outside elements, offers each candidate once, and applies the base spheresCollide test.
 */
#include "collisions/OctTreeCollisionDetection.h"

#include "collisions/OctTreeNode.h"
#include "modeling/LayerGeometry.h"
#include "modeling/SceneRuleElement.h"

#include <QDebug>
#include <QQueue>
#include <algorithm>

namespace {

constexpr float reachFactor = 0.7f;
// Keeps cells on the boundary of the reach among the candidates despite rounding.
constexpr float queryMargin = 1.0e-4f;
// Stamps of the collision queries of every octree; elements remember the last query that saw them.
quint64 lastQueryStamp = 0;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and build
// ---------------------------------------------------------------------------------------------

OctTreeCollisionDetection::OctTreeCollisionDetection(ProteinRenderer* owner, QVector3D minimum, QVector3D maximum,
                                                     int maximumDepth)
    : CollisionDetection(owner)
    , root(new OctTreeNode(nullptr, 0))
    , maximumDepth(maximumDepth)
{
    // Built after the base constructor has set the name to Naive, then renamed.
    build(minimum, maximum);
    name = QStringLiteral("OctTree");
}

OctTreeCollisionDetection::~OctTreeCollisionDetection()
{
    delete root;
}

void OctTreeCollisionDetection::build(QVector3D minimum, QVector3D maximum)
{
    root->setBox(minimum, maximum);
    // Breadth-first subdivision until maximumDepth: depth 2 gives 1 + 8 + 64 = 73 nodes, of which
    // the 64 at depth 2 are leaves. Depth 0 leaves the root as the only leaf.
    QQueue<OctTreeNode*> queue;
    queue.enqueue(root);
    while (!queue.isEmpty()) {
        OctTreeNode* node = queue.dequeue();
        if (node->getDepth() >= maximumDepth)
            continue;
        const QVector3D m = node->getMin();
        const QVector3D M = node->getMax();
        const QVector3D c = m + (M - m) / 2.0f;
        // Children 0–3 take the upper y half and 4–7 the lower. Each group goes round x and z as
        // (high, high), (low, high), (low, low), (high, low).
        const QVector3D corners[8][2] = {
            {QVector3D(c.x(), c.y(), c.z()), QVector3D(M.x(), M.y(), M.z())},
            {QVector3D(m.x(), c.y(), c.z()), QVector3D(c.x(), M.y(), M.z())},
            {QVector3D(m.x(), c.y(), m.z()), QVector3D(c.x(), M.y(), c.z())},
            {QVector3D(c.x(), c.y(), m.z()), QVector3D(M.x(), M.y(), c.z())},
            {QVector3D(c.x(), m.y(), c.z()), QVector3D(M.x(), c.y(), M.z())},
            {QVector3D(m.x(), m.y(), c.z()), QVector3D(c.x(), c.y(), M.z())},
            {QVector3D(m.x(), m.y(), m.z()), QVector3D(c.x(), c.y(), c.z())},
            {QVector3D(c.x(), m.y(), m.z()), QVector3D(M.x(), c.y(), c.z())},
        };
        for (int i = 0; i < 8; ++i) {
            auto* child = new OctTreeNode(node, i, corners[i][0], corners[i][1]);
            node->setChild(child);
            queue.enqueue(child);
        }
    }
    qDebug() << "finished building";
}

// ---------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------

void OctTreeCollisionDetection::addElement(SceneRuleElement* e)
{
    if (!e)
        return;
    CollisionDetection::addElement(e);
    storeInCells(e);
}

void OctTreeCollisionDetection::addElements(QSet<SceneRuleElement*> set)
{
    set.remove(nullptr);
    // Registers the whole set, then addElement registers each element again. The base registration
    // detects repeats, so this second pass only adds the cell filing.
    CollisionDetection::addElements(set);
    for (SceneRuleElement* e : qAsConst(set))
        addElement(e);
}

void OctTreeCollisionDetection::removeElement(SceneRuleElement* e)
{
    if (!e)
        return;
    CollisionDetection::removeElement(e);
    // The base removal comes first; the cells are emptied using the sphere recorded when the
    // element was filed.
    withdrawFromCells(e);
}

void OctTreeCollisionDetection::clear()
{
    // The nodes stay; a tree of depth 0 keeps its elements in the root, so it is emptied too.
    root->clear();
    CollisionDetection::clear();
    outsideElements.clear();
    filedSpheres.clear();
    // largestInsideRadius only grows between clears, so it stays an upper bound on the radii
    // inside the box. A larger value only widens queries.
    largestInsideRadius = 0.0f;
}

void OctTreeCollisionDetection::updateElementPosition(SceneRuleElement* e)
{
    if (!e || !elements.contains(e))
        return;
    withdrawFromCells(e);
    storeInCells(e);
}

void OctTreeCollisionDetection::storeInCells(SceneRuleElement* e)
{
    // Re-adding an element that moved must not leave it in the cells of its old place.
    withdrawFromCells(e);
    const QVector4D sphere = e->getBoundingSphere();
    root->insert(sphere, e);
    // The filed sphere is kept because the element's current sphere may change before it is
    // withdrawn.
    filedSpheres.insert(e, sphere);
    if (liesInsideBox(sphere))
        largestInsideRadius = std::max(largestInsideRadius, sphere.w());
    else
        outsideElements.insert(e, sphere);
}

void OctTreeCollisionDetection::withdrawFromCells(SceneRuleElement* e)
{
    const auto filed = filedSpheres.constFind(e);
    if (filed != filedSpheres.constEnd()) {
        // queryLeaves is a member shared with forEachCandidate, so no element may be withdrawn
        // while a query is walking those leaves.
        queryLeaves.clear();
        // Uses the sphere the element was filed with, not its current one, so after a move it
        // still leaves the cells it was actually in.
        root->collectLeaves(filed.value(), queryLeaves);
        for (OctTreeNode* leaf : queryLeaves)
            leaf->remove(e);
        filedSpheres.erase(filed);
    }
    outsideElements.remove(e);
}

bool OctTreeCollisionDetection::liesInsideBox(QVector4D sphere) const
{
    const QVector3D centre = sphere.toVector3D();
    const QVector3D reach(sphere.w(), sphere.w(), sphere.w());
    const QVector3D low = centre - reach;
    const QVector3D high = centre + reach;
    const QVector3D m = root->getMin();
    const QVector3D M = root->getMax();
    return low.x() >= m.x() && low.y() >= m.y() && low.z() >= m.z() && high.x() <= M.x() && high.y() <= M.y()
        && high.z() <= M.z();
}

// ---------------------------------------------------------------------------------------------
// Collision queries and candidates
// ---------------------------------------------------------------------------------------------

float OctTreeCollisionDetection::reachScale(float compensation)
{
    // Two spheres collide while their distance is below 0.7 * f * (rA + rB), f being k or
    // (k + 0.5) / 2.
    return reachFactor * std::max(compensation, (compensation + 0.5f) * 0.5f);
}

float OctTreeCollisionDetection::queryRadius(float radius, float compensation) const
{
    // A candidate's cells cover its cube of half-edge rB, so the query cube must reach
    // 0.7 * f * (rA + rB) - rB, which grows with rB once 0.7 * f exceeds 1.
    const float factor = reachScale(compensation);
    // For rA 10 and a largest inside radius of 20: at scale 0.7 the reach is 7, so the radius 10
    // wins and grows to about 10.003. At scale 1.4 the reach is 14 + 0.4 · 20 = 22, giving about
    // 22.004.
    const float reach = factor * radius + std::max(0.0f, factor - 1.0f) * largestInsideRadius;
    return std::max(radius, reach) * (1.0f + queryMargin) + queryMargin * largestInsideRadius;
}

template <typename Visit>
void OctTreeCollisionDetection::forEachCandidate(SceneRuleElement* e, float compensation, Visit visit)
{
    const QVector4D sphere = e->getBoundingSphere();
    // The query sphere keeps the element's centre and only grows its radius.
    const QVector4D query(sphere.toVector3D(), queryRadius(sphere.w(), compensation));
    queryLeaves.clear();
    root->collectLeaves(query, queryLeaves);
    // An element stored in several of these leaves is offered once.
    const quint64 stamp = ++lastQueryStamp;
    for (OctTreeNode* leaf : queryLeaves) {
        for (SceneRuleElement* candidate : leaf->getElements()) {
            // visit returns true to end the query at once. The callback must not start another
            // query or withdraw an element, since both clear queryLeaves while this loop walks it.
            if (candidate->markVisited(stamp) && visit(candidate))
                return;
        }
    }
    // Outside the box elements are filed by their centre: the reach is measured centre to centre.
    outsideElements.forEachNear(sphere.toVector3D(), sphere.w(), reachScale(compensation) * (1.0f + queryMargin),
                                [&](SceneRuleElement* outside) {
                                    // Parked outside elements are skipped here. Candidates inside
                                    // the box are filtered only by collidesWith.
                                    return !outside->isParked() && outside->markVisited(stamp) && visit(outside);
                                });
}

bool OctTreeCollisionDetection::collidesWith(SceneRuleElement* candidate, SceneRuleElement* e, QVector4D sphere,
                                             float compensation) const
{
    // The element itself may be registered and turn up among its own candidates, so it is excluded
    // here, along with elements excluded from collisions.
    if (candidate == e || candidate->isCollisionExcluded())
        return false;
    return spheresCollide(sphere, candidate, compensation, isSameKind(candidate, e));
}

SceneRuleElement* OctTreeCollisionDetection::isInCollision(SceneRuleElement* e, float compensation)
{
    const QVector4D sphere = e->getBoundingSphere();
    SceneRuleElement* found = nullptr;
    forEachCandidate(e, compensation, [&](SceneRuleElement* candidate) {
        // Returning true as soon as one collision is found stops the walk at the first hit.
        if (collidesWith(candidate, e, sphere, compensation))
            found = candidate;
        return found != nullptr;
    });
    return found;
}

QSet<SceneRuleElement*> OctTreeCollisionDetection::getElementsInCollision(SceneRuleElement* e, float compensation)
{
    const QVector4D sphere = e->getBoundingSphere();
    QSet<SceneRuleElement*> colliding;
    forEachCandidate(e, compensation, [&](SceneRuleElement* candidate) {
        if (collidesWith(candidate, e, sphere, compensation))
            colliding.insert(candidate);
        // Returning false keeps the walk going, so every colliding candidate is gathered.
        return false;
    });
    return colliding;
}

QSet<SceneRuleElement*> OctTreeCollisionDetection::getElementsToReplace(SceneRuleElement* e, float compensation)
{
    const QSet<SceneRuleElement*> colliding = getElementsInCollision(e, compensation);
    for (SceneRuleElement* other : colliding) {
        // For example, if a protein of type 4 overlaps proteins of types 2 and 3, both are
        // returned. If it also overlaps another type 4 protein of the same element type, the set
        // is empty and nothing is replaced.
        if (other->getType() == e->getType() && other->getProteinTypeId() == e->getProteinTypeId())
            return QSet<SceneRuleElement*>();
    }
    return colliding;
}

// ---------------------------------------------------------------------------------------------
// Leaves, nodes and drawing
// ---------------------------------------------------------------------------------------------

QSet<OctTreeNode*> OctTreeCollisionDetection::getLeaves() const
{
    QSet<OctTreeNode*> leaves;
    // Walks every node, not only leaves, and keeps the ones with no children.
    for (OctTreeNode* node : root->getDescendants()) {
        if (node->isLeaf())
            leaves.insert(node);
    }
    return leaves;
}

void OctTreeCollisionDetection::getLeaves(QVector4D sphere, QSet<OctTreeNode*>& out) const
{
    // Leaves are added to out by collectLeaves; out is not cleared here.
    root->collectLeaves(sphere, out);
}

OctTreeNode* OctTreeCollisionDetection::findNode(SceneRuleElement* e) const
{
    return root->findNode(e->getBoundingSphere());
}

OctTreeNode* OctTreeCollisionDetection::findNode(QVector4D sphere) const
{
    return root->findNode(sphere);
}

void OctTreeCollisionDetection::renderLines(QVector<float>& lines)
{
    // Appends each leaf's box to lines; the content already in lines is kept.
    for (OctTreeNode* leaf : getLeaves())
        addBox(lines, leaf->getMin(), leaf->getMax());
}
