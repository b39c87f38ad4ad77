/*
 * Builds a tree of Node boxes from a Type tree, lays it out in columns by depth and paints it with
 * pan, zoom, selection, a highlighted path and a travelling marker. setRoot copies the Type tree
 * into Nodes held in levels, keyed by depth, which nodesInLevelOrder flattens for every search,
 * and releaseTree frees them. Layout is not cached: each paint takes drawingArea from the exposed
 * rectangle, lays the tree out again and draws it under the viewOffset translation and zoom scale,
 * and mouse hits undo that same transform. A fit asked for before the first paint waits in
 * fitPending until draw runs.
 */
#include "hierarchy/HierarchyWidget.h"

#include "hierarchy/Node.h"
#include "scene/Type.h"

#include <QColor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr float minimumZoom = 0.1f;
constexpr float maximumZoom = 3.0f;
constexpr float zoomStep = 0.05f;
// The animation ends once the marker gets this close to the target.
constexpr float animationEnd = 0.99f;

// Translucent fill for boxes pushed into the background by a highlighted path or a running
// animation.
QColor lightGrayWithAlpha64()
{
    QColor colour(Qt::lightGray);
    colour.setAlpha(64);
    return colour;
}

QColor colourOf(const QVector4D& rgba)
{
    // Each component is clamped to 0..1 first, so an out-of-range value such as 1.4 is drawn as
    // 1.0.
    auto unit = [](float value) { return qreal(std::clamp(value, 0.0f, 1.0f)); };
    return QColor::fromRgbF(unit(rgba.x()), unit(rgba.y()), unit(rgba.z()), unit(rgba.w()));
}

