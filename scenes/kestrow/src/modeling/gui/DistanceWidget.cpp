/*
 * Draws the distance editor of one rule and edits its relations' Distance, StandardDeviation and
 * Probability through DistanceControlPoints. The horizontal axis runs from 0 to maxDistance, which
 * is set to 1.2 times the largest relation distance when a rule is set and changed by the wheel;
 * the vertical axis runs from 0 to maxProbability. Distribution type 1 draws a histogram curve
 * with spread markers and preview samples, and any other type draws one box per point. Each paint
 * stores plotRect and the points' pixel positions, and mouse presses hit-test against them. A left
 * double click adds a relation.
 */
#include "modeling/gui/DistanceWidget.h"

// Sections:
//   - set-up and read-outs
//   - painting
//   - mouse and keyboard

#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/PlacementSampling.h"
#include "modeling/gui/DistanceControlPoint.h"
#include "modeling/gui/EditorHelpers.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The plot's maximum distance never reaches 0 or below: the mappings divide by it. A rule without
// relations, or with all distances 0, and a wheel turned far down all end here.
constexpr float smallestMaxDistance = 1e-4f;
// maxDistance starts 20% beyond the farthest relation: a largest |Distance| of 5 gives an axis up
// to 6.
constexpr float maxDistanceMargin = 1.2f;
// Each wheel event changes maxDistance by this much, in distance units.
constexpr float wheelStep = 0.02f;
// The curve is drawn at 91% of its height, so its peak stays below the top of the plot.
constexpr float curveHeightFactor = 0.91f;
constexpr float pointRadius = 5.0f;
constexpr float sampleRadius = 1.0f;
// Distance of every preview sample that a non-left double click adds.
constexpr float previewSampleDistance = 0.05f;
// Scale factor used by both axes of a right drag.
const float sqrt2 = std::sqrt(2.0f);

QList<ModelingRuleRelation*> relationsOf(const ModelingRule* rule)
{
    // Null relations are dropped, so later code never dereferences one; a null rule gives an empty
    // list.
    QList<ModelingRuleRelation*> relations = rule ? rule->getRelations() : QList<ModelingRuleRelation*>();
    relations.removeAll(nullptr);
    return relations;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and read-outs

DistanceWidget::DistanceWidget()
    : backgroundBrush(QColor(255, 255, 255, 255))
    , pointPen(Qt::black, 1)
    , selectedPen(Qt::red, 1)
    , textPen(Qt::black)
    , markerBrush(Qt::red)
    , markerPen(Qt::red, 2)
{
    QLinearGradient gradient(QPointF(50, -20), QPointF(80, 20));
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(1.0, QColor(166, 206, 57, 255));
    fillBrush = QBrush(gradient);
    font.setPixelSize(16);
}

DistanceWidget::~DistanceWidget()
{
    clearPoints();
}

void DistanceWidget::setRule(ModelingRule* newRule)
{
    // A null rule is ignored, and the current rule and points stay.
    if (!newRule)
        return;
    rule = newRule;
    clearPoints();
    float largestDistance = 0.0f;
    for (ModelingRuleRelation* relation : relationsOf(rule)) {
        points.append(new DistanceControlPoint(relation));
        // Magnitudes are used because the plot shows |Distance|; a relation at -4 counts as 4.
        largestDistance = std::max(largestDistance, std::fabs(relation->getDistance()));
    }
    normalizeProbabilities(rule);
    // The axis is rescaled on every set, so adding a relation or showing the rule again discards
    // any wheel zoom.
    setMaxDistance(maxDistanceMargin * largestDistance);
    update();
}

void DistanceWidget::setDistributionType(int type)
{
    // Any value other than 1 draws boxes; Space toggles between 0 and 1.
    distributionType = type;
    update();
}

QPointF DistanceWidget::valueToPixel(float distance, float probability) const
{
    // No clamping is done, so a distance beyond maxDistance lands right of the plot. With
    // maxDistance 6 on a 600-pixel-wide plot, distance 3 lands 300 pixels from the left edge.
    // Probability counts up from the bottom edge.
    return QPointF(plotRect.left() + distance / maxDistance * plotRect.width(),
                   plotRect.top() + plotRect.height() - probability / maxProbability * plotRect.height());
}

// Only x is used, and the result is not clamped. A cursor left of the plot gives a negative
// distance, and one right of it gives a distance beyond maxDistance.
float DistanceWidget::pixelToValue(float x, float) const
{
    // A plot without width yields distance 0 instead of dividing by zero; the negated test also
    // catches a NaN width.
    if (!(plotRect.width() > 0.0))
        return 0.0f;
    return float((x - plotRect.left()) / plotRect.width()) * maxDistance;
}

void DistanceWidget::updateValue(DistanceControlPoint*)
{
    emit ruleChanged(rule);
}

void DistanceWidget::setMaxDistance(float distance)
{
    // Every path that sets the axis goes through this floor, including setRule and the wheel.
    maxDistance = std::max(distance, smallestMaxDistance);
}

void DistanceWidget::clearPoints()
{
    selectedPoint = nullptr;
    qDeleteAll(points);
    points.clear();
}

// ---------------------------------------------------------------------------------------------
// Painting

void DistanceWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawPlot(&painter, event);
}

