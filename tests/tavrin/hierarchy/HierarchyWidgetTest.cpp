// The hierarchy tree widget rendered into an image without an OpenGL context: layout, sorting,
// colours, selection by click on a zoomed view, the travelling marker, the view fit and the wheel.
#include "HierarchyTreeFixture.h"
#include "hierarchy/HierarchyWidget.h"
#include "hierarchy/Node.h"
#include "support/QtPrinters.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Opens the view state that the tests check against the layout formulas.
class HierarchyWidgetProbe : public HierarchyWidget
{
public:
    using HierarchyWidget::animationFrom;
    using HierarchyWidget::animationProgress;
    using HierarchyWidget::animationTo;
    using HierarchyWidget::viewOffset;
    using HierarchyWidget::zoom;
};

const QVector4D red(1, 0, 0, 1);
const QVector4D green(0, 1, 0, 1);
const QVector4D blue(0, 0, 1, 1);

// Allows one step per channel for rounding in painting; alpha is not compared.
bool near(QColor actual, QColor expected)
{
    return std::abs(actual.red() - expected.red()) <= 1 && std::abs(actual.green() - expected.green()) <= 1
        && std::abs(actual.blue() - expected.blue()) <= 1;
}

// A pixel inside the box's fill, clear of its outline and of the centred label.
QPoint fillPoint(const Node* node)
{
    // For the root box at (10, 127) this is (22, 137).
    return node->rect.topLeft() + QPoint(12, 10);
}

// Root 0 with two leaves 1 and 2, in a 600 x 300 widget coloured red, green and blue by id.
class HierarchyWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The size must be set before setRoot: the layout area (10, 10, 590, 290) used in the
        // tests below comes from this 600 × 300 size.
        widget.resize(600, 300);
        root = tree.add("root", 0);
        first = tree.add("x", 1, root);
        second = tree.add("y", 2, root);
        widget.setColors({red, green, blue});
    }

    // Records every typeSelected signal.
    void listenForSelections()
    {
        // The lambda has no receiver object, so the connection lasts as long as the widget.
        QObject::connect(&widget, &HierarchyWidget::typeSelected, [this](Type* type) { selections.push_back(type); });
    }
    // grab paints the widget into a pixmap although the widget is never shown.
    QImage render() { return widget.grab().toImage(); }
    QColor pixelAt(const QImage& image, QPoint point) { return image.pixelColor(point); }
    Node* node(int id) { return widget.findNode(id); }

    TypeTree tree;
    Type* root = nullptr;
    Type* first = nullptr;
    Type* second = nullptr;
    // Declared after the tree, so the widget and its nodes are destroyed before the Types they
    // point to.
    HierarchyWidgetProbe widget;
    std::vector<Type*> selections;
};

TEST_F(HierarchyWidgetTest, PaintsNothingBeforeTheFirstRoot)
{
    const QImage image = render();
    const QColor background = image.pixelColor(0, 0);
    // Samples every third pixel in each direction; all must match the top-left corner.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            ASSERT_EQ(image.pixelColor(x, y), background) << x << "," << y;
    }
}

// Area (10, 10, 590, 290); two leaves: top = 10 + (290 - 110) / 2 = 100. The root is centred
// on the two leaf bands (100 + 27), the leaves sit one column (210) to the right, 55 apart.
TEST_F(HierarchyWidgetTest, BoxesWhereTheLayoutPutsThem)
{
    widget.setRoot(root);
    const QImage image = render();

    // Boxes are 130 × 45: root top 127 = 100 + 27, second leaf 100 + 55 = 155, leaf column 10 +
    // 210 = 220.
    EXPECT_EQ(node(0)->rect, QRect(10, 127, 130, 45));
    EXPECT_EQ(node(1)->rect, QRect(220, 100, 130, 45));
    EXPECT_EQ(node(2)->rect, QRect(220, 155, 130, 45));
    EXPECT_TRUE(near(pixelAt(image, fillPoint(node(0))), Qt::red));
    EXPECT_TRUE(near(pixelAt(image, fillPoint(node(1))), Qt::green));
    EXPECT_TRUE(near(pixelAt(image, fillPoint(node(2))), Qt::blue));
    const QColor background = image.pixelColor(0, 0);
    // (75, 60) lies above the root's top edge at 127, and (400, 127) lies right of the leaves,
    // which end at x = 349.
    EXPECT_EQ(pixelAt(image, QPoint(75, 60)), background) << "above the root box";
    EXPECT_EQ(pixelAt(image, QPoint(400, 127)), background) << "right of the leaves";
    // Halfway along the curve to the first leaf: (139 + 3 * 216 + 3 * 143 + 220) / 8 = 179.5 and
    // (4 * 149.5 + 4 * 122.5) / 8 = 136.
    EXPECT_LT(pixelAt(image, QPoint(179, 136)).lightness(), background.lightness() - 40) << "curve to a child";
}

