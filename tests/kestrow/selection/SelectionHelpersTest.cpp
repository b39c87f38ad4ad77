// Pure pieces of the selections layer: the pick histogram, the side-mask quadrants, the lines of
// the protein colour file, the typed coordinates text and the numbers "get" answers.
#include "selection/SelectionHelpers.h"

#include "support/QtPrinters.h"

#include <array>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// A 5x5 block whose red channels hold the given ids, in order, padded with id 0.
std::array<QVector4D, 25> block(std::vector<std::pair<float, int>> runs)
{
    std::array<QVector4D, 25> pixels{};
    size_t next = 0;
    for (const auto& [id, count] : runs)
        for (int i = 0; i < count && next < pixels.size(); ++i)
            pixels[next++] = QVector4D(id, 0.5f, 0.25f, 1.0f);
    return pixels;
}

TEST(SelectionHelpersTest, PickTakesTheMostFrequentIdWithTiesToTheSmaller)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        std::vector<std::pair<float, int>> runs;
        int expected;
    } cases[] = {
        {"13 of 4 and 12 of 7", {{4, 13}, {7, 12}}, 4},
        {"12 of 7 first, 13 of 4", {{7, 12}, {4, 13}}, 4},
        {"tie goes to the smaller id", {{7, 12}, {4, 12}, {0, 1}}, 4},
        {"zero is no id even when most frequent", {{0, 20}, {9, 5}}, 9},
        {"fractions are cut", {{3.9f, 3}, {3.1f, 3}, {5, 5}}, 3},
        {"only zero and negatives", {{0, 10}, {-1, 10}, {-7, 5}}, -1},
        {"not finite or too large", {{nan, 10}, {inf, 5}, {3e9f, 5}, {2, 1}}, 2},
        {"nothing", {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pixels = block(c.runs);
        EXPECT_EQ(c.expected, mostFrequentPickId(pixels.data(), int(pixels.size())));
    }
}

TEST(SelectionHelpersTest, QuadrantsFollowTheSignsOfXAndZ)
{
    const struct
    {
        QVector3D position;
        int bit;
    } cases[] = {
        {{0.5f, 9, 0.5f}, 1}, {{0, 0, 0}, 1}, {{0.5f, 0, -0.5f}, 2}, {{-0.5f, 0, -0.5f}, 4}, {{-0.5f, -9, 0.5f}, 8},
        {{-0.5f, 0, 0}, 8},   {{0, 0, -0.1f}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        EXPECT_EQ(c.bit, quadrantBit(c.position));
        EXPECT_TRUE(isFlaggedBySideMask(15 & ~c.bit, c.position));
        EXPECT_FALSE(isFlaggedBySideMask(c.bit | 48, c.position));
    }
}

TEST(SelectionHelpersTest, ColourLineFormatsNumbersInGeneralForm)
{
    EXPECT_EQ(QStringLiteral("insulin:(0.2, 0.5, 1, 0)\n"), formatColorLine("insulin", QVector4D(0.2f, 0.5f, 1, 0)));
    EXPECT_EQ(QStringLiteral("a b:(1e-07, 0.333333, 123457, 0.75)\n"),
              formatColorLine("a b", QVector4D(1e-7f, 1.0f / 3.0f, 123456.7f, 0.75f)));
    // A name holding "%2" is not taken for a placeholder.
    EXPECT_EQ(QStringLiteral("x%2:(0, 0, 0, 1)\n"), formatColorLine("x%2", QVector4D(0, 0, 0, 1)));
}

TEST(SelectionHelpersTest, ColourLineParsesLeniently)
{
    const struct
    {
        QString line;
        bool parsed;
        QString name;
        QVector4D color;
    } cases[] = {
        {"insulin:(0.2, 0.5, 1, 0.0)", true, "insulin", {0.2f, 0.5f, 1, 0}},
        {"INSULIN:( 1,0 ,0, 1)", true, "INSULIN", {1, 0, 0, 1}},
        {" lead:(1,0,0,1)", true, " lead", {1, 0, 0, 1}},
        {"a:b:(1,1,1,1)", true, "a:b", {1, 1, 1, 1}},
        {"rgb:(0.5,0.5,0.5)", true, "rgb", {0.5f, 0.5f, 0.5f, 1}},
        {"bad:(x,1,y,z)", true, "bad", {0, 1, 0, 0}},
        {"two:(1,1)", false, "", {}},
        {"insulin 1 0 0", false, "", {}},
        {"", false, "", {}},
        {"name:", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QString name;
        QVector4D color;
        ASSERT_EQ(c.parsed, parseColorLine(c.line, &name, &color));
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.color, color);
    }
}

// What the Selections panel writes (general form, exponents included) and a console user types
// is read; junk is refused whole and leaves the coordinates alone.
TEST(SelectionHelpersTest, TypedCoordinatesAreReadStrictly)
{
    const struct
    {
        const char* text;
        bool read;
        QVector3D expected;
    } cases[] = {
        {"x=1.5;y=-2;z=0.000123457", true, {1.5f, -2, 0.000123457f}},
        {"x=1e-05;y=1e+06;z=0", true, {1e-5f, 1e6f, 0}},
        {"Z=4;X=1;", true, {1, 0, 4}},
        {"x=abc;y=2;z=3", false, {}},
        {"x=1;y=1e39;z=3", false, {}},
        {"x=inf;y=2;z=3", false, {}},
        {"x=1;y=2;z=-", false, {}},
        {" x=1;y=2;z=3", false, {}},
        {"x=1=2", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVector3D coordinates(7, 7, 7);
        const QString problem = readTypedCoordinates(QString::fromLatin1(c.text), &coordinates);
        EXPECT_EQ(c.read, problem.isEmpty()) << problem.toStdString();
        EXPECT_EQ(c.read ? c.expected : QVector3D(7, 7, 7), coordinates);
    }
}

// What "get" answers must read back as the stored float: as few digits as that allows, from six on.
TEST(SelectionHelpersTest, NumbersAreWrittenToReadBackAsTheStoredFloat)
{
    const ShownToStored same = [](float shown) { return shown; };
    const ShownToStored fromPercent = [](float shown) { return shown / 100.0f; };
    const ShownToStored fromDisplay = [](float shown) { return shown / 300.0f; };
    const float typedPercent = 0.79f / 100.0f;
    const float typedLength = 0.33f / 300.0f;
    const struct
    {
        const char* name;
        float shown;
        float stored;
        ShownToStored toStored;
        const char* expected;
    } cases[] = {
        {"short", 1.5f, 1.5f, same, "1.5"},
        {"six digits", 0.1f, 0.1f, same, "0.1"},
        {"needs eight digits", 1.23456789f, 1.23456789f, same, "1.2345679"},
        {"large", 123456789.0f, 123456789.0f, same, "1.2345679e+08"},
        {"negative zero", -0.0f, -0.0f, same, "0"},
        // Stored from a typed 0.79 and 0.33, these are 0.790000081 and 0.329999983 when shown: the
        // texts typed read back as the stored values all the same.
        {"percent", typedPercent * 100.0f, typedPercent, fromPercent, "0.79"},
        {"display units", typedLength * 300.0f, typedLength, fromDisplay, "0.33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = numberText(c.shown, c.stored, c.toStored);
        EXPECT_EQ(QString::fromLatin1(c.expected), text);
        EXPECT_EQ(c.stored, c.toStored(text.toFloat()));
    }
}

TEST(SelectionHelpersTest, CoordinatesTextReadsBackAsTyped)
{
    const ShownToStored same = [](float shown) { return shown; };
    const QVector3D coordinates(1.5f, -2.0f, 0.1f + 0.2f);
    const QString text = coordinatesText(coordinates, coordinates, same);
    EXPECT_EQ("x=1.5;y=-2;z=0.3", text);
    QVector3D read;
    ASSERT_EQ(QString(), readTypedCoordinates(text, &read));
    EXPECT_EQ(coordinates, read);

    // Angles rebuilt from a rotation carry noise below the sixth digit, which is not shown.
    EXPECT_EQ("x=10;y=-20;z=0.5", coordinatesText(QVector3D(10.0000019f, -19.9999981f, 0.5f)));
}

} // namespace