void DistanceWidget::drawPlot(QPainter* painter, QPaintEvent* event)
{
    const QRect area = event->rect();
    // The right edge lies 20 pixels beyond the widget: the plot is meant to run to the border.
    plotRect = QRectF(area.x() + 70, area.y() + 10, area.width() - 50, area.height() - 60);
    painter->fillRect(area, backgroundBrush);
    painter->save();
    painter->setBrush(fillBrush);
    painter->setPen(pointPen);
    const QPointF origin = valueToPixel(0.0f, 0.0f);
    // Type 1 draws the curve, then the markers, then the samples; any other value draws boxes. The
    // axes are drawn on top of either.
    if (distributionType == 1) {
        drawCurve(painter);
        drawCurveMarkers(painter, origin);
        drawSamples(painter);
    } else {
        drawBoxes(painter, origin);
    }
    drawAxes(painter, origin);
    painter->restore();
    drawTitles(painter);
}

void DistanceWidget::drawCurve(QPainter* painter)
{
    // One histogram bin per pixel column of the plot; a plot narrower than one pixel draws no
    // curve.
    const int bins = int(plotRect.width());
    if (bins < 1)
        return;
    float peak = 0.0f;
    const std::vector<float> histogram = computeHistogram(bins, peak);
    // Nothing to scale against: every relation has spread 0 or weight 0.
    if (!(peak > 0.0f))
        return;
    // Each bin is step wide in distance: maxDistance 6 over 600 columns gives 0.01 per bin.
    const float step = maxDistance / float(bins);
    painter->setPen(pointPen);
    // The curve starts at distance 0, height 0, and each segment joins the top of the previous bin
    // to the top of the next.
    QPointF previous(0.0, 0.0);
    for (int i = 0; i < bins; ++i) {
        // Bins are scaled so the highest one reaches maxProbability before the 0.91 factor
        // applies.
        const float y = histogram[size_t(i)] / peak * maxProbability;
        const float x = float(previous.x()) + step;
        const QPointF p1 = valueToPixel(float(previous.x()), curveHeightFactor * float(previous.y()));
        const QPointF p2 = valueToPixel(x, curveHeightFactor * y);
        // A segment that would start left of the plot or end right of it is not drawn, and
        // previous is not moved on.
        if (p1.x() < plotRect.left() || p2.x() > plotRect.right())
            continue;
        painter->drawLine(p1 - QPointF(1, 0), p2 - QPointF(1, 0));
        previous = QPointF(x, y);
    }
}

void DistanceWidget::drawCurveMarkers(QPainter* painter, QPointF origin)
{
    for (DistanceControlPoint* point : points) {
        const QPointF base = markerBase(point, origin);
        // The base on the horizontal axis becomes the point's position, so hit testing finds
        // points at their axis foot, not at the cap.
        point->setPosition(base);
        painter->setPen(markerPen);
        if (point->getStandardDeviation() > 0.0f) {
            // The spread bar spans one StandardDeviation to each side of the base. For example,
            // spread 0.5 with maxDistance 6 on 600 pixels is 50 pixels each way.
            const float w = spreadWidth(point);
            painter->drawLine(QPointF(base.x() - w, base.y() - 3), QPointF(base.x() - w, base.y() + 3));
            painter->drawLine(QPointF(base.x() + w, base.y() - 3), QPointF(base.x() + w, base.y() + 3));
            painter->drawLine(QPointF(base.x() - w, base.y()), QPointF(base.x() + w, base.y()));
        }
        // The stem height is the probability on the vertical scale.
        const float h = stemHeight(point);
        drawStemAndCap(painter, base, h);
        const QString label = QStringLiteral("%1 [%2]")
                                  .arg(QString::number(double(point->getDistance()), 'f', 4),
                                       QString::number(double(point->getStandardDeviation()), 'f', 4));
        // The label shows the signed distance and spread, each to four decimals, above the cap.
        painter->drawText(QRectF(base.x() - 80, base.y() - h - 30, 160, 20), Qt::AlignLeft, label);
        drawPointCircle(painter, point);
    }
}

