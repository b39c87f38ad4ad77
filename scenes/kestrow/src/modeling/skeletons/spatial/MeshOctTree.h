#pragma once

#include "modeling/skeletons/spatial/MeshOctTreeNode.h"

#include <QSet>
#include <QVector>
#include <QVector3D>
#include <memory>

// A regular octree of fixed depth over the faces of a mesh skeleton. A closest-face query looks
// only at the faces of the leaf that holds the point, so a closer face stored only in a
// neighbouring leaf is not seen: the owner falls back to scanning all faces when the tree has no
// answer. The tree owns its nodes, not the faces.
class MeshOctTree
{
public:
    // A maximum depth of 0 keeps the root as the single leaf.
    MeshOctTree(QVector3D minimum, QVector3D maximum, int maximumDepth);

    // Gives the root the box and subdivides breadth first down to the maximum depth.
    void build(QVector3D minimum, QVector3D maximum);
    // A null face is ignored.
    void insert(TriangleSkeleton* face);
    void insert(const QSet<TriangleSkeleton*>& faces);
    void remove(TriangleSkeleton* face);
    // Empties every node; the nodes stay.
    void clear();
    MeshOctTreeNode* findLeaf(QVector3D p) const;
    // The nearest face of p's leaf; null when p lies outside the root box or the leaf is empty.
    TriangleSkeleton* getClosestTriangle(QVector3D p) const;
    // The leaves below the root (the root itself is never listed).
    QSet<MeshOctTreeNode*> getLeaves() const;
    // The twelve edges of every leaf box.
    void renderLines(QVector<float>& lines) const;
    MeshOctTreeNode* getRoot() const { return root.get(); }

private:
    std::unique_ptr<MeshOctTreeNode> root;
    int maximumDepth;
};
