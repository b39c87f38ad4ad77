// The angle distribution editor: normalisation when a rule is shown, the mappings and their
// clamping, left and right drags, Delete, double clicks and what a grab() of the plot shows.
#include "modeling/gui/AngleWidget.h"
#include "modeling/gui/AngleControlPoint.h"
#include "PlotWidgetFixture.h"
#include "support/MessageCapture.h"
#include "support/ModalScript.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

using namespace plotwidget;

namespace {

// 30 pixels per 20 degrees on both axes, so ticks and their labels stay apart.
constexpr int plotWidth = 640;
constexpr int plotHeight = 600;

// Editor for the angle plot at the fixed 640 by 600 size. It passes the relation values to
// PlotEditor and repaints once, so each test can read the image and the point positions straight
// away.
struct AngleEditor : PlotEditor<AngleWidget>
{
    explicit AngleEditor(const std::vector<RuleWithRelations::Values>& values)
        : PlotEditor(values, QSize(plotWidth, plotHeight))
    {
        repaint();
    }

    // Presses and releases the left button on the same pixel, with no movement in between. This
    // selects the point without dragging it; a moving left drag would change its angles.
    void selectPoint(int index)
    {
        press(&widget, pointPixel(index), Qt::LeftButton);
        release(&widget, pointPixel(index), Qt::LeftButton);
    }
};

// Each case builds one relation per probability, all with spread 5. A positive sum is scaled to 1,
// so 1, 0.6 and 0.4 (sum 2) become 0.5, 0.3 and 0.2. A zero sum keeps its values, and no relations
// gives no points.
TEST(AngleWidgetTest, SetRuleBuildsOnePointPerRelationAndNormalisesPositiveSums)
{
    struct Case
    {
        const char* name;
        std::vector<float> probabilities;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"sum 2 is halved", {1.0f, 0.6f, 0.4f}, {0.5f, 0.3f, 0.2f}},
        {"sum 0 is left alone", {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"no relations", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RuleWithRelations::Values> values;
        for (float probability : c.probabilities)
            values.push_back({0.0f, 5.0f, probability});
        AngleEditor editor(values);
        ASSERT_EQ(editor.widget.getPoints().size(), int(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(editor.rule.relation(int(i))->getProbability(), c.expected[i]);
            // The point at each index must wrap the relation at the same index of the rule.
            EXPECT_EQ(editor.widget.getPoints()[int(i)]->getRelation(), editor.rule.relation(int(i)));
        }
    }
}

TEST(AngleWidgetTest, MappingsPutTheOriginAtTheCentreAndClampToThePlot)
{
    AngleEditor editor({});
    const QRectF plot = editor.widget.getPlotRect();
    // 100 pixels of width and 60 of height go to margins, leaving a 540 by 540 plot at (50, 10).
    EXPECT_EQ(plot, QRectF(50, 10, plotWidth - 100, plotHeight - 60));
    EXPECT_EQ(editor.widget.valueToPixel(0.0f, 0.0f), plot.center());
    // Longitude runs from -180 at the left to 180 at the right, and latitude from 90 at the top to
    // -90 at the bottom. Out-of-range values such as (500, -300) are clamped onto the frame
    // corner.
    EXPECT_EQ(editor.widget.valueToPixel(-180.0f, 90.0f), plot.topLeft());
    EXPECT_EQ(editor.widget.valueToPixel(500.0f, -300.0f), QPointF(plot.right(), plot.bottom()));
    for (QPointF value : {QPointF(0, 0), QPointF(-120, 45), QPointF(179, -89)}) {
        SCOPED_TRACE(value.x());
        const QPointF pixel = editor.widget.valueToPixel(float(value.x()), float(value.y()));
        const QPointF back = editor.widget.pixelToValue(float(pixel.x()), float(pixel.y()));
        EXPECT_NEAR(back.x(), value.x(), 1e-3);
        EXPECT_NEAR(back.y(), value.y(), 1e-3);
    }
}

// Case "inside" moves a quarter of the 540-pixel plot (135 pixels) right and up from the centre.
// Over 360 and 180 degrees this is longitude 90 and latitude 45. Cursors outside the plot clamp
// each axis to its end on its own.
TEST(AngleWidgetTest, LeftDragMovesThePointAndStopsAtThePlotsEdge)
{
    struct Case
    {
        const char* name;
        QPoint cursor;
        float longitude;
        float latitude;
    };
    const QRectF plot(50, 10, plotWidth - 100, plotHeight - 60);
    const Case cases[] = {
        {"inside", (plot.center() + QPointF(plot.width() / 4, -plot.height() / 4)).toPoint(), 90.0f, 45.0f},
        {"beyond the top left", QPoint(-100, -100), -180.0f, 90.0f},
        {"beyond the bottom right", QPoint(plotWidth + 100, plotHeight + 100), 180.0f, -90.0f},
        {"left of the plot at mid height", QPoint(10, int(plot.center().y())), -180.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AngleEditor editor({{0.0f, 10.0f, 1.0f}});
        QSignalSpy changed(&editor.widget, &AngleWidget::ruleChanged);
        drag(&editor.widget, editor.pointPixel(0), c.cursor, Qt::LeftButton);
        AngleControlPoint* point = editor.widget.getPoints()[0];
        EXPECT_NEAR(point->getLongitude(), c.longitude, 1e-3);
        EXPECT_NEAR(point->getLatitude(), c.latitude, 1e-3);
        // A left drag changes only the angles: the spread stays 10, and exactly one ruleChanged is
        // sent for the drag.
        EXPECT_EQ(editor.rule.relation(0)->getStandardDeviation(), 10.0f);
        EXPECT_EQ(changed.count(), 1);
        // The point's pixel position is only compared after a repaint, and it must match
        // valueToPixel for the clamped angles.
        editor.repaint();
        EXPECT_EQ(point->getPosition(), editor.widget.valueToPixel(c.longitude, c.latitude));
    }
}

// A 50-pixel move changes the spread by 36, whatever its direction. It is added when the move has
// no leftward part and subtracted when it goes left. For example, 50 minus 36 gives 14, while 10
// minus 36 is clamped to 0.
TEST(AngleWidgetTest, RightDragChangesTheSpreadByTheLengthOfTheMove)
{
    struct Case
    {
        const char* name;
        float spread;
        QPoint move;
        float expected;
    };
    const Case cases[] = {
        {"50 pixels down", 10.0f, QPoint(0, 50), 46.0f},
        {"50 pixels up: no horizontal part counts as positive", 10.0f, QPoint(0, -50), 46.0f},
        {"3-4-5 to the right", 0.0f, QPoint(30, 40), 36.0f},
        {"3-4-5 to the left", 50.0f, QPoint(-30, 40), 14.0f},
        {"never below 0", 10.0f, QPoint(-30, -40), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AngleEditor editor({{0.0f, c.spread, 1.0f}});
        // The point is selected with a left click before the right drag. The longitude check
        // afterwards shows the right drag leaves the angles alone.
        editor.selectPoint(0);
        const QPoint start = editor.pointPixel(0);
        drag(&editor.widget, start, start + c.move, Qt::RightButton);
        EXPECT_NEAR(editor.rule.relation(0)->getStandardDeviation(), c.expected, 1e-4);
        EXPECT_EQ(editor.widget.getPoints()[0]->getLongitude(), 0.0f);
    }
}

TEST(AngleWidgetTest, PlotHasTenLatitudeTicksAndNineteenLongitudeTicks)
{
    AngleEditor editor({});
    const QPointF origin = editor.widget.valueToPixel(0.0f, 0.0f);
    // Below the horizontal axis, above the tick labels: the ticks at -180 and 180 lie on the frame
    // and the one at 0 on the vertical axis.
    EXPECT_EQ(darkRunsInRow(editor.image, int(origin.y()) + 5, 0, plotWidth), 19);

    // This column lies 4 pixels left of the vertical axis. darkNear also checks the row below,
    // because the tick's pixel row may round either way.
    const int column = int(origin.x()) - 4;
    auto darkNear = [&](int y) {
        return isDark(editor.image.pixel(column, y)) || isDark(editor.image.pixel(column, y + 1));
    };
    // The 10 latitude ticks stand at -90, -70 and so on up to 90, every 20 degrees.
    for (int latitude = -90; latitude <= 90; latitude += 20) {
        SCOPED_TRACE(latitude);
        EXPECT_TRUE(darkNear(int(editor.widget.valueToPixel(0.0f, float(latitude)).y())));
    }
    // Between the ticks, at the even multiples of 20, the column is blank for 2 pixels either way.
    for (int latitude = -80; latitude <= 80; latitude += 20) {
        if (latitude == 0)
            continue; // the horizontal axis
        SCOPED_TRACE(latitude);
        const int y = int(editor.widget.valueToPixel(0.0f, float(latitude)).y());
        for (int dy = -2; dy <= 2; ++dy)
            EXPECT_FALSE(isDark(editor.image.pixel(column, y + dy)));
    }
}

TEST(AngleWidgetTest, SpreadIsDrawnAsACircleOfItsLatitudeSize)
{
    AngleEditor editor({{0.0f, 30.0f, 1.0f}});
    const QPointF centre = editor.widget.valueToPixel(0.0f, 0.0f);
    // A 30-degree spread is drawn with the latitude scale, 30/180 of the 540-pixel height, so 90
    // pixels.
    const double radius = 30.0 / 180.0 * editor.widget.getPlotRect().height();
    // Along the diagonal, away from both axes and the ticks: filled inside, white outside.
    auto onDiagonal = [&](double share) {
        // share times the radius is divided by sqrt(2) on each axis, so the sample lies at exactly
        // that share of the radius from the centre.
        const double offset = share * radius / std::sqrt(2.0);
        return editor.image.pixel((centre + QPointF(offset, -offset)).toPoint());
    };
    EXPECT_FALSE(isWhite(onDiagonal(0.9)));
    EXPECT_TRUE(isWhite(onDiagonal(1.1)));
}

TEST(AngleWidgetTest, DeleteRemovesTheRelationFromTheRuleWhenConfirmed)
{
    // The same setup runs twice, answering No and then Yes to the question Delete raises.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        AngleEditor editor({{0.0f, 10.0f, 0.5f}, {0.0f, 20.0f, 0.5f}});
        // Every point starts at the centre: move the first one out of the way of the second.
        drag(&editor.widget, editor.pointPixel(0), QPoint(500, 100), Qt::LeftButton);
        // Repaints after the drag so that the points' positions are up to date before the second
        // point is clicked.
        editor.repaint();
        editor.selectPoint(1);
        ASSERT_EQ(editor.widget.getSelectedPoint(), editor.widget.getPoints()[1]);
        QSignalSpy changed(&editor.widget, &AngleWidget::ruleChanged);

        // The fixture helper runs the deletion and gives the answer. ASSERT_NO_FATAL_FAILURE ends
        // this pass if the helper failed fatally.
        ASSERT_NO_FATAL_FAILURE(deleteSelectedPointAnswering(&editor.widget, answer));
        if (answer == QMessageBox::Yes) {
            // Yes removes the selected relation from the rule itself, clears the selection and
            // sends a single ruleChanged. No keeps both relations and sends nothing.
            EXPECT_EQ(editor.rule.rule.getRelations(), QList<ModelingRuleRelation*>({editor.rule.relation(0)}));
            EXPECT_EQ(editor.widget.getPoints().size(), 1);
            EXPECT_EQ(editor.widget.getSelectedPoint(), nullptr);
            EXPECT_EQ(changed.count(), 1);
            // The point does not come back when the rule is shown again.
            editor.widget.setRule(&editor.rule.rule);
            EXPECT_EQ(editor.widget.getPoints().size(), 1);
        } else {
            EXPECT_EQ(editor.rule.rule.getRelations().size(), 2);
            EXPECT_EQ(editor.widget.getPoints().size(), 2);
            EXPECT_EQ(changed.count(), 0);
        }
    }
}

TEST(AngleWidgetTest, KeysOtherThanDeleteAndDeleteWithoutSelectionDoNothing)
{
    AngleEditor editor({{0.0f, 10.0f, 1.0f}});
    // The script plays with no expected windows. Delete with nothing selected, and Space with a
    // selection, must open no dialog and remove nothing.
    ModalScript user;
    user.play(
        [&] {
            sendKey(&editor.widget, Qt::Key_Delete);
            editor.selectPoint(0);
            sendKey(&editor.widget, Qt::Key_Space);
        },
        {});
    EXPECT_EQ(user.unexpectedWindows(), QStringList()) << "no question";
    EXPECT_EQ(editor.rule.rule.getRelations().size(), 1);
}

TEST(AngleWidgetTest, DoubleClicksAddNoRelation)
{
    // A left double click adds no relation, but it rebuilds the points from the rule. The point
    // that was dragged away is back at longitude 0.
    AngleEditor editor({{0.0f, 10.0f, 1.0f}});
    drag(&editor.widget, editor.pointPixel(0), QPoint(500, 100), Qt::LeftButton);
    doubleClick(&editor.widget, QPoint(200, 200), Qt::LeftButton);
    EXPECT_EQ(editor.rule.rule.getRelations().size(), 1);
    // The rule is read again, so the dragged angles start over.
    ASSERT_EQ(editor.widget.getPoints().size(), 1);
    EXPECT_EQ(editor.widget.getPoints()[0]->getLongitude(), 0.0f);

    // MessageCapture collects the messages sent while it exists. A right double click must produce
    // exactly ten of them and still add no relation.
    MessageCapture capture;
    doubleClick(&editor.widget, QPoint(200, 200), Qt::RightButton);
    EXPECT_EQ(capture.messages().size(), 10);
    EXPECT_EQ(editor.rule.rule.getRelations().size(), 1);
}

} // namespace
