// The kinds of value a command key takes: what each accepts of typed text, of the values forms
// send (booleans, numbers, item texts, colour names) and of a bare key.
#include "commands/CommandValueKind.h"

#include <gtest/gtest.h>

namespace {

// Table-driven checks of CommandValueKind, one row per value. Each KindCase row pairs a kind made
// by one of its factories with a value and says whether accepts() should take it. The value is
// either text as typed or a QVariant of the type a form control sends. The parameterised test runs
// accepts on every row. The last test checks the text expectation() gives for each kind and the
// bounds a whole-number kind reports.
struct KindCase
{
    // Becomes the generated test name through the naming lambda of the instantiation, so each name
    // must be a unique identifier. PrintTo also prints it.
    const char* name;
    CommandValueKind kind;
    // A string literal here becomes a QString variant, the same as typed text. Other literals keep
    // their own type, bool, double or int, the same as values from check boxes, spin boxes and
    // sliders.
    QVariant value;
    bool accepted;
};

// gtest finds this by argument-dependent lookup in the same namespace. Failure output then shows
// the row's name instead of the raw bytes of the struct.
void PrintTo(const KindCase& row, std::ostream* out)
{
    *out << row.name;
}

class CommandValueKindTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(CommandValueKindTest, AcceptsOnlyValuesOfItsKind)
{
    // Compared both ways, so a kind that takes too much fails on its false rows and one that takes
    // too little fails on its true rows.
    EXPECT_EQ(GetParam().accepted, GetParam().kind.accepts(GetParam().value));
}

// These kinds are defined above the instantiation, so within this translation unit they are
// initialised before the rows copy them.
const CommandValueKind toggle = CommandValueKind::toggle();
const CommandValueKind number = CommandValueKind::number();
// Both bounds are inclusive: the rows take "0" and "10000" but reject "-1" and "10001".
const CommandValueKind seed = CommandValueKind::wholeNumber(0, 10000);
const CommandValueKind signedRange = CommandValueKind::wholeNumber(-5, 5);
// A choice with no items whose third argument allows an index. It still rejects "0" because there
// is no item at index 0, yet it takes the empty text.
const CommandValueKind emptyList = CommandValueKind::choice({}, Qt::CaseSensitive, true);
// With the default arguments, matching is case-sensitive and no index is taken: "Rotation" and "1"
// are both rejected.
const CommandValueKind modes = CommandValueKind::choice({"translation", "rotation", "scale"});
// This kind is case-insensitive and takes an index. With two items, "1" is taken and "2" is beyond
// the list.
const CommandValueKind items = CommandValueKind::choice({"Ghosting", "Contours"}, Qt::CaseInsensitive, true);
const CommandValueKind colour = CommandValueKind::color();
// A default-constructed, invalid QVariant, the value of a bare key. Every kind but text() rejects
// it.
const QVariant bare;

// The naming lambda turns each row's name into the test's suffix, such as
// Values/CommandValueKindTest.SwitchBare.
INSTANTIATE_TEST_SUITE_P(
    Values, CommandValueKindTest,
    ::testing::Values(
        KindCase{"SwitchTypedTrue", toggle, "true", true}, KindCase{"SwitchTypedFalse", toggle, "false", true},
        KindCase{"SwitchAnyCase", toggle, "False", true}, KindCase{"SwitchTypedOne", toggle, "1", true},
        KindCase{"SwitchFromCheckBox", toggle, false, true}, KindCase{"SwitchMisspelt", toggle, "flase", false},
        KindCase{"SwitchTypedTwo", toggle, "2", false}, KindCase{"SwitchBare", toggle, bare, false},
        KindCase{"NumberTyped", number, "-0.375", true}, KindCase{"NumberExponent", number, "3e-05", true},
        KindCase{"NumberFromSpinBox", number, 2.0, true}, KindCase{"NumberFromSlider", number, 40, true},
        KindCase{"NumberText", number, "abc", false}, KindCase{"NumberInfinite", number, "inf", false},
        KindCase{"NumberSwitchWord", number, "true", false}, KindCase{"NumberBare", number, bare, false},
        KindCase{"WholeTyped", seed, "7", true}, KindCase{"WholeAtMinimum", seed, "0", true},
        KindCase{"WholeAtMaximum", seed, "10000", true}, KindCase{"WholeBelowRange", seed, "-1", false},
        KindCase{"WholeAboveRange", seed, "10001", false}, KindCase{"WholeFraction", seed, "7.5", false},
        // QString::toInt, which the controls read typed text with, reads these as 0.
        KindCase{"WholeWithDecimals", seed, "7.0", false}, KindCase{"WholeExponent", seed, "1e3", false},
        KindCase{"WholeHugeExponent", seed, "1e300", false},
        KindCase{"WholeBeyondInt", seed, "99999999999", false},
        KindCase{"WholeNegativeInRange", signedRange, "-5", true},
        KindCase{"WholeNegativeBelowRange", signedRange, "-6", false},
        KindCase{"WholeFromSpinBox", seed, 5.0, true}, KindCase{"WholeFractionFromForm", seed, 2.5, false},
        KindCase{"WholeFromSlider", seed, 40, true}, KindCase{"WholeFromFormOutOfRange", seed, 20000, false},
        KindCase{"WholeText", seed, "abc", false}, KindCase{"WholeSwitchWord", seed, "true", false},
        KindCase{"WholeBare", seed, bare, false},
        KindCase{"ChoiceWord", modes, "rotation", true}, KindCase{"ChoiceMisspelt", modes, "rotaton", false},
        KindCase{"ChoiceOtherCase", modes, "Rotation", false}, KindCase{"ChoiceNumberNotTaken", modes, "1", false},
        KindCase{"ChoiceBare", modes, bare, false}, KindCase{"CaseFreeChoice", items, "ghosting", true},
        KindCase{"NumberedChoiceIndex", items, "1", true}, KindCase{"NumberedChoiceBeyond", items, "2", false},
        // A combo box without items shows the empty text, which "get" answers and "set" takes back.
        KindCase{"EmptyListEmptyText", emptyList, "", true}, KindCase{"EmptyListWord", emptyList, "cube", false},
        KindCase{"EmptyListIndex", emptyList, "0", false},
        KindCase{"ColorHexadecimal", colour, "#ffffff", true}, KindCase{"ColorShortHexadecimal", colour, "#fff", true},
        KindCase{"ColorName", colour, "white", true}, KindCase{"ColorNameAnyCase", colour, "DarkBlue", true},
        KindCase{"ColorNotAName", colour, "notacolor", false},
        KindCase{"ColorComponentsNotTaken", colour, "1;1;1", false},
        KindCase{"ColorHexadecimalTooShort", colour, "#ffff", false}, KindCase{"ColorBare", colour, bare, false},
        KindCase{"ColorNumber", colour, 255, false},
        KindCase{"TextAnything", CommandValueKind::text(), "x=1;y=2;z=3", true},
        KindCase{"TextBare", CommandValueKind::text(), bare, true}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// expectation() gives the human-readable text naming what a kind accepts.
TEST(CommandValueKindExpectationTest, NamesWhatIsAccepted)
{
    EXPECT_EQ("a switch (true or false)", toggle.expectation());
    EXPECT_EQ("a number", number.expectation());
    EXPECT_EQ("a whole number from 0 to 10000", seed.expectation());
    EXPECT_EQ("a whole number from -5 to 5", signedRange.expectation());
    // minimum() and maximum() give back the bounds passed to wholeNumber.
    EXPECT_EQ(0, seed.minimum());
    EXPECT_EQ(10000, seed.maximum());
    EXPECT_EQ("one of \"translation\", \"rotation\", \"scale\"", modes.expectation());
    // The index range appended here runs from 0 to the item count minus one, so two items give "0
    // to 1".
    EXPECT_EQ("one of \"Ghosting\", \"Contours\" (or its number, 0 to 1)", items.expectation());
    EXPECT_EQ("a colour (\"#rrggbb\" or a name such as \"white\")", colour.expectation());
}

} // namespace
