/*
 * Builds the cube's bit storage; a negative edge, or an n cubed count beyond int, leaves every
 * size 0 and no bits.
 */
#include "modeling/surface/BinaryVolume.h"

#include <QDebug>
#include <limits>

BinaryVolume::BinaryVolume(int n)
{
    // The product is taken in 64 bits so that the check sees the true count rather than a wrapped
    // int.
    const qint64 bitCount = qint64(n) * n * n;
    if (n < 0 || bitCount > std::numeric_limits<int>::max()) {
        qWarning() << "Binary volume: edge" << n << "is out of range, the volume stays empty";
        return;
    }
    sizeX = sizeY = sizeZ = n;
    bits = QBitArray(int(bitCount));
}

QVector3D BinaryVolume::getDimensions() const
{
    return QVector3D(sizeX, sizeY, sizeZ);
}
