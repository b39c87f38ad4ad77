#pragma once

#include <QList>
#include <QSet>
#include <QVector4D>
#include <memory>

class kdnode;
struct MoleculeInstance;

// A spatial index over molecule instances, built once from a list of pointers. A query gathers
// the instances whose positions lie in the cube of half-side r around a centre (the "sphere" of
// the names below is that cube). Copies share one node structure, which is released with the
// last tree that refers to it.
class kdtree
{
public:
    kdtree() = default;

    void build(QList<MoleculeInstance*> instances);
    int getDepth() const;
    kdnode* getRoot() const;
    // query: x, y, z = centre, w = half-side of the cube.
    QSet<MoleculeInstance*> search(QVector4D query) const;
    void search(kdnode* node, const QVector4D* query, QSet<MoleculeInstance*>* result) const;

private:
    kdnode* build(QList<MoleculeInstance*> instances, int depth);

    std::shared_ptr<kdnode> root;
    int depth = 0;
};
