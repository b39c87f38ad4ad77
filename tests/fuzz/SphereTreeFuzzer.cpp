// Sphere-tree files.
#include "FuzzSupport.h"

#include "data/FiberData.h"
#include "plugins/loaders/SphereTreeLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::Nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input gets a new FiberData, so fibres from one input never reach the next; the loader's
    // outcome is not checked, only crashes count.
    FiberData fibres;
    SphereTreeLoader::loadSphereTree(&fibres, FuzzSupport::writeInput(data, size, QStringLiteral("tree.sph")));
    return 0;
}
