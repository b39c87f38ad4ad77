// Whole-cell recipes (JSON).
#include "FuzzSupport.h"

#include "plugins/loaders/MycoplasmaLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MycoplasmaLoader loader(FuzzSupport::core());
    // The recipe is named from the working directory with a leading "/".
    loader.loadMycoplasma(QLatin1Char('/') + FuzzSupport::writeInput(data, size, QStringLiteral("recipe.json")));
    loader.checkBuffers();
    return 0;
}
