// The glyph bitmap dump of the text renderer's source file: a header with pitch and size, then
// one line per row, top row first, whatever order FreeType stored the rows in.
#include "support/MessageCapture.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

// Defined in the text renderer's source file, which declares it for nobody else.
void printOutCharacter(FT_Bitmap* bitmap);

namespace {

struct DumpCase
{
    const char* name;
    int pitch;
    // Rows as stored in memory, each padded to |pitch| bytes.
    QByteArray memory;
    QStringList expected;
};

void PrintTo(const DumpCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextRendererDumpTest : public ::testing::TestWithParam<DumpCase>
{
};

// A glyph three pixels wide and two rows high: an "L" with its foot at the bottom.
TEST_P(TextRendererDumpTest, LogsHeaderThenRowsTopFirst)
{
    DumpCase c = GetParam();
    FT_Bitmap bitmap{};
    bitmap.rows = 2;
    bitmap.width = 3;
    bitmap.pitch = c.pitch;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.buffer = reinterpret_cast<unsigned char*>(c.memory.data());

    MessageCapture capture;
    printOutCharacter(&bitmap);
    EXPECT_EQ(c.expected, capture.texts());
    for (const MessageCapture::Message& message : capture.messages())
        EXPECT_EQ(QtDebugMsg, message.type);
}

const QByteArray topRow("\x80\x00\x00", 3);
const QByteArray bottomRow("\xff\x01\x40", 3);

INSTANTIATE_TEST_SUITE_P(
    Pitches, TextRendererDumpTest,
    ::testing::Values(DumpCase{"tight rows", 3, topRow + bottomRow, {"pitch=3 size=2x3\n", "#  ", "###"}},
                      DumpCase{"padded rows", 4, topRow + "\x09" + bottomRow + "\x09",
                               {"pitch=4 size=2x3\n", "#  ", "###"}},
                      // A negative pitch: the first bytes in memory are the bottom row.
                      DumpCase{"bottom-up rows", -3, bottomRow + topRow, {"pitch=-3 size=2x3\n", "#  ", "###"}}),
    [](const ::testing::TestParamInfo<DumpCase>& info) {
        return info.index == 0 ? std::string("tight") : info.index == 1 ? "padded" : "bottomUp";
    });

} // namespace
