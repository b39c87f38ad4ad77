// Readers of the chromosome territory text files: well-formed records and the lines they skip.
#include "plugins/views/TerritoryFileReader.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

namespace {

class TerritoryFileReaderTest : public ::testing::Test
{
protected:
    // Returns the path of the written file, which is what the readers take.
    QString write(const char* name, const QByteArray& content) { return files.write(name, content); }

    TemporaryWorkingDirectory files;
};

// True when any captured message contains the part as a substring; false when nothing was logged.
bool logged(const MessageCapture& messages, const QString& part)
{
    for (const QString& text : messages.texts()) {
        if (text.contains(part))
            return true;
    }
    return false;
}

TEST_F(TerritoryFileReaderTest, WellFormedFiles)
{
    // CRLF endings and trailing blank lines are accepted; centres get w = 1, and loci keep their
    // fourth field as w, with "2.0" reading as 2.
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(1, 2, 3, 1), QVector4D(-4, 5.5f, 0, 1)}),
              TerritoryFileReader::readCentres(write("c.txt", "1 2 3\r\n-4 5.5 0\n\n")));
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(1, 2, 3, 1), QVector4D(4, 5, 6, 2)}),
              TerritoryFileReader::readLoci(write("l.txt", "1 2 3 1\n4 5 6 2.0\n"), 2));
    // Surrounding spaces are trimmed; directions get w = 0 and colours get alpha 1.
    EXPECT_EQ((std::vector<float>{2.5f, -1.0f}), TerritoryFileReader::readBlobDistances(write("d.txt", " 2.5 \n-1\n")));
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(0, 0, 1, 0)}),
              TerritoryFileReader::readBlobDirections(write("r.txt", "0 0 1\n")));
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(0.5f, 0.25f, 1, 1)}),
              TerritoryFileReader::readColours(write("k.txt", "0.5 0.25 1\n")));
}

TEST_F(TerritoryFileReaderTest, TwoBlanksMakeAnEmptyFieldThatReadsAsZero)
{
    // "1  2" splits into "1", "" and "2": the empty field reads 0 and the third field is dropped,
    // giving (1, 0).
    EXPECT_EQ((std::vector<QVector2D>{QVector2D(1, 0), QVector2D(3, 7)}),
              TerritoryFileReader::readRanges(write("i.txt", "1  2\n3 7\n")));
}

// Each bad line is skipped with a warning naming file and line; the good lines around it stay.
struct BadLine
{
    const char* name;
    QByteArray content;
    // Good lines kept around the bad one.
    size_t records;
    // Substring expected in the single warning.
    const char* expectedLog;
};

void PrintTo(const BadLine& row, std::ostream* out)
{
    *out << row.name;
}

// Takes the temporary-file helper from the fixture and the row from the parameter.
class TerritoryBadLineTest : public TerritoryFileReaderTest, public ::testing::WithParamInterface<BadLine>
{
};

TEST_P(TerritoryBadLineTest, SkippedWithALogLine)
{
    const BadLine& c = GetParam();
    const QString path = write("bad.txt", c.content);
    MessageCapture messages;
    const std::string kind = c.name;
    size_t records = 0;
    // The reader is chosen by name prefix; rfind at position 0 is a starts-with test, and centres
    // are the fallback.
    if (kind.rfind("Loci", 0) == 0)
        records = TerritoryFileReader::readLoci(path, 3).size();
    else if (kind.rfind("Distance", 0) == 0)
        records = TerritoryFileReader::readBlobDistances(path).size();
    else
        records = TerritoryFileReader::readCentres(path).size();
    EXPECT_EQ(c.records, records);
    EXPECT_EQ(1, messages.texts().size()) << messages.texts().join("\n").toStdString();
    // Every row puts its bad line second, so this also checks that line numbers start at 1.
    EXPECT_TRUE(logged(messages, path + " line 2: ")) << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(logged(messages, QString::fromLatin1(c.expectedLog))) << messages.texts().join("\n").toStdString();
}

// In DistanceNotANumber the whole line "1 2" is one field, so it fails as a number and the lines
// around it still give 2 records.
INSTANTIATE_TEST_SUITE_P(
    Table, TerritoryBadLineTest,
    ::testing::Values(BadLine{"CentresShortLine", "1 2 3\n1 2\n4 5 6\n", 2, "2 fields, 3 needed"},
                      BadLine{"CentresNotANumber", "1 2 3\n1 x 3\n", 1, "field 2 \"x\" is not a number"},
                      BadLine{"CentresInfinite", "1 2 3\ninf 0 0\n", 1, "is not a number"},
                      BadLine{"LociChromosomeZero", "1 2 3 1\n1 2 3 0\n", 1, "chromosome 0 is not one of the 3"},
                      BadLine{"LociChromosomeNegative", "1 2 3 1\n1 2 3 -2\n", 1, "chromosome -2"},
                      BadLine{"LociChromosomeBeyondCentres", "1 2 3 1\n1 2 3 4\n1 1 1 3\n", 2, "chromosome 4"},
                      BadLine{"LociChromosomeFraction", "1 2 3 1\n1 2 3 1.5\n", 1, "chromosome 1.5"},
                      BadLine{"LociShortLine", "1 2 3 1\n1 2 3\n", 1, "3 fields, 4 needed"},
                      BadLine{"DistanceNotANumber", "1\n1 2\n3\n", 2, "\"1 2\" is not a number"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

TEST_F(TerritoryFileReaderTest, MissingFileIsLoggedAndGivesNothing)
{
    MessageCapture messages;
    const QString path = files.path("absent.txt");
    // A missing file gives an empty result rather than a failure, with one message naming the
    // path.
    EXPECT_TRUE(TerritoryFileReader::readColours(path).empty());
    EXPECT_TRUE(messages.contains("File: " + path + " does not exist"));
}

} // namespace
