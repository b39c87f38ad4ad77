// The SARS-CoV-2 data set's files: the first byte chooses ingredient list, instances, colours,
// lipids or RNA.
#include "FuzzSupport.h"

#include "plugins/loaders/CovidLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t kind = FuzzSupport::takeSelector(data, size) % 5;
    // The data set names its files from the working directory with a leading "/".
    const QString path = QLatin1Char('/') + FuzzSupport::writeInput(data, size, QStringLiteral("sars-input.txt"));
    CovidLoader loader(FuzzSupport::core());
    switch (kind) {
    case 0:
        loader.loadProteinIngredients(path, QStringLiteral("/pdb/"));
        break;
    case 1:
        loader.loadProteinInstances(path);
        break;
    case 2:
        loader.loadIngredientColors(path);
        break;
    case 3:
        loader.loadLipids(path);
        break;
    default:
        loader.loadRNA(path);
        break;
    }
    loader.checkBuffers();
    return 0;
}
