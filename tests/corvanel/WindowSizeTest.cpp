/*
 * Checks WindowSize::read against a table of file contents: each row writes its text to a
 * temporary file, or writes no file, then compares the size read and whether any message was
 * logged. The rows show three outcomes. A bad part falls back only to its own default (2800 wide
 * or 1250 high). An over-large part is clamped to maximumExtent. A missing file gives the default
 * size silently, while an empty or one-part file gives it with a warning.
 */
#include "WindowSize.h"
#include "support/MessageCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct SizeCase
{
    const char* name;
    const char* content; // null: no file at all
    QSize expected;
    // Whether the read must leave at least one captured message.
    bool warns;
};

// Lets gtest name a failing row by its name instead of printing the struct's bytes.
void PrintTo(const SizeCase& row, std::ostream* out)
{
    *out << row.name;
}

const QSize defaultSize(WindowSize::defaultWidth, WindowSize::defaultHeight);

class WindowSizeTest : public ::testing::TestWithParam<SizeCase>
{
};
}

TEST_P(WindowSizeTest, FirstLineGivesTheSize)
{
    const SizeCase c = GetParam();
    // Each row gets its own folder, removed when the test ends, so rows never see each other's
    // files.
    QTemporaryDir directory;
    const QString fileName = directory.filePath("window-size.txt");
    if (c.content) {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
    }
    MessageCapture capture;
    EXPECT_EQ(c.expected, WindowSize::read(fileName));
    EXPECT_EQ(c.warns, !capture.messages().isEmpty());
}

// The lambda turns each row's name into the test name, e.g.
// Files/WindowSizeTest.FirstLineGivesTheSize/plain.
INSTANTIATE_TEST_SUITE_P(
    Files, WindowSizeTest,
    ::testing::Values(SizeCase{"plain", "1600x900", QSize(1600, 900), false},
                      SizeCase{"extra_parts_ignored", "1600x900x7", QSize(1600, 900), false},
                      SizeCase{"only_first_line", "1600x900\n800x600\n", QSize(1600, 900), false},
                      // A part that is not a number reads as 0, which is no window width.
                      SizeCase{"width_not_a_number", "abcx900", QSize(2800, 900), true},
                      SizeCase{"height_negative", "1600x-5", QSize(1600, 1250), true},
                      SizeCase{"zero_both", "0x0", defaultSize, true},
                      SizeCase{"absurdly_large", "99999999x900", QSize(WindowSize::maximumExtent, 900), true},
                      SizeCase{"one_part", "1600", defaultSize, true},
                      SizeCase{"empty_file", "", defaultSize, true},
                      SizeCase{"missing_file", nullptr, defaultSize, false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// Pins the default that the defaultSize rows and the 2800 and 1250 fallbacks in the table rely on.
TEST(WindowSizeDefaultTest, DefaultIs2800By1250)
{
    EXPECT_EQ(QSize(2800, 1250), defaultSize);
}
