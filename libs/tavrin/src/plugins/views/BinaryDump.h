#pragma once

#include <QVector4D>
#include <QtGlobal>
#include <ostream>

// Writers of the renderers' binary dumps: 32-bit values in little-endian order.
namespace BinaryDump {
void writeInt(std::ostream& stream, qint32 value);
void writeFloat(std::ostream& stream, float value);
void writeVector(std::ostream& stream, const QVector4D& vector);
}
