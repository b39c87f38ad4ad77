#pragma once

#include <QSet>
#include <QVector3D>

class TriangleSkeleton;

// A box of the mesh octree. Inner nodes have all eight children; only leaves hold faces, and a
// face sits in every leaf whose box overlaps its bounding box. Children are indexed by octant:
// 0 +x+y+z, 1 -x+y+z, 2 -x+y-z, 3 +x+y-z, 4 +x-y+z, 5 -x-y+z, 6 -x-y-z, 7 +x-y-z.
class MeshOctTreeNode
{
public:
    MeshOctTreeNode(MeshOctTreeNode* parent, int index);
    MeshOctTreeNode(MeshOctTreeNode* parent, int index, QVector3D minimum, QVector3D maximum);
    // Releases the children.
    ~MeshOctTreeNode();
    MeshOctTreeNode(const MeshOctTreeNode&) = delete;
    MeshOctTreeNode& operator=(const MeshOctTreeNode&) = delete;

    int getDepth() const { return depth; }
    int getIndex() const { return index; }
    QVector3D getMin() const { return minimum; }
    QVector3D getMax() const { return maximum; }
    QVector3D getCenter() const { return minimum + (maximum - minimum) / 2.0f; }
    MeshOctTreeNode* getChild(int slot) const;
    // Takes ownership and stores the child in its own index's slot; the node is no longer a leaf.
    void setChild(MeshOctTreeNode* child);
    void setBox(QVector3D minimumCorner, QVector3D maximumCorner);
    bool isLeaf() const { return leaf; }
    QSet<TriangleSkeleton*> getTriangles() const { return triangles; }

    void insert(TriangleSkeleton* face);
    void remove(TriangleSkeleton* face);
    void clear();
    // The node's box and the face's bounding box overlap; touching boxes overlap.
    bool intersects(const TriangleSkeleton* face) const;
    // Bounds included.
    bool contains(QVector3D p) const;
    // The deepest node whose box holds p, searching children in index order; null only when the
    // root does not hold p.
    MeshOctTreeNode* findLeaf(QVector3D p);
    // Every node below this one: each child in index order, then its descendants.
    QList<MeshOctTreeNode*> getDescendants() const;

private:
    int depth;
    int index;
    QVector3D minimum;
    QVector3D maximum;
    bool leaf;
    QSet<TriangleSkeleton*> triangles;
    MeshOctTreeNode* children[8];
    MeshOctTreeNode* parent;
};
