// MRC maps: the header, the densities and the header dump.
#include "FuzzSupport.h"

#include "plugins/loaders/parsers/MRCParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzSupport::writeInput(data, size, QStringLiteral("map.mrc"));
    MRCParser parser(FuzzSupport::core());
    parser.setParameters(path, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, true, false, 0);
    // Texture data is made only when load_original answers 0, but the header dump runs on every
    // input, whether the load succeeded or not.
    if (parser.load_original() == 0)
        parser.createTextureData();
    parser.exportHeader(path);
    return 0;
}
