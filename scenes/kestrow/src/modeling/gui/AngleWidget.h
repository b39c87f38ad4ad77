#pragma once

// The angle distribution editor of one rule: every relation is a control point on a plot of
// longitude (horizontal, -180 to 180 degrees) against latitude (vertical, -90 to 90 degrees). A
// left drag moves a point's angles (kept by the editor only), a right drag changes its spread, the
// relation's StandardDeviation, drawn as a circle; Delete removes the relation from the rule.
//   - set-up and read-outs
//   - painting
//   - mouse and keyboard

#include "modeling/gui/EditorMouseButtons.h"

#include <QBrush>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QRectF>
#include <QWidget>

class AngleControlPoint;
class ModelingRule;

class AngleWidget : public QWidget
{
    Q_OBJECT
public:
    AngleWidget();
    ~AngleWidget() override;

    // Rebuilds the points from the rule's relations (each at longitude 0, latitude 0) and
    // normalises their probabilities.
    void setRule(ModelingRule* rule);

    QList<AngleControlPoint*> getPoints() const { return points; }
    AngleControlPoint* getSelectedPoint() const { return selectedPoint; }
    // The plot area of the last paint, and the mappings into and out of it; values are
    // (longitude, latitude).
    QRectF getPlotRect() const { return plotRect; }
    QPointF valueToNormalized(float longitude, float latitude) const;
    QPointF normalizedToValue(float u, float v) const;
    QPointF valueToPixel(float longitude, float latitude) const;
    QPointF pixelToValue(float x, float y) const;

public slots:
    void updateValue(AngleControlPoint* point);

signals:
    void ruleChanged(ModelingRule* rule);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Painting
    void drawPlot(QPainter* painter, QPaintEvent* event);
    void drawPoints(QPainter* painter);
    void drawAxes(QPainter* painter, QPointF origin);
    void drawTitlesAndFrame(QPainter* painter);

    // Mouse and keyboard
    void dragAngles(QPoint cursor);
    void dragSpread(QPoint cursor);
    void addPoint(QMouseEvent* event);
    void removeSelectedPoint();
    void clearPoints();

    QBrush backgroundBrush;
    QBrush fillBrush;
    QFont font;
    QPen pointPen;
    QPen selectedPen;
    QPen textPen;
    ModelingRule* rule = nullptr;
    EditorMouseButtons mouseButtons;
    AngleControlPoint* selectedPoint = nullptr;
    QList<AngleControlPoint*> points;
    float minLongitude = -180.0f;
    float maxLongitude = 180.0f;
    float minLatitude = -90.0f;
    float maxLatitude = 90.0f;
    QRectF plotRect;
};
