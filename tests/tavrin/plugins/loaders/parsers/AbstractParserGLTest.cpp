// The header readers: byte order, sign, float bit patterns, reads past the end, strings with
// blanks and zero bytes, and the stream readers' own byte order and precision.
#include "plugins/loaders/parsers/AbstractParser.h"
#include "support/CoreGLTest.h"
#include "support/QtPrinters.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Re-exports the protected constructor and isLittleEndian so the tests can build a parser and flip
// its byte order directly.
class OpenAbstractParser : public AbstractParser
{
public:
    using AbstractParser::AbstractParser;
    using AbstractParser::isLittleEndian;
};

class AbstractParserGLTest : public CoreGLTest
{
protected:
    // The base SetUp must run first, because the parser is built from core.get().
    void SetUp() override
    {
        CoreGLTest::SetUp();
        parser = std::make_unique<OpenAbstractParser>(core.get());
    }
    // The parser is destroyed here, at the end of each test.
    void TearDown() override { parser.reset(); }

    std::unique_ptr<OpenAbstractParser> parser;
};

TEST_F(AbstractParserGLTest, ByteArrayReadersFollowTheByteOrderFlag)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool littleEndian;
        qint32 expectedInt;
        float expectedFloat;
    };
    // Worked values. The bytes 01 00 00 00 read little endian give 1 and read big endian give
    // 16777216, which is 1 << 24. The float reads reinterpret the same four bytes, so the pattern
    // 0x3f800000 is 1.0f in either byte order once the bytes are laid out accordingly.
    const Case cases[] = {
        {"one, little endian", QByteArray("\x01\x00\x00\x00", 4), true, 1, 1.4e-45f},
        {"one, big endian", QByteArray("\x01\x00\x00\x00", 4), false, 16777216, 2.3509887e-38f},
        {"float one, little endian", QByteArray("\x00\x00\x80\x3f", 4), true, 0x3f800000, 1.0f},
        {"float one, big endian", QByteArray("\x3f\x80\x00\x00", 4), false, 0x3f800000, 1.0f},
        {"minus one", QByteArray("\xff\xff\xff\xff", 4), true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parser->isLittleEndian = c.littleEndian;
        EXPECT_EQ(c.expectedInt, parser->readInt(c.bytes, 0));
        // All-ones bits form a NaN, and EXPECT_FLOAT_EQ never matches NaN, so the float read is
        // skipped for -1.
        if (c.expectedInt != -1) {
            EXPECT_FLOAT_EQ(c.expectedFloat, parser->readFloat(c.bytes, 0));
        }
    }
}

TEST_F(AbstractParserGLTest, ShortsDifferOnlyInSign)
{
    // At offset 2, the bytes 01 80 read little endian form 0x8001, which is -32767 signed. Read
    // big endian, the same bytes form 0x0180.
    const QByteArray bytes("\xff\xff\x01\x80", 4);
    EXPECT_EQ(-1, parser->readShort(bytes, 0));
    EXPECT_EQ(65535, parser->readUShort(bytes, 0));
    EXPECT_EQ(-32767, parser->readShort(bytes, 2));
    parser->isLittleEndian = false;
    EXPECT_EQ(0x0180, parser->readUShort(bytes, 2));
}

TEST_F(AbstractParserGLTest, BytesOutsideTheArrayReadAsZero)
{
    const QByteArray bytes("\x11\x22\x33\x44\x55", 5);
    // Reading from offset 2 takes 33 44 55, and the missing fourth byte becomes zero, giving
    // 0x00554433.
    EXPECT_EQ(0x00554433, parser->readInt(bytes, 2));
    EXPECT_EQ(0, parser->readInt(bytes, 5));
    EXPECT_EQ(0, parser->readInt(bytes, 1 << 30));
    // A negative offset works the same way: the two missing low bytes are zero and bytes 11 22
    // fill the top.
    EXPECT_EQ(0x22110000, parser->readInt(bytes, -2));
    // readBytes returns a new[] array owned by the caller, hence unique_ptr<char[]>. The two bytes
    // past the end come back as zero.
    std::unique_ptr<char[]> block(parser->readBytes(bytes, 3, 4));
    EXPECT_EQ(QByteArray("\x44\x55\x00\x00", 4), QByteArray(block.get(), 4));
}

TEST_F(AbstractParserGLTest, StringsKeepBlanksAndZeroBytes)
{
    const QByteArray bytes("MAP \x00\x00\x00\x00\xe9", 9);
    // Trailing blanks are kept, not trimmed.
    EXPECT_EQ(QString("MAP "), parser->readString(bytes, 0, 4));
    // Zero bytes become QChar zeros and do not end the string.
    EXPECT_EQ(QString(4, QChar('\0')), parser->readString(bytes, 4, 4));
    // One byte becomes one character of the same value, so 0xe9 maps to QChar(0xe9).
    EXPECT_EQ(QString(QChar(0xe9)), parser->readString(bytes, 8, 1));
}

TEST_F(AbstractParserGLTest, StreamReadersFollowTheStream)
{
    QByteArray bytes;
    {
        QDataStream writer(&bytes, QIODevice::WriteOnly);
        writer.setByteOrder(QDataStream::LittleEndian);
        // Written little endian with the stream's default double precision, so 2.5 takes eight
        // bytes on the wire.
        writer << qint32(-5) << qint16(-2) << quint16(65000) << 2.5 << quint8(0x41);
        writer.writeRawData("MAP ", 4);
        writer.writeRawData("xy", 2);
    }
    QDataStream stream(bytes);
    stream.setByteOrder(QDataStream::LittleEndian);
    // Double precision, the stream's default: eight bytes narrowed to float.
    EXPECT_EQ(-5, parser->readInt(stream));
    EXPECT_EQ(-2, parser->readShort(stream));
    EXPECT_EQ(65000, parser->readUShort(stream));
    EXPECT_EQ(2.5f, parser->readFloat(stream));
    EXPECT_EQ('A', parser->readChar(stream));
    EXPECT_EQ(QString("MAP "), parser->readString(stream, 4));
    // Only "xy" remains in the stream, so the last two of the four requested bytes come back as
    // zero.
    std::unique_ptr<char[]> block(parser->readBytes(stream, 4));
    EXPECT_EQ(QByteArray("xy\0\0", 4), QByteArray(block.get(), 4));
}

} // namespace