// Maps a layout rectangle into zoomed coordinates, truncating each value; mousePressEvent compares
// it with the pointer after removing viewOffset, matching draw's translate-then-scale.
QRect scaled(const QRect& rect, float factor)
{
    return QRect(int(rect.x() * factor), int(rect.y() * factor), int(rect.width() * factor),
                 int(rect.height() * factor));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tree, selection, colours, path and animation
// ---------------------------------------------------------------------------------------------

HierarchyWidget::HierarchyWidget()
    : QWidget(nullptr)
{
    // Move events then arrive with no button held, and mouseMoveEvent ignores those.
    setMouseTracking(true);
}

HierarchyWidget::~HierarchyWidget()
{
    releaseTree();
}

void HierarchyWidget::setRoot(Type* root)
{
    if (!root)
        return;
    // Releasing first also clears the animation ends, which would otherwise point at freed nodes.
    releaseTree();
    addNode(root, nullptr, 0);
    sortChildrenByName();
    // Before the first paint drawingArea is empty, so this only sets fitPending.
    fitView();
    update();
}

void HierarchyWidget::setPath(QList<int> path)
{
    highlightedPath = std::move(path);
    update();
}

void HierarchyWidget::setColors(std::vector<QVector4D> newColors)
{
    colors = std::move(newColors);
}

void HierarchyWidget::markVisited(int typeId, int value)
{
    // Only the presence of the id is read back by isVisited; the stored value plays no part in
    // drawing.
    visited[typeId] = value;
}

void HierarchyWidget::selectType(int typeId, bool emitSignal)
{
    QList<Type*> selectedTypes;
    // Every node with the id is selected and all others cleared, so an unknown id clears the
    // selection; one signal goes out per matching node.
    for (Node* node : nodesInLevelOrder()) {
        node->selected = node->type->id == typeId;
        if (node->selected)
            selectedTypes.append(node->type);
    }
    // Signals go out after the walk: a receiver may replace the tree.
    if (emitSignal) {
        for (Type* type : selectedTypes)
            emit typeSelected(type);
    }
    update();
}

void HierarchyWidget::selectType(Type* type, bool emitSignal)
{
    QList<Type*> selectedTypes;
    for (Node* node : nodesInLevelOrder()) {
        node->selected = node->type == type;
        if (node->selected)
            selectedTypes.append(node->type);
    }
    if (emitSignal) {
        for (Type* selectedType : selectedTypes)
            emit typeSelected(selectedType);
    }
    update();
}

void HierarchyWidget::setAnimationProgress(float progress)
{
    // A value of 0.99 or more, or any negative value, ends the animation and selects the target
    // without a signal.
    if (progress >= animationEnd || progress < 0.0f) {
        animationProgress = -1.0f;
        if (animationTo)
            selectType(animationTo->type->id, false);
        animationFrom = nullptr;
        animationTo = nullptr;
    } else {
        // The marker never moves back.
        animationProgress = std::max(animationProgress, progress);
    }
    update();
}

void HierarchyWidget::startAnimation(int targetId, int sourceId)
{
    // A sourceId of -1 starts from the current selection; a target that is missing or already the
    // animation's target is ignored.
    Node* sourceNode = sourceId == -1 ? selectedNode() : findNode(sourceId);
    Node* targetNode = findNode(targetId);
    if (!targetNode || targetNode == animationTo)
        return;
    startAnimation(targetNode->type, sourceNode ? sourceNode->type : nullptr);
    // With no source node, the target is selected at once, without a signal.
    if (!sourceNode)
        selectType(targetNode->type, false);
}

void HierarchyWidget::startAnimation(Type* target, Type* source)
{
    // An animation that already starts at the target is left running.
    if (animationFrom && animationFrom->type == target)
        return;
    // The selected node is the default start; the walk replaces it with a node of the source type
    // and takes the last node of the target type, and if either end is missing, no animation
    // starts.
    animationFrom = selectedNode();
    animationTo = nullptr;
    for (Node* node : nodesInLevelOrder()) {
        if (node->type == source)
            animationFrom = node;
        if (node->type == target)
            animationTo = node;
    }
    if (animationFrom && animationTo) {
        animationProgress = 0.0f;
        update();
    } else {
        animationFrom = nullptr;
        animationTo = nullptr;
    }
}

// Linear search in level order, so the shallowest node with the id wins; drawPath calls this twice
// per path step on every paint.
Node* HierarchyWidget::findNode(int typeId) const
{
    for (Node* node : nodesInLevelOrder()) {
        if (node->type->id == typeId)
            return node;
    }
    return nullptr;
}

Node* HierarchyWidget::findNodeByName(const QString& name) const
{
    for (Node* node : nodesInLevelOrder()) {
        if (node->type->name == name)
            return node;
    }
    return nullptr;
}

// Goes by name, not by pointer, so with duplicate names the parent of the shallowest match is
// returned; the root's parent is null.
Node* HierarchyWidget::findParentNode(Type* type) const
{
    if (!type)
        return nullptr;
    Node* node = findNodeByName(type->name);
    return node ? node->parent : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Input events and painting
// ---------------------------------------------------------------------------------------------

void HierarchyWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Removing viewOffset and testing against zoom-scaled rectangles reverses the painter's
        // translate and then scale in draw.
        const QPoint point = event->pos() - viewOffset;
        QList<Type*> hitTypes;
        for (Node* node : nodesInLevelOrder()) {
            if (scaled(node->rect, zoom).contains(point))
                hitTypes.append(node->type);
        }
        // Each hit is selected in turn, with a signal, so the last hit stays selected.
        for (Type* type : hitTypes)
            selectType(type, true);
        update();
    } else if (event->button() == Qt::MiddleButton) {
        // Start of a middle-button pan; mouseMoveEvent moves viewOffset by the distance from here.
        dragStart = event->pos();
    }
}

void HierarchyWidget::mouseReleaseEvent(QMouseEvent*)
{
}

void HierarchyWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Any button other than the left refits the view, while a left double click resets pan and
    // zoom to the identity.
    if (event->button() != Qt::LeftButton)
        fitView();
    if (event->buttons() & Qt::LeftButton) {
        viewOffset = QPoint(0, 0);
        zoom = 1.0f;
        update();
    }
}

void HierarchyWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A left drag scrubs the animation: x = 0 gives 1 and ends it, a quarter of the width gives
    // 0.75, and a zero width is skipped so nothing is divided by zero.
    if (event->buttons() & Qt::LeftButton) {
        // Dragging towards the left advances the marker.
        if (width() > 0)
            setAnimationProgress(1.0f - float(event->pos().x()) / float(width()));
    } else if (event->buttons() & Qt::MiddleButton) {
        viewOffset += event->pos() - dragStart;
        update();
        // Resetting the start makes each move add only its own step, not the whole distance from
        // the press.
        dragStart = event->pos();
    }
}

// Zooms about the origin of the translated drawing, not about the pointer.
void HierarchyWidget::wheelEvent(QWheelEvent* event)
{
    // Only the sign of the vertical delta counts, so each event moves the zoom by one step
    // whatever its size; a zero delta changes nothing and does not repaint.
    const int delta = event->angleDelta().y();
    if (delta < 0)
        zoom = std::max(zoom - zoomStep, minimumZoom);
    else if (delta > 0)
        zoom = std::min(zoom + zoomStep, maximumZoom);
    else
        return;
    update();
}

void HierarchyWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The exposed rectangle becomes the drawing area, so the layout follows the region being
    // repainted.
    draw(painter, event->rect());
}

// ---------------------------------------------------------------------------------------------
// Building, layout and view fitting
// ---------------------------------------------------------------------------------------------

void HierarchyWidget::addNode(Type* type, Node* parent, int depth)
{
    if (!type)
        return;
    auto* node = new Node(type);
    // The call with no parent at depth 0 starts a new tree and empties levels; any other call
    // attaches the node to its parent.
    if (!parent && depth == 0) {
        rootNode = node;
        levels.clear();
    } else if (parent) {
        parent->addChild(node);
    }
    // Each node lands in exactly one level list, and releaseTree deletes the nodes through those
    // lists.
    levels[depth].append(node);
    for (Type* child : type->children)
        addNode(child, node, depth + 1);
}

// Character-code order, so capitals come first; the level lists keep creation order.
void HierarchyWidget::sortChildrenByName()
{
    for (Node* node : nodesInLevelOrder()) {
        // Stable, so children with equal names keep their Type order.
        std::stable_sort(node->children.begin(), node->children.end(),
                         [](const Node* a, const Node* b) { return a->type->name < b->type->name; });
    }
}

void HierarchyWidget::releaseTree()
{
    // Each node is in only one level list, so each is deleted once.
    for (auto& level : levels)
        qDeleteAll(level.second);
    levels.clear();
    rootNode = nullptr;
    animationFrom = nullptr;
    animationTo = nullptr;
    animationProgress = -1.0f;
}

int HierarchyWidget::leafCount(const Node* node) const
{
    if (!node)
        return 0;
    // A childless node counts as one leaf, so a lone root is one step tall.
    if (node->children.isEmpty())
        return 1;
    int count = 0;
    for (const Node* child : node->children)
        count += leafCount(child);
    return count;
}

// Every leaf gets a band of one box and one gap; an inner node is centred on the bands of its
// leaves, and each depth is a column one box and one gap right of its parent's.
QRect HierarchyWidget::layoutNode(Node* node, int x, int y)
{
    if (!node)
        return QRect();
    const int leaves = leafCount(node);
    const int step = nodeHeight + verticalSpacing;
    // Centres the box on its leaf bands: with step 55 and three leaves from y = 0, top = 0 + 82.5
    // − 27.5 = 55, the middle band; a leaf gets top = y.
    const int top = int(float(y) + float(step) * float(leaves) * 0.5f - float(step) * 0.5f);
    node->rect = QRect(x, top, nodeWidth, nodeHeight);
    int childY = y;
    for (Node* child : node->children)
        childY += layoutNode(child, x + nodeWidth + horizontalSpacing, childY).height();
    return QRect(x, top, nodeWidth, step * leaves);
}

// Centres the tree vertically in the drawing area.
void HierarchyWidget::layoutTree()
{
    const int step = nodeHeight + verticalSpacing;
    // The leaf column is centred in the area; a tree taller than the area starts above it, which
    // applyFit makes up for with viewOffset.
    const int top = int(drawingArea.y() + (drawingArea.height() - step * leafCount(rootNode)) * 0.5);
    layoutNode(rootNode, 10, top);
}

