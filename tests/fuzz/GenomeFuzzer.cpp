// Genome structure files: the first byte chooses fibre scale, TAD or territory files.
#include "FuzzSupport.h"

#include "data/FiberData.h"
#include "plugins/loaders/GenomeLoader.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte modulo 3 picks the reader: 0 fibre scale, 1 TADs, 2 territory. E.g. byte 7
    // gives 1; an empty input gives 0 and an empty file.
    const uint8_t kind = FuzzSupport::takeSelector(data, size) % 3;
    const QString path = FuzzSupport::writeInput(data, size, QStringLiteral("genome.txt"));
    GenomeLoader loader(FuzzSupport::core());
    // Whichever reader ran, its result is freed by the unique_ptr at return.
    std::unique_ptr<FiberData> fibres;
    if (kind == 0)
        fibres.reset(loader.loadFiberScale(path, 0.25));
    else if (kind == 1)
        fibres.reset(loader.loadTads(path, 0.25));
    else
        fibres.reset(loader.loadTerritory(path, 0.25));
    return 0;
}
