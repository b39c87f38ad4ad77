// Names that become part of a path stay inside their base folder: every separator and every ".."
// is refused, whatever else the name holds.
#include "core/PathChecks.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// One row per name: `name` titles the test, `input` goes to leavesFolder, `leaves` is the expected
// answer.
struct NameCase
{
    const char* name;
    QString input;
    bool leaves;
};

// Lets gtest print a failing row by its name instead of by its raw bytes.
void PrintTo(const NameCase& row, std::ostream* out)
{
    *out << row.name;
}

class PathChecksTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(PathChecksTest, RefusesNamesThatCouldLeaveTheFolder)
{
    EXPECT_EQ(PathChecks::leavesFolder(GetParam().input), GetParam().leaves);
}

// A lone "." and an empty name stay inside; ".." anywhere, even inside "a..b", counts as leaving.
// Both '/' and '\\' are separators, and a leading '/' is refused as well. Each row's name becomes
// the test's name, so names must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Names, PathChecksTest,
                         testing::Values(NameCase{"PlainName", QStringLiteral("1abc"), false},
                                         NameCase{"NameWithDotsApart", QStringLiteral("a.b.c"), false},
                                         NameCase{"SingleDot", QStringLiteral("."), false},
                                         NameCase{"Empty", QString(), false},
                                         NameCase{"SubFolder", QStringLiteral("a/b"), true},
                                         NameCase{"BackslashSubFolder", QStringLiteral("a\\b"), true},
                                         NameCase{"ParentFolder", QStringLiteral("../x"), true},
                                         NameCase{"ParentAfterSubFolder", QStringLiteral("a/../../x"), true},
                                         NameCase{"AbsolutePath", QStringLiteral("/etc/passwd"), true},
                                         NameCase{"DoubleDot", QStringLiteral(".."), true},
                                         NameCase{"DoubleDotInsideName", QStringLiteral("a..b"), true}),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

} // namespace
