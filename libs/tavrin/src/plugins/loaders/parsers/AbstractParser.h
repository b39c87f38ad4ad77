#pragma once

#include "plugins/loaders/VolumeLoader.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <cstdint>

// Base of the volume readers whose files start with a binary header. Two families of readers:
// at an offset of a file held in memory (byte order from the loader's isLittleEndian; bytes
// outside the array read as 0), and from a data stream (the stream's byte order and precision).
class AbstractParser : public VolumeLoader
{
public:
    explicit AbstractParser(Tavrin* core);

    int32_t readInt(const QByteArray& bytes, int offset) const;
    int16_t readShort(const QByteArray& bytes, int offset) const;
    uint16_t readUShort(const QByteArray& bytes, int offset) const;
    float readFloat(const QByteArray& bytes, int offset) const;
    QString readString(const QByteArray& bytes, int offset, int length) const;
    // A new buffer of size bytes, owned by the caller.
    char* readBytes(const QByteArray& bytes, int offset, unsigned int size) const;

    int32_t readInt(QDataStream& stream) const;
    int16_t readShort(QDataStream& stream) const;
    uint16_t readUShort(QDataStream& stream) const;
    float readFloat(QDataStream& stream) const;
    char readChar(QDataStream& stream) const;
    QString readString(QDataStream& stream, int length) const;
    // A new buffer of size bytes, owned by the caller; what the stream lacks is zero.
    char* readBytes(QDataStream& stream, unsigned int size) const;

private:
    uint32_t compose(const QByteArray& bytes, int offset, int count) const;
};
