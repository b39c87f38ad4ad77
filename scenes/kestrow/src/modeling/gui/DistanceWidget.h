#pragma once

// The distance distribution editor of one rule: every relation is a control point on a plot of
// distance (horizontal, by magnitude) against probability (vertical). A left drag moves a point's
// distance, a right drag changes its spread (horizontal) and probability (vertical, down raises it),
// a left double click adds a relation, Delete removes one, Space flips between the summed kernel
// curve (distribution type 1) and one box per relation (any other type). Edits go straight into the
// rule's relation records.
//   - set-up and read-outs
//   - painting (plot, curve, markers, boxes, axes, titles)
//   - mouse and keyboard

#include "modeling/gui/EditorMouseButtons.h"

#include <QBrush>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QRectF>
#include <QWidget>
#include <vector>

class DistanceControlPoint;
class ModelingRule;

class DistanceWidget : public QWidget
{
    Q_OBJECT
public:
    DistanceWidget();
    ~DistanceWidget() override;

    // Rebuilds the points from the rule's relations, normalises their probabilities and sets the
    // plot's maximum distance to 1.2 times the largest |Distance|.
    void setRule(ModelingRule* rule);
    // 1 draws the summed kernel curve, any other value one box per relation.
    void setDistributionType(int type);

    int getDistributionType() const { return distributionType; }
    float getMaxDistance() const { return maxDistance; }
    QList<DistanceControlPoint*> getPoints() const { return points; }
    DistanceControlPoint* getSelectedPoint() const { return selectedPoint; }
    QList<float> getSamples() const { return samples; }
    // The plot area of the last paint, and the mappings into and out of it.
    QRectF getPlotRect() const { return plotRect; }
    QPointF valueToPixel(float distance, float probability) const;
    float pixelToValue(float x, float y) const;

public slots:
    void updateValue(DistanceControlPoint* point);

signals:
    void ruleChanged(ModelingRule* rule);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Painting
    void drawPlot(QPainter* painter, QPaintEvent* event);
    void drawCurve(QPainter* painter);
    void drawCurveMarkers(QPainter* painter, QPointF origin);
    void drawSamples(QPainter* painter);
    void drawBoxes(QPainter* painter, QPointF origin);
    void drawStemAndCap(QPainter* painter, QPointF base, float height);
    void drawPointCircle(QPainter* painter, DistanceControlPoint* point);
    void drawAxes(QPainter* painter, QPointF origin);
    void drawTitles(QPainter* painter);
    QPointF markerBase(const DistanceControlPoint* point, QPointF origin) const;
    float spreadWidth(const DistanceControlPoint* point) const;
    float stemHeight(const DistanceControlPoint* point) const;
    // The kernel histogram of the rule's relations over 0 to maxDistance; peak gets its largest bin.
    std::vector<float> computeHistogram(int bins, float& peak) const;

    // Mouse and keyboard
    void dragDistance(QPoint cursor);
    void dragSpreadAndProbability(QPoint cursor);
    void addPoint(QMouseEvent* event);
    float nextSample() const;
    void removeSelectedPoint();
    void setMaxDistance(float distance);
    void clearPoints();

    QBrush backgroundBrush;
    QBrush fillBrush;
    QFont font;
    QPen pointPen;
    QPen selectedPen;
    QPen textPen;
    QBrush markerBrush;
    QPen markerPen;
    ModelingRule* rule = nullptr;
    EditorMouseButtons mouseButtons;
    DistanceControlPoint* selectedPoint = nullptr;
    QList<DistanceControlPoint*> points;
    float maxDistance = 5.0f;
    float maxProbability = 1.1f;
    QRectF plotRect;
    QList<float> samples;
    int distributionType = 1;
};
