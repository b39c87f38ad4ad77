/*
 * Draws the angle editor and turns mouse and key input into changes of its control points. setRule
 * builds one AngleControlPoint per non-null relation. Each paint recomputes plotRect from the
 * paint area and stores the pixel position of every point, and mouse presses hit-test against
 * those positions. A left drag moves the selected point's angles through pixelToValue, and a right
 * drag changes its spread by drag length. A release that mouseButtons reports while a point is
 * selected emits ruleChanged. The widget owns its points and deletes them whenever a rule is set
 * or the widget goes.
 */
#include "modeling/gui/AngleWidget.h"

// Sections:
//   - set-up and read-outs
//   - painting
//   - mouse and keyboard

#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/PlacementSampling.h"
#include "modeling/gui/AngleControlPoint.h"
#include "modeling/gui/EditorHelpers.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Marker and hit radius of a point, in pixels.
constexpr float pointRadius = 5.0f;
// A spread circle is never drawn smaller than this radius, so a tiny non-zero spread stays
// visible.
constexpr float smallestSpreadRadius = 1.0f;
// Axis ticks fall every 20 degrees: latitude -90, -70, ..., 90 and longitude -180, -160, ..., 180.
constexpr int tickStep = 20;
// Number of sampled positions a non-left double click writes to the debug log.
constexpr int positionSampleLines = 10;
// A right drag of 50 pixels moves the spread by a tenth of the longitude range.
constexpr float spreadDragPixels = 50.0f;
constexpr float spreadDragShare = 0.1f;

