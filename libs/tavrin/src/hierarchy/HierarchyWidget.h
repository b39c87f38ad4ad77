#pragma once

// Draws an ingredient type hierarchy as a left-to-right tree of rounded boxes joined by curves:
// a click selects a type, the middle button pans, the wheel zooms, a path of types can be
// highlighted and a marker can travel from one type to another.
//   - tree, selection, colours, path and animation (public operations)
//   - input events and painting
//   - building, layout, view fitting and drawing (internal operations)
//   - fields

// Signals carry Type pointers, which the meta-object code needs complete.
#include "scene/Type.h"

#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVector4D>
#include <QWidget>
#include <map>
#include <vector>

class QPainter;
struct Node;

class HierarchyWidget : public QWidget
{
    Q_OBJECT
public:
    HierarchyWidget();
    ~HierarchyWidget() override;
    HierarchyWidget(const HierarchyWidget&) = delete;
    HierarchyWidget& operator=(const HierarchyWidget&) = delete;

    // Replaces the drawn tree; the nodes of the previous tree are freed and any selection or
    // animation in it ends.
    void setRoot(Type* root);
    void setPath(QList<int> path);
    void setColors(std::vector<QVector4D> colors);
    void markVisited(int typeId, int value);
    void selectType(int typeId, bool emitSignal);
    void selectType(Type* type, bool emitSignal);
    void setAnimationProgress(float progress);
    void startAnimation(int targetId, int sourceId);
    void startAnimation(Type* target, Type* source);
    Node* findNode(int typeId) const;
    Node* findNodeByName(const QString& name) const;
    Node* findParentNode(Type* type) const;

signals:
    void typeSelected(Type* rule);

protected:
    // Input events and painting
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Building, layout and view fitting
    void addNode(Type* type, Node* parent, int depth);
    void sortChildrenByName();
    void releaseTree();
    int leafCount(const Node* node) const;
    QRect layoutNode(Node* node, int x, int y);
    void layoutTree();
    void fitView();
    void applyFit();
    QRect nodesBoundingRect() const;
    Node* selectedNode() const;
    bool isVisited(int typeId) const;
    QList<Node*> nodesInLevelOrder() const;

    // Drawing
    void draw(QPainter& painter, const QRect& exposed);
    void drawNode(QPainter& painter, Node* node);
    QColor fillColorOf(const Node* node) const;
    QPainterPath drawLink(QPainter& painter, const Node* from, const Node* to, const QPen& pen);
    void drawPath(QPainter& painter);
    void drawAnimation(QPainter& painter);

    int nodeHeight = 45;
    int nodeWidth = 130;
    int verticalSpacing = 10;
    int horizontalSpacing = 80;
    Node* animationFrom = nullptr;
    Node* animationTo = nullptr;
    float animationProgress = -1.0f;
    QPoint dragStart;
    QPoint viewOffset;
    float zoom = 1.0f;
    QRectF drawingArea;
    Node* rootNode = nullptr;
    std::map<int, QList<Node*>> levels;
    std::vector<QVector4D> colors;
    QList<int> highlightedPath;
    std::map<int, int> visited;
    // A fit asked for before the first paint waits for it: until then there is no area to fit to.
    bool fitPending = false;
};
