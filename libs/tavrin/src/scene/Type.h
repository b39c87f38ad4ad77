#pragma once

#include <QString>
#include <vector>

// One node of the ingredient type hierarchy: a category (region, compartment, group) or, at a
// leaf, an ingredient type. Whoever builds a tree creates the nodes and numbers them; children
// and parent are non-owning pointers within the tree.
struct Type
{
    QString name;
    int id = -1;
    QString idStr;
    std::vector<Type*> children;
    Type* parent = nullptr;
    bool isLeaf = false;
    QString pdb;
};
