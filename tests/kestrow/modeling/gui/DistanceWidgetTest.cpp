// The distance distribution editor: scaling and normalisation when a rule is shown, the pixel
// mappings, left and right drags, double clicks, the wheel, Delete and Space, and what a grab() of
// the painted plot shows (ticks, stems, degenerate plots).
#include "modeling/gui/DistanceWidget.h"
#include "modeling/gui/DistanceControlPoint.h"
#include "PlotWidgetFixture.h"
#include "support/ModalScript.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

using namespace plotwidget;

namespace {

// With the margins checked below, this leaves a 350 by 240 plot at (70, 10).
constexpr int plotWidth = 400;
constexpr int plotHeight = 300;

// Editor for the distance plot. It switches the widget to drawing type 1 before the first repaint,
// and keyboard tests expect type 1 to stay unless Space is pressed on a selection.
struct DistanceEditor : PlotEditor<DistanceWidget>
{
    explicit DistanceEditor(const std::vector<RuleWithRelations::Values>& values)
        : PlotEditor(values, QSize(plotWidth, plotHeight))
    {
        widget.setDistributionType(1);
        repaint();
    }

    // The result is rounded to a whole pixel. Tests that drag there read the actual distance back
    // through pixelToValue instead of using the value they asked for.
    QPoint pixelOf(float distance, float probability = 0.0f) const
    {
        return widget.valueToPixel(distance, probability).toPoint();
    }
};

TEST(DistanceWidgetTest, SetRuleScalesThePlotToTheLargestMagnitude)
{
    DistanceEditor editor({{0.01f, 0.0f, 1.0f}, {-0.03f, 0.0f, 1.0f}, {0.02f, 0.0f, 1.0f}});
    // The maximum is 1.2 times the largest magnitude, including negative distances: 1.2 × |-0.03|
    // = 0.036.
    EXPECT_FLOAT_EQ(editor.widget.getMaxDistance(), 1.2f * 0.03f);
    ASSERT_EQ(editor.widget.getPoints().size(), 3);
    EXPECT_EQ(editor.widget.getPoints()[1]->getRelation(), editor.rule.relation(1));
}

// Only a positive sum is scaled to 1: sum 4 gives 0.25, 0.25 and 0.5, and a single 0.3 becomes 1.
// Sums of 0 or -0.5 leave every value as stored.
TEST(DistanceWidgetTest, SetRuleNormalisesProbabilitiesOnlyWhenTheirSumIsPositive)
{
    struct Case
    {
        const char* name;
        std::vector<float> probabilities;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"sum 4", {1.0f, 1.0f, 2.0f}, {0.25f, 0.25f, 0.5f}},
        {"single relation", {0.3f}, {1.0f}},
        {"already 1", {0.4f, 0.6f}, {0.4f, 0.6f}},
        {"sum 0 is left alone", {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"negative sum is left alone", {-1.0f, 0.5f}, {-1.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RuleWithRelations::Values> values;
        for (float probability : c.probabilities)
            values.push_back({0.01f, 0.001f, probability});
        DistanceEditor editor(values);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(editor.rule.relation(int(i))->getProbability(), c.expected[i]);
    }
}

TEST(DistanceWidgetTest, MappingsRoundTripAndPutTheOriginAtTheBottomLeft)
{
    DistanceEditor editor({{0.05f, 0.0f, 1.0f}});
    const QRectF plot = editor.widget.getPlotRect();
    EXPECT_EQ(plot, QRectF(70, 10, plotWidth - 50, plotHeight - 60));
    // Distance 0 at probability 0 is the bottom-left corner. The maximum distance maps to the
    // right edge, and probability 1.1 maps to the top.
    EXPECT_EQ(editor.widget.valueToPixel(0.0f, 0.0f), QPointF(plot.left(), plot.bottom()));
    EXPECT_NEAR(editor.widget.valueToPixel(editor.widget.getMaxDistance(), 1.1f).x(), plot.right(), 1e-3);
    EXPECT_NEAR(editor.widget.valueToPixel(0.0f, 1.1f).y(), plot.top(), 1e-3);
    // The round trip holds to within 1e-6 even for -0.02, which maps to a pixel left of the plot.
    for (float distance : {0.0f, 0.013f, 0.03f, 0.06f, -0.02f}) {
        SCOPED_TRACE(distance);
        const QPointF pixel = editor.widget.valueToPixel(distance, 0.5f);
        EXPECT_NEAR(editor.widget.pixelToValue(float(pixel.x()), float(pixel.y())), distance, 1e-6);
    }
}

// The new distance is the cursor's plot distance times the sign of the stored one, with 0 counting
// as positive. A stored 0.03 dragged to -0.01 is stored as -0.01, and a stored -0.03 is stored as
// 0.01.
TEST(DistanceWidgetTest, LeftDragStoresTheDistanceWithTheRelationsSign)
{
    struct Case
    {
        const char* name;
        float stored;
        float target; // where the cursor ends, as a plot distance
        float expectedSign;
    };
    const Case cases[] = {
        {"positive to the right", 0.03f, 0.05f, 1.0f},
        {"negative keeps its sign", -0.03f, 0.05f, -1.0f},
        {"positive dragged left of the plot turns negative", 0.03f, -0.01f, 1.0f},
        {"negative dragged left of the plot turns positive", -0.03f, -0.01f, -1.0f},
        {"zero counts as positive", 0.0f, 0.04f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second relation far out keeps the plot wide enough for every target.
        DistanceEditor editor({{c.stored, 0.0f, 0.5f}, {0.1f, 0.0f, 0.5f}});
        QSignalSpy changed(&editor.widget, &DistanceWidget::ruleChanged);
        const QPoint target = editor.pixelOf(c.target);
        drag(&editor.widget, editor.pointPixel(0), target, Qt::LeftButton);
        // The expected value comes from the rounded target pixel, not from c.target.
        const float cursorDistance = editor.widget.pixelToValue(target.x(), target.y());
        EXPECT_FLOAT_EQ(editor.rule.relation(0)->getDistance(), c.expectedSign * cursorDistance);
        // The left drag leaves probability and the other relation alone. Its single ruleChanged
        // carries a pointer to the edited rule.
        EXPECT_FLOAT_EQ(editor.rule.relation(0)->getProbability(), 0.5f);
        EXPECT_FLOAT_EQ(editor.rule.relation(1)->getDistance(), 0.1f);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.first().first().value<ModelingRule*>(), &editor.rule.rule);
    }
}

TEST(DistanceWidgetTest, RightDragChangesSpreadAndProbabilityWithinTheirBounds)
{
    // The maximum distance is 1.2 × 0.05 = 0.06. Both relations start at probability 0.5 and
    // spread 0.002.
    DistanceEditor editor({{0.02f, 0.002f, 0.5f}, {0.05f, 0.002f, 0.5f}});
    const float maxDistance = editor.widget.getMaxDistance();
    const QPoint point = editor.pointPixel(0);
    press(&editor.widget, point, Qt::LeftButton);
    release(&editor.widget, point, Qt::LeftButton);
    ASSERT_EQ(editor.widget.getSelectedPoint(), editor.widget.getPoints()[0]);

    // 60 pixels to the right: the spread grows by sqrt(2) tenths of the maximum distance.
    press(&editor.widget, point, Qt::RightButton);
    // moveHolding moves without releasing, so all four steps belong to one right drag that starts
    // at the point.
    moveHolding(&editor.widget, point + QPoint(60, 0), Qt::RightButton);
    // The spread goes from 0.002 to 0.002 + 1.4142 × 0.06 / 10, about 0.010485.
    EXPECT_NEAR(editor.rule.relation(0)->getStandardDeviation(), 0.002f + std::sqrt(2.0f) * maxDistance / 10.0f,
                1e-6);
    EXPECT_FLOAT_EQ(editor.rule.relation(0)->getProbability(), 0.5f);

    // Far to the left: the spread stops at 0.
    moveHolding(&editor.widget, point + QPoint(-400, 0), Qt::RightButton);
    EXPECT_EQ(editor.rule.relation(0)->getStandardDeviation(), 0.0f);

    // Far up: the probability stops at 0, and the other relation takes all of it.
    moveHolding(&editor.widget, point + QPoint(-400, -2000), Qt::RightButton);
    EXPECT_EQ(editor.rule.relation(0)->getProbability(), 0.0f);
    EXPECT_FLOAT_EQ(editor.rule.relation(1)->getProbability(), 1.0f);

    // Far down: it stops at 1 before normalisation, so both end at one half.
    moveHolding(&editor.widget, point + QPoint(-400, 2000), Qt::RightButton);
    EXPECT_FLOAT_EQ(editor.rule.relation(0)->getProbability(), 0.5f);
    EXPECT_FLOAT_EQ(editor.rule.relation(1)->getProbability(), 0.5f);
    release(&editor.widget, point, Qt::RightButton);
}

// With one relation dragged to probability 0, the sum is 0. EXPECT_EQ against 0 also fails for
// NaN, and the repaint then draws this zero-sum rule.
TEST(DistanceWidgetTest, RightDragOfTheOnlyRelationToZeroLeavesNoNotANumber)
{
    DistanceEditor editor({{0.02f, 0.002f, 1.0f}});
    const QPoint point = editor.pointPixel(0);
    press(&editor.widget, point, Qt::LeftButton);
    release(&editor.widget, point, Qt::LeftButton);
    drag(&editor.widget, point, point + QPoint(0, -2000), Qt::RightButton);
    EXPECT_EQ(editor.rule.relation(0)->getProbability(), 0.0f);
    editor.repaint();
}

// The new relation takes half of the probability at the cursor's distance and has closest index
// -1. The two 0.5 relations drop to 0.25 each, and relationsChanged fires once.
TEST(DistanceWidgetTest, LeftDoubleClickAddsARelationAndHalvesTheOthers)
{
    DistanceEditor editor({{0.01f, 0.0f, 0.5f}, {0.03f, 0.0f, 0.5f}});
    QSignalSpy relationsChanged(&editor.rule.rule, &ModelingRule::relationsChanged);
    const QPoint cursor = editor.pixelOf(0.02f);
    doubleClick(&editor.widget, cursor, Qt::LeftButton);

    const QList<ModelingRuleRelation*> relations = editor.rule.rule.getRelations();
    ASSERT_EQ(relations.size(), 3);
    EXPECT_EQ(relationsChanged.count(), 1);
    EXPECT_FLOAT_EQ(relations[0]->getProbability(), 0.25f);
    EXPECT_FLOAT_EQ(relations[1]->getProbability(), 0.25f);
    EXPECT_FLOAT_EQ(relations[2]->getProbability(), 0.5f);
    EXPECT_FLOAT_EQ(relations[2]->getDistance(), editor.widget.pixelToValue(cursor.x(), cursor.y()));
    EXPECT_EQ(relations[2]->getClosestIndex(), -1);
    EXPECT_EQ(editor.widget.getPoints().size(), 3);
    // The maximum stays 1.2 × 0.03 = 0.036 after the relation at 0.02 is added.
    EXPECT_FLOAT_EQ(editor.widget.getMaxDistance(), 1.2f * 0.03f);
}

// A right double click records one preview sample and adds no relation. A right drag over empty
// plot at (200, 100) then empties the samples.
TEST(DistanceWidgetTest, RightDoubleClickAddsAPreviewSampleThatARightDragClears)
{
    DistanceEditor editor({{0.01f, 0.0f, 1.0f}});
    doubleClick(&editor.widget, editor.pixelOf(0.02f), Qt::RightButton);
    EXPECT_EQ(editor.rule.rule.getRelations().size(), 1);
    EXPECT_EQ(editor.widget.getSamples(), QList<float>({0.05f}));
    drag(&editor.widget, QPoint(200, 100), QPoint(210, 100), Qt::RightButton);
    EXPECT_TRUE(editor.widget.getSamples().isEmpty());
}

TEST(DistanceWidgetTest, WheelMovesTheMaximumButNeverToZeroOrBelow)
{
    DistanceEditor editor({{0.05f, 0.0f, 1.0f}});
    // One wheel step of -120 moves the maximum from 0.06 to 0.08.
    turnWheel(&editor.widget, -120);
    EXPECT_FLOAT_EQ(editor.widget.getMaxDistance(), 0.08f);
    // Ten steps the other way must leave the maximum positive and the mapping finite, so nothing
    // divides by zero.
    for (int i = 0; i < 10; ++i)
        turnWheel(&editor.widget, 120);
    EXPECT_GT(editor.widget.getMaxDistance(), 0.0f);
    editor.repaint();
    const QPointF pixel = editor.widget.valueToPixel(0.05f, 0.0f);
    EXPECT_TRUE(std::isfinite(pixel.x()));
}

TEST(DistanceWidgetTest, DegenerateRulesAndSizesPaintWithAPositiveMaximum)
{
    struct Case
    {
        const char* name;
        std::vector<RuleWithRelations::Values> values;
        QSize size;
    };
    const Case cases[] = {
        {"no relations", {}, QSize(plotWidth, plotHeight)},
        {"all distances zero", {{0.0f, 0.01f, 1.0f}, {0.0f, 0.0f, 1.0f}}, QSize(plotWidth, plotHeight)},
        {"every spread zero, so the curve has no peak", {{0.02f, 0.0f, 1.0f}}, QSize(plotWidth, plotHeight)},
        {"plot narrower than a pixel", {{0.02f, 0.01f, 1.0f}}, QSize(40, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleWithRelations rule(c.values);
        // Each case uses its own widget so it can be resized, down to 40 by 40, before setRule.
        // The grab must come back at that size, and no probability may become NaN.
        DistanceWidget widget;
        widget.resize(c.size);
        widget.setRule(&rule.rule);
        widget.setDistributionType(1);
        EXPECT_GT(widget.getMaxDistance(), 0.0f);
        const QImage image = widget.grab().toImage();
        EXPECT_EQ(image.size(), c.size);
        for (ModelingRuleRelation* relation : rule.rule.getRelations())
            EXPECT_FALSE(std::isnan(relation->getProbability()));
    }
}

TEST(DistanceWidgetTest, ARuleWithProbabilitiesSummingToZeroIsUnchangedAfterOpening)
{
    // Both probabilities are 0. After drawing type 0 is shown and painted, every stored value must
    // be exactly as given.
    DistanceEditor editor({{0.01f, 0.002f, 0.0f}, {0.02f, 0.003f, 0.0f}});
    editor.widget.setDistributionType(0);
    editor.repaint();
    const float expected[][3] = {{0.01f, 0.002f, 0.0f}, {0.02f, 0.003f, 0.0f}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(editor.rule.relation(i)->getDistance(), expected[i][0]);
        EXPECT_EQ(editor.rule.relation(i)->getStandardDeviation(), expected[i][1]);
        EXPECT_EQ(editor.rule.relation(i)->getProbability(), expected[i][2]);
    }
}

TEST(DistanceWidgetTest, PlotHasElevenProbabilityTicksAndTenDistanceTicks)
{
    DistanceEditor editor({{0.05f, 0.0f, 1.0f}});
    const QRectF plot = editor.widget.getPlotRect();
    const int originY = int(plot.bottom());
    // Left of the vertical axis, between the tick labels and the axis, down to just below 0%.
    EXPECT_EQ(darkRunsInColumn(editor.image, int(plot.left()) - 4, 0, originY + 4), 11);
    // Below the horizontal axis, under the point circles and above the tick labels.
    EXPECT_EQ(darkRunsInRow(editor.image, originY + 7, int(plot.left()) - 5, plotWidth), 10);
    const int tenthTick = int(editor.widget.valueToPixel(0.9f * editor.widget.getMaxDistance(), 0.0f).x());
    EXPECT_TRUE(isDark(editor.image.pixel(tenthTick, originY + 7)) || isDark(editor.image.pixel(tenthTick - 1, originY + 7)));
    const int hundredPercent = int(editor.widget.valueToPixel(0.0f, 1.0f).y());
    // The axis tops out at 1.1, so 100% sits 240 / 1.1 ≈ 218 pixels above the bottom at 250, near
    // y = 32.
    EXPECT_NEAR(hundredPercent, plot.bottom() - plot.height() / 1.1, 1.0);
    EXPECT_TRUE(isDark(editor.image.pixel(int(plot.left()) - 4, hundredPercent))
                || isDark(editor.image.pixel(int(plot.left()) - 4, hundredPercent + 1)));
}

TEST(DistanceWidgetTest, StemsStandWhereTheRelationsAreInBothDrawings)
{
    // Runs for drawing type 1 and then type 0. Each stem is checked at half its height: 0.25 / 1.1
    // × 240 ≈ 54.5 pixels, sampled about 27 pixels above the axis.
    for (int type : {1, 0}) {
        SCOPED_TRACE(type);
        DistanceEditor editor({{0.01f, 0.0f, 0.25f}, {-0.03f, 0.0f, 0.75f}});
        editor.widget.setDistributionType(type);
        editor.repaint();
        const double originY = editor.widget.getPlotRect().bottom();
        const double height = editor.widget.getPlotRect().height();
        for (int i = 0; i < 2; ++i) {
            const ModelingRuleRelation* relation = editor.rule.relation(i);
            const double stem = relation->getProbability() / 1.1 * height;
            // The stem for the relation at -0.03 stands at its magnitude, 0.03, on the positive
            // axis.
            const int x = int(editor.widget.valueToPixel(std::fabs(relation->getDistance()), 0.0f).x());
            const int y = int(originY - stem / 2.0);
            EXPECT_TRUE(isRed(editor.image.pixel(x, y))) << "relation " << i;
            EXPECT_TRUE(isWhite(editor.image.pixel(x + 10, y))) << "relation " << i;
        }
        // Half-way between the two stems, below the lower cap, nothing is drawn.
        const int between = int(editor.widget.valueToPixel(0.02f, 0.0f).x());
        EXPECT_TRUE(isWhite(editor.image.pixel(between, int(originY - 0.1 * height))));
    }
}

TEST(DistanceWidgetTest, CurveIsDrawnOnlyInTheNormalDrawing)
{
    DistanceEditor editor({{0.02f, 0.01f, 1.0f}});
    const QRectF plot = editor.widget.getPlotRect();
    // Counts dark, non-red pixels inside the plot, keeping 2 pixels away from both axes so the
    // axes and stems do not count.
    auto darkPixelsAboveAxis = [&](const QImage& image) {
        int count = 0;
        for (int y = int(plot.top()); y < int(plot.bottom()) - 2; ++y) {
            for (int x = int(plot.left()) + 2; x < plotWidth; ++x)
                count += isDark(image.pixel(x, y)) && !isRed(image.pixel(x, y)) ? 1 : 0;
        }
        return count;
    };
    const int withCurve = darkPixelsAboveAxis(editor.image);
    editor.widget.setDistributionType(0);
    editor.repaint();
    const int withBoxes = darkPixelsAboveAxis(editor.image);
    EXPECT_GT(withCurve, 0);
    // Type 1 must draw something above the axis, and type 0 must give a different count.
    EXPECT_NE(withCurve, withBoxes);
}

TEST(DistanceWidgetTest, DeleteRemovesTheSelectedRelationOnlyWhenConfirmed)
{
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        DistanceEditor editor({{0.01f, 0.0f, 0.5f}, {0.03f, 0.0f, 0.5f}});
        QSignalSpy changed(&editor.widget, &DistanceWidget::ruleChanged);
        press(&editor.widget, editor.pointPixel(0), Qt::LeftButton);
        release(&editor.widget, editor.pointPixel(0), Qt::LeftButton);
        // Clears the ruleChanged signals the selecting click may have sent, so the count covers
        // only the deletion.
        changed.clear();

        ASSERT_NO_FATAL_FAILURE(deleteSelectedPointAnswering(&editor.widget, answer));
        if (answer == QMessageBox::Yes) {
            // Only the second relation remains. The repaint below then paints the reduced or
            // unchanged set.
            EXPECT_EQ(editor.rule.rule.getRelations(), QList<ModelingRuleRelation*>({editor.rule.relation(1)}));
            EXPECT_EQ(editor.widget.getPoints().size(), 1);
            EXPECT_EQ(editor.widget.getSelectedPoint(), nullptr);
            EXPECT_EQ(changed.count(), 1);
        } else {
            EXPECT_EQ(editor.rule.rule.getRelations().size(), 2);
            EXPECT_EQ(editor.widget.getPoints().size(), 2);
            EXPECT_EQ(changed.count(), 0);
        }
        editor.repaint();
    }
}

TEST(DistanceWidgetTest, KeysDoNothingWithoutASelectedPoint)
{
    DistanceEditor editor({{0.01f, 0.0f, 1.0f}});
    ModalScript user;
    user.play(
        [&] {
            sendKey(&editor.widget, Qt::Key_Delete);
            sendKey(&editor.widget, Qt::Key_Space);
        },
        {});
    EXPECT_EQ(user.unexpectedWindows(), QStringList()) << "no question";
    EXPECT_EQ(editor.rule.rule.getRelations().size(), 1);
    // With nothing selected, Space keeps drawing type 1 and Delete opens no question.
    EXPECT_EQ(editor.widget.getDistributionType(), 1);
}

TEST(DistanceWidgetTest, SpaceFlipsTheDrawingButNotTheRule)
{
    DistanceEditor editor({{0.01f, 0.0f, 1.0f}});
    // Sets the rule's distance distribution separately from the widget's drawing type. The final
    // check shows Space changes only the widget.
    editor.rule.rule.setDistanceDistribution(1);
    press(&editor.widget, editor.pointPixel(0), Qt::LeftButton);
    release(&editor.widget, editor.pointPixel(0), Qt::LeftButton);
    sendKey(&editor.widget, Qt::Key_Space);
    EXPECT_EQ(editor.widget.getDistributionType(), 0);
    sendKey(&editor.widget, Qt::Key_Space);
    EXPECT_EQ(editor.widget.getDistributionType(), 1);
    // From 1 Space gives 0 and from 0 it gives 1. From 2 it also gives 0.
    editor.widget.setDistributionType(2);
    sendKey(&editor.widget, Qt::Key_Space);
    EXPECT_EQ(editor.widget.getDistributionType(), 0);
    EXPECT_EQ(editor.rule.rule.getDistanceDistribution(), 1);
}

TEST(DistanceWidgetTest, PressOutsideEveryPointClearsTheSelection)
{
    DistanceEditor editor({{0.01f, 0.0f, 1.0f}});
    press(&editor.widget, editor.pointPixel(0), Qt::LeftButton);
    release(&editor.widget, editor.pointPixel(0), Qt::LeftButton);
    ASSERT_NE(editor.widget.getSelectedPoint(), nullptr);
    // (300, 50) lies away from the only point, so the press clears the selection and leaves the
    // distance at 0.01.
    press(&editor.widget, QPoint(300, 50), Qt::LeftButton);
    release(&editor.widget, QPoint(300, 50), Qt::LeftButton);
    EXPECT_EQ(editor.widget.getSelectedPoint(), nullptr);
    EXPECT_FLOAT_EQ(editor.rule.relation(0)->getDistance(), 0.01f);
}

} // namespace
