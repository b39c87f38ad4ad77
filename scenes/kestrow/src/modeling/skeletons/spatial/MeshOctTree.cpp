/*
 * Builds a fixed-depth octree over a box and answers nearest-face queries from it. The constructor
 * subdivides breadth first at once, so every node down to the maximum depth exists before any face
 * arrives. insert pushes each face down to every leaf whose box overlaps the face's bounding box,
 * and remove and clear walk the whole tree. A query first finds the one leaf holding the point and
 * then scans only that leaf's faces. The root owns the nodes, but faces are only referenced, so
 * they must leave the tree before they are deleted.
 */
#include "modeling/skeletons/spatial/MeshOctTree.h"

#include "core/MathHelper.h"
#include "modeling/LayerGeometry.h"
#include "modeling/skeletons/TriangleSkeleton.h"

#include <QDebug>
#include <QQueue>

MeshOctTree::MeshOctTree(QVector3D minimum, QVector3D maximum, int maximumDepth)
    : root(std::make_unique<MeshOctTreeNode>(nullptr, 0))
    , maximumDepth(maximumDepth)
{
    // Subdivision happens here, so the tree is complete when the constructor returns.
    build(minimum, maximum);
}

void MeshOctTree::build(QVector3D minimum, QVector3D maximum)
{
    root->setBox(minimum, maximum);
    QQueue<MeshOctTreeNode*> queue;
    queue.enqueue(root.get());
    while (!queue.isEmpty()) {
        MeshOctTreeNode* node = queue.dequeue();
        // Nodes at the maximum depth stay leaves; with depth 1 the root gets eight leaf children
        // and the loop ends after dequeuing them, 9 nodes in all.
        if (node->getDepth() >= maximumDepth)
            continue;
        const QVector3D m = node->getMin();
        const QVector3D M = node->getMax();
        const QVector3D c = node->getCenter();
        // The split is at the box centre, and the row order follows the octant numbering in the
        // node header: row 0 runs from the centre to the maximum (+x+y+z), row 6 from the minimum
        // to the centre (-x-y-z).
        const QVector3D boxes[8][2] = {
            {{c.x(), c.y(), c.z()}, {M.x(), M.y(), M.z()}}, {{m.x(), c.y(), c.z()}, {c.x(), M.y(), M.z()}},
            {{m.x(), c.y(), m.z()}, {c.x(), M.y(), c.z()}}, {{c.x(), c.y(), m.z()}, {M.x(), M.y(), c.z()}},
            {{c.x(), m.y(), c.z()}, {M.x(), c.y(), M.z()}}, {{m.x(), m.y(), c.z()}, {c.x(), c.y(), M.z()}},
            {{m.x(), m.y(), m.z()}, {c.x(), c.y(), c.z()}}, {{c.x(), m.y(), m.z()}, {M.x(), c.y(), c.z()}},
        };
        // All eight children are attached before any is queued; setChild marks the node as inner
        // and, on a second build, deletes the child it replaces.
        for (int slot = 0; slot < 8; ++slot)
            node->setChild(new MeshOctTreeNode(node, slot, boxes[slot][0], boxes[slot][1]));
        for (int slot = 0; slot < 8; ++slot)
            queue.enqueue(node->getChild(slot));
    }
    qDebug() << "finished building";
}

void MeshOctTree::insert(TriangleSkeleton* face)
{
    if (face)
        root->insert(face);
}

void MeshOctTree::insert(const QSet<TriangleSkeleton*>& faces)
{
    for (TriangleSkeleton* face : faces)
        insert(face);
}

void MeshOctTree::remove(TriangleSkeleton* face)
{
    root->remove(face);
}

void MeshOctTree::clear()
{
    root->clear();
}

MeshOctTreeNode* MeshOctTree::findLeaf(QVector3D p) const
{
    return root ? root->findLeaf(p) : nullptr;
}

TriangleSkeleton* MeshOctTree::getClosestTriangle(QVector3D p) const
{
    // A point outside the root box has no leaf, so the caller gets null and has to fall back.
    const MeshOctTreeNode* leaf = findLeaf(p);
    if (!leaf)
        return nullptr;
    float best = 1e6f;
    TriangleSkeleton* closest = nullptr;
    for (TriangleSkeleton* face : leaf->getTriangles()) {
        const QVector3D point = MathHelper::closestPointOnTriangle(p, face->getA(), face->getB(), face->getC());
        const float d = MathHelper::distance(QVector4D(p, 0.0f), QVector4D(point, 0.0f));
        // Strict less keeps the first face found among equal distances, and the order comes from
        // the QSet, so which of two equidistant faces wins is not fixed.
        if (d < best) {
            best = d;
            closest = face;
        }
    }
    return closest;
}

QSet<MeshOctTreeNode*> MeshOctTree::getLeaves() const
{
    QSet<MeshOctTreeNode*> leaves;
    // getDescendants never includes the root, so a tree of depth 0 yields no leaves.
    for (MeshOctTreeNode* node : root->getDescendants()) {
        if (node->isLeaf())
            leaves.insert(node);
    }
    return leaves;
}

void MeshOctTree::renderLines(QVector<float>& lines) const
{
    for (const MeshOctTreeNode* leaf : getLeaves())
        addBox(lines, leaf->getMin(), leaf->getMax());
}
