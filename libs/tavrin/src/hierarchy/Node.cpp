/*
 * Links nodes into the drawn tree, recording each child's parent as it is appended.
 */
#include "hierarchy/Node.h"

Node::Node(Type* type)
    : type(type)
{
}

void Node::addChild(Node* child)
{
    if (!child)
        return;
    child->parent = this;
    children.append(child);
}

Node* Node::getParent() const
{
    return parent;
}
