// Raw voxel files: the first bytes choose the layout (small sizes, sample width, bits, skip,
// endianness, sign), the rest is the file.
#include "FuzzSupport.h"

#include "plugins/loaders/VolumeLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t layout[8] = {};
    for (uint8_t& value : layout)
        value = FuzzSupport::takeSelector(data, size);
    const int sizeX = 1 + layout[0] % 16;
    const int sizeY = 1 + layout[1] % 16;
    const int sizeZ = 1 + layout[2] % 16;
    const int bytesPerVoxel = 1 + layout[3] % 4;
    const int usedBits = layout[4] % 33;
    const QString path = FuzzSupport::writeInput(data, size, QStringLiteral("volume.raw"));
    VolumeLoader loader(FuzzSupport::core());
    loader.setParameters(path, sizeX, sizeY, sizeZ, sizeX, sizeY, sizeZ, 1, 1, 1, bytesPerVoxel, usedBits,
                         layout[5] % 64, (layout[6] & 1) != 0, (layout[6] & 2) != 0, int(int8_t(layout[7])));
    if (loader.load_original() == 0)
        loader.createTextureData();
    return 0;
}