void DistanceWidget::drawSamples(QPainter* painter)
{
    painter->setBrush(markerBrush);
    // All samples share one row at this height.
    const float y = float(plotRect.top() + plotRect.height() / maxProbability);
    for (float sample : samples) {
        // Samples are placed with the horizontal scale and are not clamped to the plot.
        const float x = float(plotRect.left() + sample / maxDistance * plotRect.width());
        painter->drawEllipse(rectAround(QPointF(x, y), sampleRadius));
    }
}

void DistanceWidget::drawBoxes(QPainter* painter, QPointF origin)
{
    for (DistanceControlPoint* point : points) {
        const QPointF base = markerBase(point, origin);
        point->setPosition(base);
        const double x = base.x();
        const double y = base.y();
        const double w = spreadWidth(point);
        const float h = stemHeight(point);
        painter->setPen(pointPen);
        // The box runs from the axis up to the cap height, one spread to either side; with spread
        // 0 its sides fall onto the stem.
        painter->drawLine(QPointF(x - w, y), QPointF(x - w, y - h));
        painter->drawLine(QPointF(x - w, y - h), QPointF(x + w, y - h));
        painter->drawLine(QPointF(x + w, y - h), QPointF(x + w, y));
        painter->setPen(markerPen);
        drawStemAndCap(painter, base, h);
        drawPointCircle(painter, point);
    }
}

void DistanceWidget::drawStemAndCap(QPainter* painter, QPointF base, float height)
{
    painter->drawLine(QPointF(base.x() - 3, base.y() - height), QPointF(base.x() + 3, base.y() - height));
    painter->drawLine(QPointF(base.x(), base.y() - height), base);
}

void DistanceWidget::drawPointCircle(QPainter* painter, DistanceControlPoint* point)
{
    painter->setPen(point == selectedPoint ? selectedPen : pointPen);
    painter->drawEllipse(rectAround(point->getPosition(), pointRadius));
}

void DistanceWidget::drawAxes(QPainter* painter, QPointF origin)
{
    painter->setPen(pointPen);
    // Labels read 0% to 100% for probabilities 0 to 1, so they fill the axis only when
    // maxProbability is 1.
    for (int i = 0; i <= 100; i += 10) {
        const QPointF tick = valueToPixel(0.0f, float(i) / 100.0f);
        const int x = int(tick.x());
        const int y = int(tick.y());
        painter->drawLine(QPoint(x, y + 1), QPoint(x - 8, y));
        painter->drawText(QRect(x - 73, y - 10, 60, 20), Qt::AlignRight, QString::number(i) + QStringLiteral("%"));
    }
    int lastX = 0;
    // Ten ticks from 0; none at the maximum itself, so the axis ends at the last tick.
    for (int j = 0; j < 10; ++j) {
        // With maxDistance 6, the ticks read 0.00, 0.60, ..., 5.40.
        const float value = float(j) * maxDistance / 10.0f;
        const QPointF tick = valueToPixel(value, 0.0f);
        const int x = int(tick.x());
        const int y = int(tick.y());
        painter->drawLine(QPoint(x, y + 1), QPoint(x, y + 8));
        painter->drawText(QRect(x - 20, y + 8, 40, 20), Qt::AlignCenter, QString::asprintf("%.2f", double(value)));
        lastX = std::max(lastX, x);
    }
    const int originX = int(origin.x());
    const int originY = int(origin.y());
    painter->drawLine(QPoint(originX, int(plotRect.top())), QPoint(originX, int(plotRect.bottom())));
    painter->drawLine(QPoint(int(plotRect.left()), originY + 1), QPoint(lastX, originY + 1));
}

void DistanceWidget::drawTitles(QPainter* painter)
{
    painter->setPen(textPen);
    painter->setFont(font);
    const int left = int(plotRect.left());
    const int top = int(plotRect.top());
    painter->drawText(QRect(int(plotRect.right()) - 180, int(plotRect.bottom()) + 25, 130, 30), Qt::AlignRight,
                      QStringLiteral("distance"));
    // The rectangle is in rotated coordinates, and the second rotate restores the painter.
    painter->rotate(270);
    painter->drawText(QRect(left - 190, top - 15, 130, 30), Qt::AlignCenter, QStringLiteral("probability"));
    painter->rotate(-270);
}

QPointF DistanceWidget::markerBase(const DistanceControlPoint* point, QPointF origin) const
{
    // Points sit at |Distance|, so two relations of opposite sign and equal size overlap.
    return QPointF(plotRect.left() + std::fabs(point->getDistance()) / maxDistance * plotRect.width(), origin.y());
}

float DistanceWidget::spreadWidth(const DistanceControlPoint* point) const
{
    // The spread is converted to pixels with the same scale as distances.
    return float(point->getStandardDeviation() / maxDistance * plotRect.width());
}

