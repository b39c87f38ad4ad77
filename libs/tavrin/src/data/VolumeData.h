#pragma once

#include "core/MData.h"

#include <QList>
#include <QMetaType>
#include <QVector3D>

// A loaded volume: the name of its 3D texture, the bounds of its dense region in the texture's
// normalised coordinates (-1 at the first voxel) and the texture size in voxels. The texture
// belongs to the loader that made it, not to this record.
class VolumeData : public MData
{
public:
    VolumeData() = default;
    VolumeData(const VolumeData&) = default;
    VolumeData(VolumeData&&) = default;
    VolumeData& operator=(const VolumeData&) = default;
    VolumeData& operator=(VolumeData&&) = default;
    ~VolumeData() override = default;

    unsigned int getTexture() const { return texture; }
    void setTexture(unsigned int name) { texture = name; }
    unsigned int* getTextureP() { return &texture; }

    void setBoundingBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
    QList<float> getBoundingBox() const;
    float getMinX() const { return boundingBox[0]; }
    float getMaxX() const { return boundingBox[1]; }
    float getMinY() const { return boundingBox[2]; }
    float getMaxY() const { return boundingBox[3]; }
    float getMinZ() const { return boundingBox[4]; }
    float getMaxZ() const { return boundingBox[5]; }

    void setDimensions(QVector3D size) { dimensions = size; }
    QVector3D getDimensions() const { return dimensions; }

private:
    unsigned int texture = 0;
    float boundingBox[6] = {0, 0, 0, 0, 0, 0};
    QVector3D dimensions;
};

Q_DECLARE_METATYPE(VolumeData*)
