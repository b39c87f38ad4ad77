#pragma once

#include <QSet>
#include <QVector3D>
#include <QVector4D>
#include <memory>

struct MoleculeInstance;

// A node of the kd-tree over molecule instances: its median instance, the set of all instances
// below it and the box of their positions. A node owns its children; instances are not owned.
class kdnode
{
public:
    explicit kdnode(MoleculeInstance* instance);

    void fit(const QSet<MoleculeInstance*>& instances);
    // Both tests work on the cube of half-side w around (x, y, z), bounds inclusive.
    bool intersectsSphere(const QVector4D* query) const;
    bool isInsideSphere(const QVector4D* query) const;

    QSet<MoleculeInstance*> getInstances() const;
    kdnode* getLeft() const;
    kdnode* getRight() const;
    // Takes ownership of the child and releases the one it replaces.
    void setLeft(kdnode* node);
    void setRight(kdnode* node);

private:
    // Kept for whoever walks the tree by hand; searches answer with whole subtrees' sets.
    [[maybe_unused]] MoleculeInstance* instance;
    QSet<MoleculeInstance*> instances;
    std::unique_ptr<kdnode> left;
    std::unique_ptr<kdnode> right;
    QVector3D minCorner;
    QVector3D maxCorner;
};
