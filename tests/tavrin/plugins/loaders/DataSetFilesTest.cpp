// The line formats the data-set loaders share: ingredient list lines with their assembly flag,
// colour lines with and without parentheses, and lines too short to read.
#include "plugins/loaders/DataSetFiles.h"
#include "core/PathChecks.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The name comes before the comma; ".pdb" is dropped from the structure name, and a third field
// turns the flag on when it contains "true", so "istrue!" counts.
TEST(DataSetFilesTest, IngredientLinesAndTheirFlag)
{
    const struct
    {
        const char* line;
        const char* pdbName;
        bool biomt;
    } cases[] = {
        {"capsid,1abc", "1abc", false},
        {"capsid,1abc.pdb", "1abc", false},
        {"capsid,1abc.pdb,true", "1abc", true},
        {"capsid,1abc,istrue!", "1abc", true},
        // The flag is case-sensitive: the lists write it in lower case.
        {"capsid,1abc,True", "1abc", false},
        {"capsid,1abc,false", "1abc", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.line);
        DataSetFiles::IngredientLine ingredient;
        QString problem;
        ASSERT_TRUE(DataSetFiles::parseIngredientLine(entry.line, ingredient, problem));
        EXPECT_EQ(QString("capsid"), ingredient.name);
        EXPECT_EQ(QString(entry.pdbName), ingredient.pdbName);
        EXPECT_EQ(entry.biomt, ingredient.biomt);
    }
}

TEST(DataSetFilesTest, IngredientLinesThatAreRefused)
{
    // Lines with no structure name, or one holding ".." or a slash of either kind, are refused,
    // and each refusal fills in a problem text.
    for (const char* line : {"", "capsid", "capsid,", "capsid,../secret", "capsid,a/b", "capsid,a\\b"}) {
        SCOPED_TRACE(line);
        DataSetFiles::IngredientLine ingredient;
        QString problem;
        EXPECT_FALSE(DataSetFiles::parseIngredientLine(line, ingredient, problem));
        EXPECT_FALSE(problem.isEmpty());
    }
}

TEST(DataSetFilesTest, ColourLines)
{
    const struct
    {
        const char* line;
        QVector4D colour;
    } cases[] = {
        {"(0.5,0.25,1)", {0.5f, 0.25f, 1.0f, 1.0f}},
        {"1,0,0", {1.0f, 0.0f, 0.0f, 1.0f}},
        {"(1,0,0)", {1.0f, 0.0f, 0.0f, 1.0f}},
        {"( 0.5 , 0.5 , 0.5 )", {0.5f, 0.5f, 0.5f, 1.0f}},
        {"(255,128,0)", {255.0f, 128.0f, 0.0f, 1.0f}},
        {"(0.1,x,0.3,0.9)", {0.1f, 0.0f, 0.3f, 1.0f}},
        {"0.2,,0.4", {0.2f, 0.0f, 0.4f, 1.0f}},
        {")0.2(,0.3,0.4", {0.2f, 0.3f, 0.4f, 1.0f}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.line);
        QVector4D colour;
        QString problem;
        ASSERT_TRUE(DataSetFiles::parseColorLine(entry.line, colour, problem));
        EXPECT_EQ(entry.colour, colour);
    }
}

TEST(DataSetFilesTest, ColourLinesTooShortAreRefused)
{
    // Fewer than three values, with or without parentheses, are refused.
    for (const char* line : {"", "()", "(1,0)", "0.5"}) {
        SCOPED_TRACE(line);
        QVector4D colour;
        QString problem;
        EXPECT_FALSE(DataSetFiles::parseColorLine(line, colour, problem));
    }
}

TEST(DataSetFilesTest, NamesThatLeaveTheFolder)
{
    // A plain name stays inside the folder, while ".." or any slash, either kind, counts as
    // leaving it.
    EXPECT_FALSE(PathChecks::leavesFolder("1abc"));
    for (const char* name : {"..", "a/b", "a\\b", "../x"})
        EXPECT_TRUE(PathChecks::leavesFolder(name)) << name;
}

} // namespace