// Names compare by character code, so "A" (65) comes before "a" (97), which comes before "b" (98).
TEST_F(HierarchyWidgetTest, SortsSiblingsByCharacterCode)
{
    TypeTree names;
    Type* top = names.add("top", 0);
    names.add("b", 1, top);
    names.add("A", 2, top);
    names.add("a", 3, top);
    widget.setRoot(top);
    render();

    const QList<Node*> children = node(0)->children;
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children[0]->type->name, "A");
    EXPECT_EQ(children[1]->type->name, "a");
    EXPECT_EQ(children[2]->type->name, "b");
    EXPECT_LT(children[0]->rect.top(), children[1]->rect.top());
    EXPECT_LT(children[1]->rect.top(), children[2]->rect.top());
    // Three leaf bands take 165 units: 10 + (290 − 165) / 2 = 10 + 62 = 72 with integer division.
    EXPECT_EQ(children[0]->rect.top(), 72);
}

TEST_F(HierarchyWidgetTest, ClickOnAZoomedViewSelectsTheBoxUnderThePointer)
{
    widget.setRoot(root);
    render();
    // Zoom is set after the first paint, so clicks map to drawing coordinates divided by 2.
    widget.zoom = 2.0f;
    listenForSelections();

    struct Click
    {
        const char* name;
        QPoint position;
        int expectedSelected;
        int expectedSignals;
    };
    const Click clicks[] = {
        {"twice the first leaf's drawing coordinates", node(1)->rect.center() * 2, 1, 1},
        {"twice the root's", node(0)->rect.center() * 2, 0, 1},
        {"the second leaf's unzoomed centre: empty at zoom 2", node(2)->rect.center(), 0, 0},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.name);
        selections.clear();
        pressLeft(widget, click.position);
        // Checked before selections[0] is read, so an empty list never gets indexed.
        ASSERT_EQ(int(selections.size()), click.expectedSignals);
        if (click.expectedSignals) {
            EXPECT_EQ(selections[0], widget.findNode(click.expectedSelected)->type);
        }
        // A click on empty space sends no signal and keeps the earlier selection, which is the
        // root from the previous click.
        for (int id : {0, 1, 2})
            EXPECT_EQ(node(id)->selected, id == click.expectedSelected) << id;
    }
}

TEST_F(HierarchyWidgetTest, MarkerTravelsForwardOnlyAndEndsSelectingTheTargetSilently)
{
    widget.setRoot(root);
    // Selects without emitting, so the listener connected next starts with an empty record.
    widget.selectType(1, false);
    listenForSelections();

    widget.startAnimation(2, -1);
    ASSERT_EQ(widget.animationFrom, node(1));
    ASSERT_EQ(widget.animationTo, node(2));
    EXPECT_EQ(widget.animationProgress, 0.0f);

    widget.setAnimationProgress(0.7f);
    // The lower value is ignored: progress only moves forward.
    widget.setAnimationProgress(0.5f);
    EXPECT_FLOAT_EQ(widget.animationProgress, 0.7f);
    const QImage running = render();
    EXPECT_FALSE(near(pixelAt(running, fillPoint(node(0))), Qt::red)) << "boxes off the animation are dimmed";
    EXPECT_TRUE(near(pixelAt(running, fillPoint(node(1))), Qt::green));
    EXPECT_TRUE(near(pixelAt(running, fillPoint(node(2))), Qt::blue));

    // A value close to 1 ends the run: both ends are cleared, the target is selected, no signal is
    // sent and colours return.
    widget.setAnimationProgress(0.995f);
    EXPECT_EQ(widget.animationProgress, -1.0f);
    EXPECT_EQ(widget.animationFrom, nullptr);
    EXPECT_EQ(widget.animationTo, nullptr);
    EXPECT_TRUE(node(2)->selected);
    EXPECT_FALSE(node(1)->selected);
    EXPECT_TRUE(selections.empty());
    EXPECT_TRUE(near(pixelAt(render(), fillPoint(node(0))), Qt::red));
}

