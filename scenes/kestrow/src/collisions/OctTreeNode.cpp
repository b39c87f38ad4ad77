/*
 * Keeps the octree's boxes and stored elements. insert files an element into every leaf whose box
 * meets the sphere's bounding cube, remove and clear walk the whole tree, and collectLeaves and
 * findNode report which leaves or which node a sphere falls in. A node becomes inner only through
 * setChild: the caller builds and boxes each child, and a node deletes its children when it is
 * destroyed.
 */
#include "collisions/OctTreeNode.h"

#include <QDebug>
#include <QStringList>

// Depth counts from the node without a parent, which is 0. This constructor does not link the node
// into parent; setChild does that.
OctTreeNode::OctTreeNode(OctTreeNode* parent, int index)
    : depth(parent ? parent->depth + 1 : 0)
    , index(index)
    , parent(parent)
{
}

OctTreeNode::OctTreeNode(OctTreeNode* parent, int index, QVector3D minimum, QVector3D maximum)
    : OctTreeNode(parent, index)
{
    setBox(minimum, maximum);
}

OctTreeNode::~OctTreeNode()
{
    for (OctTreeNode* child : children)
        delete child;
}

OctTreeNode* OctTreeNode::getChild(int i) const
{
    if (i < 0 || i >= 8)
        return nullptr;
    return children[i];
}

// A child put in a slot that is already taken replaces the old occupant and deletes it, while
// setting the same child again keeps it. Any valid child makes this node inner, so from then on
// insert only forwards to children.
void OctTreeNode::setChild(OctTreeNode* child)
{
    if (!child || child->index < 0 || child->index >= 8)
        return;
    leaf = false;
    if (children[child->index] != child)
        delete children[child->index];
    children[child->index] = child;
}

void OctTreeNode::setBox(QVector3D min, QVector3D max)
{
    minimum = min;
    maximum = max;
}

// An inner node keeps nothing itself; the element lands only in leaves reached through non-null
// children.
void OctTreeNode::insert(QVector4D sphere, SceneRuleElement* e)
{
    if (!intersects(sphere))
        return;
    if (leaf) {
        elements.insert(e);
        return;
    }
    for (OctTreeNode* child : children) {
        if (child)
            child->insert(sphere, e);
    }
}

// Visits every node, not only those the element's sphere meets, since no sphere is given here.
void OctTreeNode::remove(SceneRuleElement* e)
{
    elements.remove(e);
    for (OctTreeNode* child : children) {
        if (child)
            child->remove(e);
    }
}

void OctTreeNode::clear()
{
    elements.clear();
    for (OctTreeNode* child : children) {
        if (child)
            child->clear();
    }
}

// Example on x: a box from 0 to 1 and a sphere at x = -1 with radius 1 still overlap, because 0 >
// -1 + 1 is false.
bool OctTreeNode::intersects(QVector4D sphere) const
{
    const float r = sphere.w();
    if (minimum.x() > sphere.x() + r || maximum.x() < sphere.x() - r)
        return false;
    if (minimum.y() > sphere.y() + r || maximum.y() < sphere.y() - r)
        return false;
    if (minimum.z() > sphere.z() + r || maximum.z() < sphere.z() - r)
        return false;
    return true;
}

void OctTreeNode::collectLeaves(QVector4D sphere, QSet<OctTreeNode*>& out)
{
    std::vector<OctTreeNode*> leaves;
    collectLeaves(sphere, leaves);
    for (OctTreeNode* leaf : leaves)
        out.insert(leaf);
}

void OctTreeNode::collectLeaves(QVector4D sphere, std::vector<OctTreeNode*>& out)
{
    // Children lie inside their parent's box: a node the query misses holds no leaf it meets.
    if (!intersects(sphere))
        return;
    if (leaf) {
        out.push_back(this);
        return;
    }
    for (OctTreeNode* child : children) {
        if (child)
            child->collectLeaves(sphere, out);
    }
}

// Descends into the first child, in index order, whose box meets the sphere's cube, and returns
// the deepest node reached that way. A non-root node answers itself when none of its children meet
// the sphere, so only the root can answer null, and only when the sphere misses its box.
OctTreeNode* OctTreeNode::findNode(QVector4D sphere)
{
    for (OctTreeNode* child : children) {
        if (!child || !child->intersects(sphere))
            continue;
        if (OctTreeNode* found = child->findNode(sphere))
            return found;
    }
    if (parent)
        return this;
    return intersects(sphere) ? this : nullptr;
}

QSet<OctTreeNode*> OctTreeNode::getDescendants() const
{
    QSet<OctTreeNode*> result;
    for (OctTreeNode* child : children) {
        if (!child)
            continue;
        result.insert(child);
        result.unite(child->getDescendants());
    }
    return result;
}

// Names the node by the indices from the root down, joined with '-', for example 0-3-5 for a node
// at depth 2. Leaves also get their corners and element count.
QString OctTreeNode::toString() const
{
    QStringList ancestors;
    for (const OctTreeNode* node = parent; node; node = node->parent)
        ancestors.prepend(QString::number(node->index));
    QString text;
    for (const QString& ancestor : qAsConst(ancestors))
        text += ancestor + QLatin1Char('-');
    text += QString::number(index);
    if (!leaf)
        return text;
    QString corners;
    QDebug(&corners) << minimum << maximum;
    return text + QLatin1Char(' ') + corners.trimmed() + QStringLiteral(" points count: ")
        + QString::number(elements.size());
}
