// The relation form: the editors it is built with, how it shows a relation in display units, and
// which edits reach the record (only the focused editor, only its own field).
#include "modeling/gui/ModelingRuleRelationWidget.h"
#include "modeling/DisplayUnits.h"
#include "modeling/ModelingRuleRelation.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh form that is shown and active, plus an empty relation record, with the
// global displayScaleFactor set to 300. Shown lengths are therefore stored × 300 and typed lengths
// are divided by 300.
class ModelingRuleRelationWidgetTest : public ::testing::Test
{
protected:
    // The factor is set before any test fills the form. The form is shown and activated because
    // focus() asserts hasFocus(), which only holds in the active window. The ASSERT ends SetUp,
    // and with it the test, if activation never comes.
    void SetUp() override
    {
        // displayScaleFactor is a global shared with other tests, so the value found here is put
        // back in TearDown.
        savedFactor = displayScaleFactor;
        displayScaleFactor = 300.0f;
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    void TearDown() override { displayScaleFactor = savedFactor; }

    // Finds the editor by object name. It returns null when no child of that type has the name;
    // only the first test asserts on that, and the rest dereference the result directly.
    QDoubleSpinBox* doubleEditor(const char* name) const
    {
        return form.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
    }

    QSpinBox* closestIndex() const { return form.findChild<QSpinBox*>(QStringLiteral("closestIndex")); }

    // The form writes back only from the focused editor, so a test expecting a write must call
    // this first. An ASSERT inside a void helper returns only from the helper, so on failure the
    // test is marked failed but keeps running.
    void focus(QWidget* editor)
    {
        editor->setFocus();
        ASSERT_TRUE(editor->hasFocus());
    }

    // The initializer is never read, because SetUp overwrites it before TearDown uses it.
    float savedFactor = 0.1f;
    // Declared before form, so form is destroyed first and never outlives the record it points at.
    ModelingRuleRelation relation;
    ModelingRuleRelationWidget form;
};

TEST_F(ModelingRuleRelationWidgetTest, FormHoldsTheEditorsWithTheirRanges)
{
    // The designed title and size are checked on a widget that is never shown, so showing cannot
    // have changed them.
    const ModelingRuleRelationWidget hidden;
    EXPECT_EQ(hidden.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(hidden.size(), QSize(320, 406));
    struct Case
    {
        const char* name;
        double minimum;
        double maximum;
    };
    const Case cases[] = {
        {"distance", -1000, 1000},   {"pivotDistance", -1000, 1000}, {"probability", 0, 99.99},
        {"stdDev", 0, 99.99},        {"rotationX", -1, 1},           {"rotationY", -1, 1},
        {"rotationZ", -1, 1},        {"rotationW", -1, 1},           {"translationX", -1000, 1000},
        {"translationY", -1000, 1000}, {"translationZ", -1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDoubleSpinBox* editor = doubleEditor(c.name);
        ASSERT_NE(editor, nullptr);
        // Exact double comparison holds because the bounds are set as these literals.
        EXPECT_EQ(editor->minimum(), c.minimum);
        EXPECT_EQ(editor->maximum(), c.maximum);
        EXPECT_EQ(editor->decimals(), 5);
        EXPECT_EQ(editor->singleStep(), 1.0);
    }
    ASSERT_NE(closestIndex(), nullptr);
    // Only the minimum is checked. It must allow -1, which the ClosestIndex test stores.
    EXPECT_EQ(closestIndex()->minimum(), -1);
    const QLabel* caption = form.findChild<QLabel*>(QStringLiteral("label_6"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Rotation (Quaternion)"));
}

TEST_F(ModelingRuleRelationWidgetTest, ShowsLengthsInDisplayUnitsAndTheRestAsStored)
{
    // Worked through with the factor: 0.01 × 300 shows as 3.0, printed "3.00000" with five
    // decimals. Pivot 0.002 × 300 = 0.6 and translation z 0.5 × 300 = 150. Probability, deviation
    // and rotation are shown unscaled.
    relation.setDistance(0.01f);
    relation.setPivotsDistance(0.002f);
    relation.setProbability(0.5f);
    relation.setStandardDeviation(0.25f);
    relation.setClosestIndex(-1);
    // QQuaternion takes the scalar first, so w = 0.5 and (x, y, z) = (0.1, -0.2, 0.3), as the
    // cases expect.
    relation.setRotation(QQuaternion(0.5f, 0.1f, -0.2f, 0.3f));
    // The fourth component, 0, has no editor.
    relation.setTranslation(QVector4D(0.01f, -0.02f, 0.5f, 0.0f));
    form.setRelation(&relation);

    EXPECT_EQ(doubleEditor("distance")->text(), QStringLiteral("3.00000"));
    struct Case
    {
        const char* name;
        double shown;
    };
    const Case cases[] = {
        {"distance", 3.0},      {"pivotDistance", 0.6}, {"probability", 0.5}, {"stdDev", 0.25},
        {"rotationX", 0.1},     {"rotationY", -0.2},    {"rotationZ", 0.3},   {"rotationW", 0.5},
        {"translationX", 3.0},  {"translationY", -6.0},
        {"translationZ", 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tolerance is used because float values are scaled into doubles; 0.01f × 300 is not
        // exactly 3.
        EXPECT_NEAR(doubleEditor(c.name)->value(), c.shown, 1e-5);
    }
    EXPECT_EQ(closestIndex()->value(), -1);
}

TEST_F(ModelingRuleRelationWidgetTest, ValuesBeyondAnEditorsRangeAreShownClamped)
{
    // 5 × 300 = 1500 is clamped to the editor's 1000, and probability 150 is clamped to 99.99.
    // Filling must not write these clamped values back into the record.
    relation.setDistance(5.0f);
    relation.setProbability(150.0f);
    form.setRelation(&relation);
    EXPECT_EQ(doubleEditor("distance")->value(), 1000.0);
    EXPECT_EQ(doubleEditor("probability")->value(), 99.99);
    EXPECT_EQ(relation.getDistance(), 5.0f);
    EXPECT_EQ(relation.getProbability(), 150.0f);
}

TEST_F(ModelingRuleRelationWidgetTest, AFocusedEditStoresItsFieldFromDisplayUnits)
{
    struct Case
    {
        const char* name;
        double typed;
        std::function<float(const ModelingRuleRelation&)> stored;
        float expected;
    };
    // Lengths are divided by 300: 6 becomes 0.02, 3 becomes 0.01 and 150 becomes 0.5. Probability,
    // deviation and the quaternion scalar are stored as typed.
    const Case cases[] = {
        {"distance", 6.0, [](const ModelingRuleRelation& r) { return r.getDistance(); }, 0.02f},
        {"pivotDistance", 3.0, [](const ModelingRuleRelation& r) { return r.getPivotsDistance(); }, 0.01f},
        {"probability", 0.25, [](const ModelingRuleRelation& r) { return r.getProbability(); }, 0.25f},
        {"stdDev", 0.5, [](const ModelingRuleRelation& r) { return r.getStandardDeviation(); }, 0.5f},
        {"translationX", 3.0, [](const ModelingRuleRelation& r) { return r.getTranslation().x(); }, 0.01f},
        {"translationY", -6.0, [](const ModelingRuleRelation& r) { return r.getTranslation().y(); }, -0.02f},
        {"translationZ", 150.0, [](const ModelingRuleRelation& r) { return r.getTranslation().z(); }, 0.5f},
        {"rotationW", 0.5, [](const ModelingRuleRelation& r) { return r.getRotation().scalar(); }, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new default record each pass, so an earlier case's edit cannot satisfy a later one.
        ModelingRuleRelation edited;
        form.setRelation(&edited);
        focus(doubleEditor(c.name));
        // setValue emits the change at once; the record is expected to hold the value right after
        // this call returns.
        doubleEditor(c.name)->setValue(c.typed);
        EXPECT_NEAR(c.stored(edited), c.expected, 1e-7);
    }
}

TEST_F(ModelingRuleRelationWidgetTest, TypingIntoTheDistanceStoresItDividedByTheFactor)
{
    relation.setDistance(0.01f);
    form.setRelation(&relation);
    QDoubleSpinBox* distance = doubleEditor("distance");
    focus(distance);
    // Selecting all first makes "6" replace "3.00000" instead of being appended; 6 / 300 = 0.02.
    distance->selectAll();
    QTest::keyClicks(distance, QStringLiteral("6"));
    EXPECT_FLOAT_EQ(relation.getDistance(), 0.02f);
}

TEST_F(ModelingRuleRelationWidgetTest, OnlyTheFocusedEditorWrites)
{
    relation.setDistance(0.01f);
    form.setRelation(&relation);
    // With probability focused, the programmatic changes to distance and the closest index below
    // must leave the record alone; the index keeps -1.
    focus(doubleEditor("probability"));
    doubleEditor("distance")->setValue(9.0);
    closestIndex()->setValue(4);
    EXPECT_EQ(relation.getDistance(), 0.01f);
    EXPECT_EQ(relation.getClosestIndex(), -1);
}

TEST_F(ModelingRuleRelationWidgetTest, FillingTheFormWritesNothingBackWhateverHasFocus)
{
    ModelingRuleRelation first;
    form.setRelation(&first);
    // Focus stays on probability while the next setRelation refills the editor with the clamped
    // 99.99. Neither the new record nor the previous one may receive it, so first keeps its
    // default 1.0.
    focus(doubleEditor("probability"));
    relation.setProbability(150.0f);
    relation.setDistance(5.0f);
    form.setRelation(&relation);
    EXPECT_EQ(relation.getProbability(), 150.0f);
    EXPECT_EQ(relation.getDistance(), 5.0f);
    EXPECT_EQ(first.getProbability(), 1.0f);
}

TEST_F(ModelingRuleRelationWidgetTest, AnEditLeavesEveryOtherFieldAsStored)
{
    relation.setClosestIndex(-1);
    // These values lie outside what the editors show or hold. Pivot 10 × 300 = 3000 exceeds 1000,
    // scalar 2 exceeds 1, and translation w = 7 has no editor. The distance edit must write only
    // its own field, not copy every editor back.
    relation.setProbability(150.0f);
    relation.setPivotsDistance(10.0f);
    relation.setRotation(QQuaternion(2.0f, 0.0f, 0.0f, 0.0f));
    relation.setTranslation(QVector4D(0.01f, 0.02f, 0.03f, 7.0f));
    form.setRelation(&relation);
    focus(doubleEditor("distance"));
    doubleEditor("distance")->setValue(6.0);

    EXPECT_FLOAT_EQ(relation.getDistance(), 0.02f);
    EXPECT_EQ(relation.getClosestIndex(), -1);
    EXPECT_EQ(relation.getProbability(), 150.0f);
    EXPECT_EQ(relation.getPivotsDistance(), 10.0f);
    EXPECT_EQ(relation.getRotation(), QQuaternion(2.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(relation.getTranslation(), QVector4D(0.01f, 0.02f, 0.03f, 7.0f));
}

TEST_F(ModelingRuleRelationWidgetTest, ClosestIndexAcceptsMinusOneAndLargeIndices)
{
    relation.setClosestIndex(5);
    form.setRelation(&relation);
    focus(closestIndex());
    closestIndex()->setValue(-1);
    EXPECT_EQ(relation.getClosestIndex(), -1);
    // 250 is above QSpinBox's default maximum of 99, so the stored value shows that the editor's
    // maximum was raised.
    closestIndex()->setValue(250);
    EXPECT_EQ(relation.getClosestIndex(), 250);
}

TEST_F(ModelingRuleRelationWidgetTest, TheQuaternionIsStoredAsEnteredWithoutNormalising)
{
    form.setRelation(&relation);
    focus(doubleEditor("rotationX"));
    // The default record's rotation supplies w = 1, y = 0 and z = 0. Setting x to 1 gives (1, 1,
    // 0, 0), whose length is √(1 + 1), so no normalising took place.
    doubleEditor("rotationX")->setValue(1.0);
    const QQuaternion stored = relation.getRotation();
    EXPECT_EQ(stored, QQuaternion(1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(stored.length(), std::sqrt(2.0f));
}

TEST_F(ModelingRuleRelationWidgetTest, SetRelationWithNullRefillsFromTheHeldRelationOrDoesNothing)
{
    // With no relation held, setRelation(nullptr) has nothing to refill from, and the typed 42
    // stays.
    doubleEditor("distance")->setValue(42.0);
    form.setRelation(nullptr);
    EXPECT_EQ(form.getRelation(), nullptr);
    EXPECT_EQ(doubleEditor("distance")->value(), 42.0);

    form.setRelation(&relation);
    // The record is changed behind the form's back. setRelation(nullptr) keeps the held pointer
    // and refills, showing 0.01 × 300 = 3.
    relation.setDistance(0.01f);
    form.setRelation(nullptr);
    EXPECT_EQ(form.getRelation(), &relation);
    EXPECT_NEAR(doubleEditor("distance")->value(), 3.0, 1e-5);
}

TEST_F(ModelingRuleRelationWidgetTest, AFocusedEditWithoutARelationIsIgnored)
{
    // A focused edit with no record must neither crash nor attach a relation.
    focus(doubleEditor("distance"));
    doubleEditor("distance")->setValue(6.0);
    EXPECT_EQ(form.getRelation(), nullptr);
}

} // namespace