// Keeps a normalised coordinate inside [0, 1], so values and cursors outside the plot land on its
// edge.
float clampUnit(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

QString degreesText(int degrees)
{
    // Tick label text for a whole number of degrees.
    return QString::number(degrees) + QChar(0x00B0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and read-outs

AngleWidget::AngleWidget()
    : backgroundBrush(QColor(255, 255, 255, 255))
    , pointPen(Qt::black, 1)
    , selectedPen(Qt::red, 1)
    , textPen(Qt::black)
{
    // Brush that fills the point markers and spread circles; its gradient stops sit at fixed
    // coordinates, independent of the widget size.
    QLinearGradient gradient(QPointF(50, -20), QPointF(80, 20));
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(1.0, QColor(166, 206, 57, 255));
    fillBrush = QBrush(gradient);
    font.setPixelSize(16);
    setBaseSize(1024, 800);
}

AngleWidget::~AngleWidget()
{
    clearPoints();
}

void AngleWidget::setRule(ModelingRule* newRule)
{
    // A null rule is ignored, and the current rule and points stay.
    if (!newRule)
        return;
    rule = newRule;
    // Old points are deleted before the new ones are built, and this also clears the selection, so
    // no selected pointer outlives its point.
    clearPoints();
    for (ModelingRuleRelation* relation : rule->getRelations()) {
        if (relation)
            points.append(new AngleControlPoint(relation));
    }
    // Runs on the rule itself each time the rule is shown, not only on the widget's copies.
    normalizeProbabilities(rule);
    update();
}

QPointF AngleWidget::valueToNormalized(float longitude, float latitude) const
{
    // Longitude maps to u and latitude to v, both counting up and clamped. For example, longitude
    // 90 gives (90 + 180) / 360 = 0.75 and latitude 0 gives 0.5.
    return QPointF(clampUnit((longitude - minLongitude) / (maxLongitude - minLongitude)),
                   clampUnit((latitude - minLatitude) / (maxLatitude - minLatitude)));
}

QPointF AngleWidget::normalizedToValue(float u, float v) const
{
    const float clampedU = clampUnit(u);
    const float clampedV = clampUnit(v);
    // Here v counts down from the top, as pixelToValue passes it: v 0 gives latitude 90 and v 1
    // gives -90. In valueToNormalized, v instead counts up from -90.
    return QPointF(minLongitude + clampedU * (maxLongitude - minLongitude),
                   minLatitude + (1.0f - clampedV) * (maxLatitude - minLatitude));
}

QPointF AngleWidget::valueToPixel(float longitude, float latitude) const
{
    const QPointF normalized = valueToNormalized(longitude, latitude);
    // Normalised y counts up and pixel y counts down, hence the flip. For example, latitude 90
    // lands on plotRect.top() and -90 on its bottom.
    return QPointF(plotRect.left() + normalized.x() * plotRect.width(),
                   plotRect.top() + plotRect.height() - normalized.y() * plotRect.height());
}

QPointF AngleWidget::pixelToValue(float x, float y) const
{
    // A plot without area maps every cursor to its centre rather than dividing by zero.
    const float u = plotRect.width() > 0.0 ? float((x - plotRect.left()) / plotRect.width()) : 0.5f;
    const float v = plotRect.height() > 0.0 ? float((y - plotRect.top()) / plotRect.height()) : 0.5f;
    return normalizedToValue(u, v);
}

// The point argument is unused; every change is reported as a change of the whole rule.
void AngleWidget::updateValue(AngleControlPoint*)
{
    emit ruleChanged(rule);
}

void AngleWidget::clearPoints()
{
    selectedPoint = nullptr;
    qDeleteAll(points);
    points.clear();
}

// ---------------------------------------------------------------------------------------------
// Painting

void AngleWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawPlot(&painter, event);
}

void AngleWidget::drawPlot(QPainter* painter, QPaintEvent* event)
{
    // The plot keeps 50-pixel margins left and right, 10 above and 50 below for tick labels and
    // titles. plotRect is stored for the mappings and hit tests until the next paint.
    const QRect area = event->rect();
    plotRect = QRectF(area.x() + 50, area.y() + 10, area.width() - 100, area.height() - 60);
    painter->fillRect(area, backgroundBrush);
    painter->save();
    painter->setBrush(fillBrush);
    painter->setPen(pointPen);
    // Both ranges are symmetric about 0, so the origin is the centre of the plot.
    const QPointF origin = valueToPixel(0.0f, 0.0f);
    // Points are drawn before the axes, so axis lines pass over the markers.
    drawPoints(painter);
    drawAxes(painter, origin);
    painter->restore();
    drawTitlesAndFrame(painter);
}

void AngleWidget::drawPoints(QPainter* painter)
{
    const double latitudeRange = maxLatitude - minLatitude;
    for (AngleControlPoint* point : points) {
        const QPointF position = valueToPixel(point->getLongitude(), point->getLatitude());
        // Stores the pixel position that the next mouse press hit-tests against.
        point->setPosition(position);
        const float spread = point->getStandardDeviation();
        // The spread circle keeps the pen of the previous point's marker.
        if (spread > 0.0f) {
            // The spread in degrees becomes pixels through the latitude scale. For example, spread
            // 18 on a 400-pixel-high plot gives 18 / 180 * 400 = 40 pixels.
            const float radius = std::max(smallestSpreadRadius, float(spread / latitudeRange * plotRect.height()));
            painter->drawEllipse(rectAround(position, radius));
        }
        painter->setPen(point == selectedPoint ? selectedPen : pointPen);
        painter->drawEllipse(rectAround(position, pointRadius));
    }
}

void AngleWidget::drawAxes(QPainter* painter, QPointF origin)
{
    painter->setPen(pointPen);
    // Latitude ticks sit on the vertical axis at longitude 0, with their labels to its left.
    for (int i = int(minLatitude); i <= maxLatitude; i += tickStep) {
        const QPointF tick = valueToPixel(0.0f, float(i));
        const int x = int(tick.x());
        const int y = int(tick.y());
        painter->drawLine(QPoint(x, y + 1), QPoint(x - 8, y));
        painter->drawText(QRect(x - 73, y - 10, 60, 20), Qt::AlignRight, degreesText(i));
    }
    // Longitude ticks hang below the horizontal axis at latitude 0.
    for (int j = int(minLongitude); j <= maxLongitude; j += tickStep) {
        const QPointF tick = valueToPixel(float(j), 0.0f);
        const int x = int(tick.x());
        const int y = int(tick.y());
        painter->drawLine(QPoint(x, y + 1), QPoint(x, y + 8));
        painter->drawText(QRect(x - 20, y + 8, 40, 20), Qt::AlignCenter, degreesText(j));
    }
    const int originX = int(origin.x());
    const int originY = int(origin.y());
    painter->drawLine(QPoint(originX, int(plotRect.top())), QPoint(originX, int(plotRect.bottom())));
    // The horizontal axis is drawn one pixel below the origin row, matching the tick lines that
    // start at y + 1.
    painter->drawLine(QPoint(int(plotRect.left()), originY + 1), QPoint(int(plotRect.right()), originY + 1));
}

void AngleWidget::drawTitlesAndFrame(QPainter* painter)
{
    painter->setPen(textPen);
    painter->setFont(font);
    const int left = int(plotRect.left());
    const int top = int(plotRect.top());
    painter->drawText(QRect(int(plotRect.right()) - 180, int(plotRect.bottom()) + 25, 180, 30), Qt::AlignRight,
                      QStringLiteral("Longitude"));
    // Rotating by 270 degrees turns the title upright along the vertical axis, so its rectangle is
    // in rotated coordinates. The second rotate undoes the first before the frame is drawn.
    painter->rotate(270);
    painter->drawText(QRect(left - 180, top, 125, 30), Qt::AlignCenter, QStringLiteral("Latitude"));
    painter->rotate(-270);
    painter->setPen(pointPen);
    painter->drawRect(plotRect);
}

// ---------------------------------------------------------------------------------------------
// Mouse and keyboard

void AngleWidget::mousePressEvent(QMouseEvent* event)
{
    // Takes keyboard focus so that Delete reaches keyPressEvent for the point picked here.
    setFocus();
    mouseButtons.press(event);
    // Only a left press replaces the selection with what pointUnderCursor finds, and a right press
    // keeps the current one. A point is therefore picked with the left button before its spread is
    // dragged.
    if (mouseButtons.isLeftPressed())
        selectedPoint = pointUnderCursor(points, event->pos(), pointRadius);
    update();
}

void AngleWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Only moves with a button held count; a plain move returns before the last position is
    // updated.
    if (mouseButtons.isLeftPressed())
        dragAngles(event->pos());
    else if (mouseButtons.isRightPressed())
        dragSpread(event->pos());
    else
        return;
    // The last position is the origin of the next right-drag delta.
    mouseButtons.setLastPosition(event->pos());
    update();
}

void AngleWidget::dragAngles(QPoint cursor)
{
    if (!selectedPoint)
        return;
    // pixelToValue clamps the cursor to the plot, so dragging outside pins the point to the
    // nearest edge value.
    const QPointF value = pixelToValue(cursor.x(), cursor.y());
    selectedPoint->setLatitude(float(value.y()));
    selectedPoint->setLongitude(float(value.x()));
}

void AngleWidget::dragSpread(QPoint cursor)
{
    if (!selectedPoint)
        return;
    // The spread changes by the drag length, signed by the horizontal part. A drag 30 right and 40
    // down is 50 pixels and gives +50 / 50 * 360 * 0.1 = +36 degrees; the same drag leftwards
    // gives -36.
    const QPoint delta = cursor - mouseButtons.getLastPosition();
    const float sign = delta.x() < 0 ? -1.0f : 1.0f;
    const float distance = std::sqrt(float(delta.x() * delta.x() + delta.y() * delta.y()));
    const float change = sign * distance / spreadDragPixels * (maxLongitude - minLongitude) * spreadDragShare;
    // The spread never goes below 0.
    selectedPoint->setStandardDeviation(std::max(0.0f, selectedPoint->getStandardDeviation() + change));
}

void AngleWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // ruleChanged is emitted only when release returns true and a point is selected.
    if (mouseButtons.release(event) && selectedPoint)
        updateValue(selectedPoint);
}

void AngleWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    addPoint(event);
}

void AngleWidget::addPoint(QMouseEvent* event)
{
    if (!rule)
        return;
    // A left double click adds nothing: the relation record holds no angle to put the click in,
    // so it only re-reads the rule.
    if (event->button() == Qt::LeftButton) {
        // Re-reading rebuilds every point, which drops the selection and any angles dragged so
        // far.
        setRule(rule);
        return;
    }
    // Any other button only logs positionSampleLines results of samplePosition; the rule is not
    // changed.
    for (int i = 0; i < positionSampleLines; ++i)
        qDebug() << samplePosition(rule->getRelations());
}

void AngleWidget::keyPressEvent(QKeyEvent* event)
{
    // Keys other than Delete, and Delete with no selection, are marked ignored and so are not
    // handled here.
    if (!selectedPoint || event->key() != Qt::Key_Delete) {
        event->ignore();
        return;
    }
    removeSelectedPoint();
}

void AngleWidget::removeSelectedPoint()
{
    const QMessageBox::StandardButton answer
        = QMessageBox::question(nullptr, QStringLiteral("Confirmation"),
                                QStringLiteral("Do you really want to remove selected point?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The point may have gone while the box was open (a new rule shown meanwhile).
    if (answer != QMessageBox::Yes || !selectedPoint)
        return;
    // The points stand for the rule's relations, so the relation is what goes; the record itself
    // is not deleted, the rule window's relation forms may still point at it.
    if (rule)
        rule->removeRelation(selectedPoint->getRelation());
    // The point leaves the list before it is deleted, so no later paint or hit test reaches it.
    points.removeOne(selectedPoint);
    delete selectedPoint;
    selectedPoint = nullptr;
    update();
    // Even with a null point, updateValue emits ruleChanged for the rule.
    updateValue(nullptr);
}