TEST_F(HierarchyWidgetTest, AnimationNeedsBothEnds)
{
    widget.setRoot(root);
    // With nothing selected there is no start, so the target is selected at once and no run
    // begins.
    widget.startAnimation(2, -1);
    EXPECT_EQ(widget.animationProgress, -1.0f) << "no selected node to start from";
    EXPECT_TRUE(node(2)->selected) << "the target is selected instead";

    // Unknown target 42 starts nothing and leaves animationTo null.
    widget.startAnimation(42, 1);
    EXPECT_EQ(widget.animationProgress, -1.0f);
    EXPECT_EQ(widget.animationTo, nullptr);
}

// Dragging with the left button sets the progress from the pointer's x; it only grows, and
// while it is above 0 every box is dimmed, until a position near the left edge ends it.
TEST_F(HierarchyWidgetTest, LeftDragWithoutAnimationDimsUntilItEnds)
{
    widget.setRoot(root);
    // The event button is NoButton and LeftButton is in the held buttons, which is how a move
    // during a drag arrives.
    sendMouse(widget, QEvent::MouseMove, QPoint(450, 50), Qt::NoButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(widget.animationProgress, 0.25f);
    const QImage dimmed = render();
    EXPECT_FALSE(near(pixelAt(dimmed, fillPoint(node(0))), Qt::red));
    EXPECT_FALSE(near(pixelAt(dimmed, fillPoint(node(1))), Qt::green));
    EXPECT_FALSE(near(pixelAt(dimmed, fillPoint(node(2))), Qt::blue));

    sendMouse(widget, QEvent::MouseMove, QPoint(3, 50), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(widget.animationProgress, -1.0f);
    EXPECT_TRUE(near(pixelAt(render(), fillPoint(node(1))), Qt::green));
}

TEST_F(HierarchyWidgetTest, NewRootEndsAnimationAndSelectionOfTheOldTree)
{
    widget.setRoot(root);
    widget.selectType(1, false);
    widget.startAnimation(2, -1);
    widget.setAnimationProgress(0.3f);

    TypeTree other;
    Type* otherRoot = other.add("other", 0);
    other.add("x", 1, otherRoot);
    // Replacing the root drops the old run and the old selection, so nothing points into the
    // replaced tree.
    widget.setRoot(otherRoot);

    EXPECT_EQ(widget.animationProgress, -1.0f);
    EXPECT_EQ(widget.animationFrom, nullptr);
    EXPECT_EQ(widget.animationTo, nullptr);
    EXPECT_FALSE(node(0)->selected);
    EXPECT_FALSE(node(1)->selected);
    // The new tree has no id 2, so findNode answers null.
    EXPECT_EQ(node(2), nullptr);
    const QImage image = render();
    EXPECT_TRUE(near(pixelAt(image, fillPoint(node(1))), Qt::green));
}

// Twenty leaves are 1090 units tall; the 290-unit area fits them at (290 - 20) / 1090, and the
// fit asked for by setRoot before the first paint waits for that paint.
TEST_F(HierarchyWidgetTest, FitsATallTreeOnTheFirstPaint)
{
    TypeTree tall;
    Type* top = tall.add("top", 0);
    for (int i = 1; i <= 20; ++i)
        tall.add(QString("leaf %1").arg(i, 2, 10, QChar('0')), i, top);
    widget.resize(400, 300);
    widget.setRoot(top);
    EXPECT_EQ(widget.zoom, 1.0f) << "nothing to fit to before the first paint";

    render();
    const float zoom = 270.0f / 1090.0f;
    EXPECT_FLOAT_EQ(widget.zoom, zoom);
    // 800 × 0.5 × 270 / 1090 ≈ 99.08, truncated by int to 99.
    EXPECT_EQ(widget.viewOffset, QPoint(0, int(800 * 0.5 * zoom)));
    for (int id = 0; id <= 20; ++id) {
        const QRect& box = node(id)->rect;
        // A box's screen edge is the view offset plus its drawing coordinate times zoom; each one
        // must stay within 0 to 300.
        const float top = widget.viewOffset.y() + box.top() * widget.zoom;
        const float bottom = widget.viewOffset.y() + (box.top() + box.height()) * widget.zoom;
        EXPECT_GE(top, 0.0f) << id;
        EXPECT_LE(bottom, 300.0f) << id;
    }
}

TEST_F(HierarchyWidgetTest, FitInATinyAreaKeepsAPositiveZoom)
{
    // Only 25 pixels of height leave almost nothing to fit into; the zoom still stays at or above
    // 0.1, the wheel's lower bound.
    widget.resize(300, 25);
    widget.setRoot(root);
    render();
    EXPECT_GE(widget.zoom, 0.1f);
}

TEST_F(HierarchyWidgetTest, WheelZoomStopsAtItsBounds)
{
    widget.setRoot(root);
    // A hundred notches are more than enough to reach either bound; the exact float comparisons
    // rely on clamping to the bound values.
    for (int i = 0; i < 100; ++i)
        sendWheel(widget, -120);
    EXPECT_EQ(widget.zoom, 0.1f);
    for (int i = 0; i < 100; ++i)
        sendWheel(widget, 120);
    EXPECT_EQ(widget.zoom, 3.0f);
    // A zero delta leaves the zoom unchanged.
    sendWheel(widget, 0);
    EXPECT_EQ(widget.zoom, 3.0f);
}

TEST_F(HierarchyWidgetTest, PathOfOneTypeColoursOnlyThatBox)
{
    widget.setRoot(root);
    widget.setPath({1});
    const QImage image = render();
    // The one type on the path is drawn dark red (0.5, 0, 0) instead of its own green.
    EXPECT_TRUE(near(pixelAt(image, fillPoint(node(1))), QColor::fromRgbF(0.5, 0, 0)));
    const QColor others = pixelAt(image, fillPoint(node(0)));
    EXPECT_FALSE(near(others, Qt::red));
    // Boxes off the path show equal red and green, a gray rather than their own colours.
    EXPECT_EQ(others.red(), others.green()) << "light gray over the background";
}

TEST_F(HierarchyWidgetTest, TypesBeyondTheColoursAreLightGray)
{
    // With a single colour only id 0 has one; ids beyond the list fall back to light gray.
    widget.setColors({red});
    widget.setRoot(root);
    const QImage image = render();
    EXPECT_TRUE(near(pixelAt(image, fillPoint(node(0))), Qt::red));
    EXPECT_TRUE(near(pixelAt(image, fillPoint(node(2))), Qt::lightGray));
}

TEST_F(HierarchyWidgetTest, FindsNodesByIdNameAndParent)
{
    widget.setRoot(root);
    EXPECT_EQ(widget.findNode(2)->type, second);
    EXPECT_EQ(widget.findNode(7), nullptr);
    EXPECT_EQ(widget.findNodeByName("x")->type, first);
    // Name lookup is case-sensitive: "X" does not find "x".
    EXPECT_EQ(widget.findNodeByName("X"), nullptr);
    EXPECT_EQ(widget.findParentNode(first)->type, root);
    // The root has no parent node.
    EXPECT_EQ(widget.findParentNode(root), nullptr);
}

} // namespace