float DistanceWidget::stemHeight(const DistanceControlPoint* point) const
{
    return float(point->getProbability() / maxProbability * plotRect.height());
}

std::vector<float> DistanceWidget::computeHistogram(int bins, float& peak) const
{
    // The returned array holds bins values; they are copied into the vector, and the array is
    // freed here with delete[].
    float* values = computeDistanceHistogram(relationsOf(rule), bins, maxDistance, peak);
    std::vector<float> histogram(values, values + std::max(bins, 0));
    delete[] values;
    return histogram;
}

// ---------------------------------------------------------------------------------------------
// Mouse and keyboard

void DistanceWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    mouseButtons.press(event);
    // Only a left press replaces the selection with what pointUnderCursor finds, so a right drag
    // works on the point picked before it.
    if (mouseButtons.isLeftPressed())
        selectedPoint = pointUnderCursor(points, event->pos(), pointRadius);
    update();
}

void DistanceWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (mouseButtons.isLeftPressed())
        dragDistance(event->pos());
    else if (mouseButtons.isRightPressed())
        dragSpreadAndProbability(event->pos());
    else
        return;
    // The last position is the origin of the next right-drag delta.
    mouseButtons.setLastPosition(event->pos());
    update();
}

void DistanceWidget::dragDistance(QPoint cursor)
{
    if (selectedPoint)
        selectedPoint->setDistance(pixelToValue(cursor.x(), cursor.y()));
}

void DistanceWidget::dragSpreadAndProbability(QPoint cursor)
{
    // Any right drag clears the preview samples, even when no point is selected.
    samples.clear();
    const QPoint delta = cursor - mouseButtons.getLastPosition();
    if (!selectedPoint)
        return;
    // Horizontal drag changes the spread and vertical drag changes the probability. 60 pixels
    // right adds sqrt2 / 10 ≈ 0.141 of maxDistance, about 0.85 when maxDistance is 6. Screen y is
    // not negated, so dragging down raises the probability.
    const float spread = selectedPoint->getStandardDeviation() + delta.x() * sqrt2 / 60.0f * maxDistance / 10.0f;
    const float probability = selectedPoint->getProbability() + delta.y() * sqrt2 / 40.0f * maxProbability / 10.0f;
    selectedPoint->setStandardDeviation(std::max(0.0f, spread));
    // The probability is held in [0, 1] and the spread at 0 or above before normalizeProbabilities
    // runs on the rule again.
    selectedPoint->setProbability(std::min(1.0f, std::max(0.0f, probability)));
    normalizeProbabilities(rule);
}

void DistanceWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (mouseButtons.release(event) && selectedPoint)
        updateValue(selectedPoint);
}

void DistanceWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    addPoint(event);
}

void DistanceWidget::addPoint(QMouseEvent* event)
{
    // A non-left double click only appends a preview sample, and the rule is not changed.
    if (event->button() != Qt::LeftButton) {
        samples.append(nextSample());
        return;
    }
    if (!rule)
        return;
    // The new relation starts at the clicked distance, which can be negative left of the plot.
    // setRule then rebuilds every point, drops the selection and rescales the axis.
    auto* relation = new ModelingRuleRelation();
    relation->setDistance(pixelToValue(event->pos().x(), event->pos().y()));
    rule->addRelation(relation);
    setRule(rule);
}

float DistanceWidget::nextSample() const
{
    return previewSampleDistance;
}

void DistanceWidget::wheelEvent(QWheelEvent* event)
{
    // Turning the wheel down (negative delta) widens the axis by 0.02, and turning it up narrows
    // it.
    const int delta = event->angleDelta().y();
    if (delta < 0)
        setMaxDistance(maxDistance + wheelStep);
    else if (delta > 0)
        setMaxDistance(maxDistance - wheelStep);
    update();
}

void DistanceWidget::keyPressEvent(QKeyEvent* event)
{
    // With no selection, every key is marked ignored, Space included.
    if (!selectedPoint) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        removeSelectedPoint();
        break;
    case Qt::Key_Space:
        // Toggles between the box view (0) and the curve view (1).
        setDistributionType(distributionType == 0 ? 1 : 0);
        break;
    default:
        event->ignore();
        break;
    }
}

void DistanceWidget::removeSelectedPoint()
{
    const QMessageBox::StandardButton answer
        = QMessageBox::question(nullptr, QStringLiteral("Confirmation"),
                                QStringLiteral("Do you really want to remove selected point?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The point may have gone while the box was open (a new rule shown meanwhile).
    if (answer != QMessageBox::Yes || !selectedPoint)
        return;
    // The record leaves the rule but is not deleted: the rule window's relation forms may still
    // point at it.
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
