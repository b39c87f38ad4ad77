/*
 * Holds one box of the octree, its eight child slots and, at leaves, the faces that overlap it. A
 * node starts as a leaf with an empty box; setChild takes ownership of a child and turns the
 * parent into an inner node, so only nodes that received children route faces downward. insert,
 * remove and clear recurse over every existing child, while findLeaf descends only into children
 * whose box holds the point. Each node deletes its children, so deleting the root frees the whole
 * tree.
 */
#include "modeling/skeletons/spatial/MeshOctTreeNode.h"

#include "modeling/skeletons/TriangleSkeleton.h"

#include <QList>

// Depth is derived from the parent, so it needs no separate bookkeeping: the root is 0 and each
// child is one more than its parent.
MeshOctTreeNode::MeshOctTreeNode(MeshOctTreeNode* parent, int index)
    : depth(parent ? parent->getDepth() + 1 : 0)
    , index(index)
    , minimum(0.0f, 0.0f, 0.0f)
    , maximum(0.0f, 0.0f, 0.0f)
    , leaf(true)
    , children{}
    , parent(parent)
{
}

MeshOctTreeNode::MeshOctTreeNode(MeshOctTreeNode* parent, int index, QVector3D minimumCorner,
                                 QVector3D maximumCorner)
    : MeshOctTreeNode(parent, index)
{
    setBox(minimumCorner, maximumCorner);
}

MeshOctTreeNode::~MeshOctTreeNode()
{
    for (MeshOctTreeNode* child : children)
        delete child;
}

MeshOctTreeNode* MeshOctTreeNode::getChild(int slot) const
{
    // Out-of-range slots answer null instead of reading past the array.
    return slot >= 0 && slot < 8 ? children[slot] : nullptr;
}

void MeshOctTreeNode::setChild(MeshOctTreeNode* child)
{
    const int slot = child->getIndex();
    // Setting the same child again must not delete it; any other occupant of the slot is freed
    // before it is overwritten.
    if (children[slot] != child)
        delete children[slot];
    children[slot] = child;
    leaf = false;
}

void MeshOctTreeNode::setBox(QVector3D minimumCorner, QVector3D maximumCorner)
{
    minimum = minimumCorner;
    maximum = maximumCorner;
}

void MeshOctTreeNode::insert(TriangleSkeleton* face)
{
    // Faces that miss this box stop here, so a parent needs no test of its own for each child, and
    // a face outside the root box is stored nowhere.
    if (!intersects(face))
        return;
    if (leaf) {
        triangles.insert(face);
        return;
    }
    // Inner nodes keep no faces: each overlapping child stores its own copy of the pointer, so a
    // face spanning a split sits in several leaves.
    for (MeshOctTreeNode* child : children) {
        if (child)
            child->insert(face);
    }
}

void MeshOctTreeNode::remove(TriangleSkeleton* face)
{
    // Removal visits every node without an overlap test, so it still finds the face if the face
    // has moved since it was inserted.
    triangles.remove(face);
    for (MeshOctTreeNode* child : children) {
        if (child)
            child->remove(face);
    }
}

void MeshOctTreeNode::clear()
{
    triangles.clear();
    for (MeshOctTreeNode* child : children) {
        if (child)
            child->clear();
    }
}

bool MeshOctTreeNode::intersects(const TriangleSkeleton* face) const
{
    const QVector3D a = face->getBoundingBoxMin();
    const QVector3D b = face->getBoundingBoxMax();
    for (int axis = 0; axis < 3; ++axis) {
        // Separating-axis test on x, y and z. Boxes spanning [0,1] and [1,2] on x share the value
        // 1, so they count as overlapping.
        if (minimum[axis] > b[axis] || a[axis] > maximum[axis])
            return false;
    }
    return true;
}

bool MeshOctTreeNode::contains(QVector3D p) const
{
    for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < minimum[axis] || p[axis] > maximum[axis])
            return false;
    }
    return true;
}

MeshOctTreeNode* MeshOctTreeNode::findLeaf(QVector3D p)
{
    if (!leaf) {
        for (MeshOctTreeNode* child : children) {
            // A point on a split plane lies in several children; the first one by index wins.
            if (child && child->contains(p)) {
                if (MeshOctTreeNode* found = child->findLeaf(p))
                    return found;
            }
        }
    }
    // A child node is entered only when its box holds p.
    if (parent || contains(p))
        return this;
    // Only the root can get here, when p lies outside its box.
    return nullptr;
}

QList<MeshOctTreeNode*> MeshOctTreeNode::getDescendants() const
{
    QList<MeshOctTreeNode*> descendants;
    for (MeshOctTreeNode* child : children) {
        if (!child)
            continue;
        // Pre-order: a child, then its whole subtree, before the next sibling.
        descendants.append(child);
        descendants.append(child->getDescendants());
    }
    return descendants;
}
