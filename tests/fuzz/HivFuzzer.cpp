// The HIV data set's files: the first byte chooses instances, colours, membrane, RNA or particle.
#include "FuzzSupport.h"

#include "plugins/loaders/HIVLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t kind = FuzzSupport::takeSelector(data, size) % 5;
    const QString path = FuzzSupport::writeInput(data, size, QStringLiteral("hiv-input.txt"));
    HIVLoader loader(FuzzSupport::core());
    switch (kind) {
    case 0:
        loader.loadProteinInstances(path);
        break;
    case 1:
        loader.loadIngredientColors(path);
        break;
    case 2:
        loader.loadMembrane(path);
        break;
    case 3:
        loader.loadRNA(path);
        break;
    default:
        // This one file is named from the working directory with its own leading "/".
        loader.loadHIVParticle(QLatin1Char('/') + path);
        break;
    }
    loader.checkBuffers();
    return 0;
}
