/*
 * Keeps the six bounds as min, max pairs for x, y, then z, the order the getMin and getMax
 * accessors read.
 */
#include "data/VolumeData.h"

void VolumeData::setBoundingBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
{
    boundingBox[0] = minX;
    boundingBox[1] = maxX;
    boundingBox[2] = minY;
    boundingBox[3] = maxY;
    boundingBox[4] = minZ;
    boundingBox[5] = maxZ;
}

QList<float> VolumeData::getBoundingBox() const
{
    return {boundingBox[0], boundingBox[1], boundingBox[2], boundingBox[3], boundingBox[4], boundingBox[5]};
}