void HierarchyWidget::fitView()
{
    if (drawingArea.isEmpty()) {
        fitPending = true;
        return;
    }
    layoutTree();
    applyFit();
    update();
}

// Only a tree taller than the area is fitted. The zoom keeps to the wheel's range, so a very
// small area cannot turn the drawing upside down.
void HierarchyWidget::applyFit()
{
    const QRect bounds = nodesBoundingRect();
    if (drawingArea.height() >= bounds.height())
        return;
    // With bounds 1090 high in a 550 area, the 20 margin gives zoom 530/1090 ≈ 0.49.
    zoom = std::clamp(float((drawingArea.height() - 20.0) / bounds.height()), minimumZoom, maximumZoom);
    // With those numbers, (1090 − 550) × 0.5 × 0.49 ≈ 131, which moves back down the top that
    // layoutTree placed at about −265 before scaling.
    viewOffset = QPoint(0, int((bounds.height() - drawingArea.height()) * 0.5 * zoom));
}

QRect HierarchyWidget::nodesBoundingRect() const
{
    QRect bounds;
    for (const Node* node : nodesInLevelOrder())
        bounds = bounds.united(node->rect);
    return bounds;
}

Node* HierarchyWidget::selectedNode() const
{
    for (Node* node : nodesInLevelOrder()) {
        if (node->selected)
            return node;
    }
    return nullptr;
}

bool HierarchyWidget::isVisited(int typeId) const
{
    return visited.count(typeId) > 0;
}

