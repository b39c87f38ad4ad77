#pragma once

#include <QList>
#include <QRect>

struct Type;

// One box of the hierarchy tree widget: the type it shows, its place in the drawn tree and its
// box from the last layout. Pointers are non-owning; the widget owns its nodes.
struct Node
{
    explicit Node(Type* type);

    // Makes this node the child's parent and appends it; a null child is ignored.
    void addChild(Node* child);
    Node* getParent() const;

    Type* type = nullptr;
    Node* parent = nullptr;
    QList<Node*> children;
    QRect rect;
    bool selected = false;
};
