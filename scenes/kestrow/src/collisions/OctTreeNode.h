#pragma once

// One node of the collision octree: an axis-aligned box, its eight octants once split, and the
// elements stored in it (leaves only). A node owns its children, never its elements.

#include <QSet>
#include <QString>
#include <QVector3D>
#include <QVector4D>
#include <vector>

class SceneRuleElement;

class OctTreeNode
{
public:
    OctTreeNode(OctTreeNode* parent, int index);
    OctTreeNode(OctTreeNode* parent, int index, QVector3D minimum, QVector3D maximum);
    ~OctTreeNode();

    OctTreeNode(const OctTreeNode&) = delete;
    OctTreeNode& operator=(const OctTreeNode&) = delete;

    int getDepth() const { return depth; }
    int getIndex() const { return index; }
    QVector3D getMin() const { return minimum; }
    QVector3D getMax() const { return maximum; }
    QVector3D getCenter() const { return minimum + (maximum - minimum) / 2.0f; }
    OctTreeNode* getChild(int i) const;
    OctTreeNode* getParent() const { return parent; }
    // Takes ownership; the child lands in the slot of its own index.
    void setChild(OctTreeNode* child);
    void setBox(QVector3D min, QVector3D max);
    bool isLeaf() const { return leaf; }
    const QSet<SceneRuleElement*>& getElements() const { return elements; }

    // Stores e in every leaf whose box overlaps the bounding cube of sphere.
    void insert(QVector4D sphere, SceneRuleElement* e);
    void remove(SceneRuleElement* e);
    void clear();
    // The sphere is taken as its bounding cube; touching counts as overlap.
    bool intersects(QVector4D sphere) const;
    void collectLeaves(QVector4D sphere, QSet<OctTreeNode*>& out);
    // Appends each leaf the sphere meets once.
    void collectLeaves(QVector4D sphere, std::vector<OctTreeNode*>& out);
    OctTreeNode* findNode(QVector4D sphere);
    QSet<OctTreeNode*> getDescendants() const;
    QString toString() const;

private:
    int depth;
    int index;
    QVector3D minimum;
    QVector3D maximum;
    bool leaf = true;
    QSet<SceneRuleElement*> elements;
    OctTreeNode* children[8] = {};
    OctTreeNode* parent;
};
