/*
 * Builds a kd-tree by recursive median splits and answers cube queries by collecting whole
 * subtrees whose boxes lie inside the cube. Each node is fitted to every instance below it, so one
 * node's set answers for its whole subtree.
 */
#include "data/kdtree.h"

#include "data/MoleculeInstance.h"
#include "data/kdnode.h"

#include <algorithm>

void kdtree::build(QList<MoleculeInstance*> instances)
{
    root.reset(build(std::move(instances), 0));
}

// Splits at the median along axis depth mod 3; the median is the node's instance and also the
// first of its right half. Leaves are fitted with their own instance, so every instance is found.
kdnode* kdtree::build(QList<MoleculeInstance*> instances, int nodeDepth)
{
    if (instances.isEmpty())
        return nullptr;
    depth = std::max(depth, nodeDepth);
    const int axis = nodeDepth % 3;
    std::sort(instances.begin(), instances.end(), [axis](const MoleculeInstance* a, const MoleculeInstance* b) {
        return a->position[axis] < b->position[axis];
    });
    const int count = instances.size();
    // Five instances split as 0..1 left and 2..4 right, and two split as one each. Every half is
    // smaller than its parent, so the recursion ends at single instances.
    const int median = count / 2;
    auto node = std::make_unique<kdnode>(instances[median]);
    node->fit(QSet<MoleculeInstance*>(instances.begin(), instances.end()));
    if (count > 1) {
        node->setLeft(build(instances.mid(0, median), nodeDepth + 1));
        node->setRight(build(instances.mid(median), nodeDepth + 1));
    }
    return node.release();
}

int kdtree::getDepth() const
{
    return depth;
}

kdnode* kdtree::getRoot() const
{
    return root.get();
}

QSet<MoleculeInstance*> kdtree::search(QVector4D query) const
{
    QSet<MoleculeInstance*> result;
    if (!root)
        return result;
    if (root->isInsideSphere(&query))
        return root->getInstances();
    search(root.get(), &query, &result);
    return result;
}

void kdtree::search(kdnode* node, const QVector4D* query, QSet<MoleculeInstance*>* result) const
{
    if (!node)
        return;
    // A leaf's box is a single point, which is either inside the cube or misses it, so descending
    // into a leaf never needs its own set.
    for (kdnode* child : {node->getLeft(), node->getRight()}) {
        if (!child)
            continue;
        if (child->isInsideSphere(query))
            result->unite(child->getInstances());
        else if (child->intersectsSphere(query))
            search(child, query, result);
    }
}
