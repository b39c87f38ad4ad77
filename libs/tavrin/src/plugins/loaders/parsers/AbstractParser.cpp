/*
 * Reads integers, floats, Latin-1 text and byte buffers for header-parsing loaders, either at an
 * offset of a byte array or in sequence from a data stream. The array readers all go through
 * compose, which follows the inherited isLittleEndian flag and reads any byte outside the array as
 * 0. The stream readers instead follow the stream's own byte-order setting. Both readBytes
 * variants return a buffer made with new[] that the caller must release with delete[].
 */
#include "plugins/loaders/parsers/AbstractParser.h"

#include <cstring>

AbstractParser::AbstractParser(Tavrin* core)
    : VolumeLoader(core)
{
}

// ---------------------------------------------------------------------------------------------
// Readers at an offset of a byte array
// ---------------------------------------------------------------------------------------------

uint32_t AbstractParser::compose(const QByteArray& bytes, int offset, int count) const
{
    auto byteAt = [&](int64_t position) -> uint32_t {
        // Positions outside the array, negative ones included, yield 0 instead of failing, so a
        // truncated header reads as zeros.
        if (position < 0 || position >= bytes.size())
            return 0;
        return uint8_t(bytes[int(position)]);
    };
    uint32_t value = 0;
    // Example: bytes 01 02 with count 2 give 0x0201 when little-endian and 0x0102 when big-endian.
    if (isLittleEndian) {
        for (int b = 0; b < count; ++b)
            value |= byteAt(int64_t(offset) + b) << (8 * b);
    } else {
        for (int b = 0; b < count; ++b)
            value = (value << 8) | byteAt(int64_t(offset) + b);
    }
    return value;
}

int32_t AbstractParser::readInt(const QByteArray& bytes, int offset) const
{
    return int32_t(compose(bytes, offset, 4));
}

int16_t AbstractParser::readShort(const QByteArray& bytes, int offset) const
{
    // Narrowing through uint16_t keeps only the two composed bytes, so the pattern 0xFFFF reads as
    // -1.
    return int16_t(uint16_t(compose(bytes, offset, 2)));
}

uint16_t AbstractParser::readUShort(const QByteArray& bytes, int offset) const
{
    return uint16_t(compose(bytes, offset, 2));
}

float AbstractParser::readFloat(const QByteArray& bytes, int offset) const
{
    const uint32_t pattern = compose(bytes, offset, 4);
    float value;
    // memcpy reinterprets the 32-bit pattern as a float without breaking aliasing rules.
    std::memcpy(&value, &pattern, sizeof(value));
    return value;
}

QString AbstractParser::readString(const QByteArray& bytes, int offset, int length) const
{
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar::fromLatin1(char(compose(bytes, offset + i, 1))));
    return text;
}

char* AbstractParser::readBytes(const QByteArray& bytes, int offset, unsigned int size) const
{
    // The buffer is not zero-filled here, because the loop assigns every byte.
    char* buffer = new char[size];
    for (unsigned int i = 0; i < size; ++i)
        buffer[i] = char(compose(bytes, int(int64_t(offset) + i), 1));
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// Readers from a data stream
// ---------------------------------------------------------------------------------------------

int32_t AbstractParser::readInt(QDataStream& stream) const
{
    qint32 value = 0;
    stream >> value;
    return value;
}

int16_t AbstractParser::readShort(QDataStream& stream) const
{
    qint16 value = 0;
    stream >> value;
    return value;
}

uint16_t AbstractParser::readUShort(QDataStream& stream) const
{
    quint16 value = 0;
    stream >> value;
    return value;
}

float AbstractParser::readFloat(QDataStream& stream) const
{
    float value = 0.0f;
    stream >> value;
    return value;
}

char AbstractParser::readChar(QDataStream& stream) const
{
    quint8 value = 0;
    stream >> value;
    return char(value);
}

QString AbstractParser::readString(QDataStream& stream, int length) const
{
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(QChar::fromLatin1(readChar(stream)));
    return text;
}

char* AbstractParser::readBytes(QDataStream& stream, unsigned int size) const
{
    // Zero-filled, so bytes that readRawData leaves unfilled at the end of the stream stay 0.
    char* buffer = new char[size]();
    stream.readRawData(buffer, int(size));
    return buffer;
}