QList<Node*> HierarchyWidget::nodesInLevelOrder() const
{
    QList<Node*> nodes;
    // std::map visits depths in ascending order, so the root comes first.
    for (const auto& level : levels)
        nodes.append(level.second);
    return nodes;
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void HierarchyWidget::draw(QPainter& painter, const QRect& exposed)
{
    // The inset is on the top and left only; the right and bottom edges stay where the exposed
    // rectangle puts them.
    drawingArea = QRectF(exposed.x() + 10, exposed.y() + 10, exposed.width() - 10, exposed.height() - 10);
    // Layout runs before the pending fit so that nodesBoundingRect reads the current rectangles.
    layoutTree();
    if (fitPending) {
        fitPending = false;
        applyFit();
    }
    // Translate, then scale: a layout point p lands at viewOffset + zoom × p.
    painter.translate(viewOffset);
    painter.scale(zoom, zoom);
    drawNode(painter, rootNode);
    drawPath(painter);
    drawAnimation(painter);
}

void HierarchyWidget::drawNode(QPainter& painter, Node* node)
{
    if (!node)
        return;
    const QRect& box = node->rect;
    const int childCount = node->children.size();
    // Each curve is drawn before its child's subtree, and the parent's box is drawn last, so boxes
    // cover the ends of the curves.
    for (int i = 0; i < childCount; ++i) {
        Node* child = node->children.at(i);
        painter.setPen(QPen(highlightedPath.isEmpty() ? Qt::black : Qt::lightGray, 2, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        const QPointF from(box.right(), box.top() + box.height() * 0.5);
        const QPointF to(child->rect.left(), child->rect.top() + child->rect.height() * 0.5);
        // The first child bends most: with three children, the bends are 6, 4 and 2.
        const qreal bend = 2.0 * (childCount - i);
        QPainterPath curve(from);
        curve.cubicTo(QPointF(to.x() - bend, from.y()), QPointF(from.x() + bend, to.y()), to);
        painter.drawPath(curve);
        drawNode(painter, child);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColorOf(node));
    painter.drawRoundedRect(box, 5, 5);

    painter.setBrush(Qt::NoBrush);
    // A white 5-wide outline under a red 3-wide one marks the selection; other boxes get a gray
    // 2-wide outline.
    if (node->selected) {
        painter.setPen(QPen(Qt::white, 5));
        painter.drawRoundedRect(box, 5, 5);
        painter.setPen(QPen(Qt::red, 3));
    } else {
        painter.setPen(QPen(Qt::gray, 2));
    }
    painter.drawRoundedRect(box, 5, 5);

    painter.setPen(QPen(isVisited(node->type->id) ? Qt::gray : Qt::black, 2));
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, node->type->name);
}

QColor HierarchyWidget::fillColorOf(const Node* node) const
{
    const int typeId = node->type->id;
    if (highlightedPath.isEmpty()) {
        // Once the marker has moved past 0, every node except the two ends fades; otherwise a node
        // takes its colour by id, or light gray when colors has no entry for it.
        const bool dimmedByAnimation = animationProgress > 0.0f && node != animationFrom && node != animationTo;
        const bool hasColour = typeId >= 0 && typeId < int(colors.size());
        if (dimmedByAnimation)
            return lightGrayWithAlpha64();
        return hasColour ? colourOf(colors[size_t(typeId)]) : QColor(Qt::lightGray);
    }
    const int position = highlightedPath.indexOf(typeId);
    // Later steps on the path are redder: in a four-type path, positions 0 to 3 get red 0.5,
    // 0.625, 0.75 and 0.875.
    if (position >= 0)
        return QColor::fromRgbF(0.5 + 0.5 * position / highlightedPath.size(), 0.0, 0.0, 1.0);
    return lightGrayWithAlpha64();
}

QPainterPath HierarchyWidget::drawLink(QPainter& painter, const Node* from, const Node* to, const QPen& pen)
{
    const QPointF start(from->rect.left(), from->rect.top() + from->rect.height() * 0.5);
    const QPointF end(to->rect.left(), to->rect.top() + to->rect.height() * 0.5);
    // Both control points share one x, 150 left of the leftmost box but never below 150: left
    // edges at 430 and 640 give 280.
    const qreal controlX = int(std::max(std::min(start.x() - 150.0, end.x() - 150.0), 150.0));
    QPainterPath path(QPointF(start.x() - 6.0, start.y()));
    path.cubicTo(QPointF(controlX, start.y()), QPointF(controlX, end.y()), QPointF(end.x() - 6.0, end.y()));
    painter.setBrush(Qt::NoBrush);
    // A 10-wide white stroke under the coloured one sets the link apart from the curves it
    // crosses.
    painter.setPen(QPen(Qt::white, 10));
    painter.drawPath(path);
    painter.setPen(pen);
    painter.drawPath(path);
    return path;
}

void HierarchyWidget::drawPath(QPainter& painter)
{
    // Links join consecutive ids, and a pair with an id missing from the tree is skipped.
    for (int i = 0; i + 1 < highlightedPath.size(); ++i) {
        const Node* from = findNode(highlightedPath.at(i));
        const Node* to = findNode(highlightedPath.at(i + 1));
        if (from && to)
            drawLink(painter, from, to, QPen(Qt::black, 3));
    }
}

void HierarchyWidget::drawAnimation(QPainter& painter)
{
    if (!animationFrom || !animationTo || animationProgress < 0.0f || animationProgress >= 1.0f)
        return;
    const QPainterPath path = drawLink(painter, animationFrom, animationTo, QPen(Qt::red, 5));
    // The marker rides the same curve the link was drawn with, at the fraction given by progress.
    const QPointF marker = path.pointAtPercent(qreal(animationProgress));
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawEllipse(QRect(int(marker.x() - 8), int(marker.y() - 8), 16, 16));

    painter.setBrush(Qt::NoBrush);
    // The source outline's red fades as the target's grows: at progress 0.25 they are 0.75 and
    // 0.25.
    painter.setPen(QPen(QColor::fromRgbF(1.0 - animationProgress, 0.0, 0.0, 1.0), 5));
    painter.drawRoundedRect(animationFrom->rect, 5, 5);
    painter.setPen(QPen(QColor::fromRgbF(animationProgress, 0.0, 0.0, 1.0), 5));
    painter.drawRoundedRect(animationTo->rect, 5, 5);
}
