/*
 * Writes 32-bit integers and floats as four little-endian bytes each, and a 4D vector as its x, y,
 * z and w floats in that order, so the bytes are the same on any host.
 */
#include "plugins/views/BinaryDump.h"

#include <QtEndian>
#include <cstring>

namespace BinaryDump {

void writeInt(std::ostream& stream, qint32 value)
{
    const qint32 littleEndian = qToLittleEndian(value);
    stream.write(reinterpret_cast<const char*>(&littleEndian), sizeof(littleEndian));
}

void writeFloat(std::ostream& stream, float value)
{
    quint32 bits = 0;
    // memcpy moves the float's bit pattern into an integer so the byte swap acts on those raw bits
    // rather than on a converted value.
    std::memcpy(&bits, &value, sizeof(bits));
    const quint32 littleEndian = qToLittleEndian(bits);
    stream.write(reinterpret_cast<const char*>(&littleEndian), sizeof(littleEndian));
}

void writeVector(std::ostream& stream, const QVector4D& vector)
{
    writeFloat(stream, vector.x());
    writeFloat(stream, vector.y());
    writeFloat(stream, vector.z());
    writeFloat(stream, vector.w());
}

} // namespace BinaryDump
