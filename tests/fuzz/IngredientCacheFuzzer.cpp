// The ingredient cache: its sections and their consistency.
#include "FuzzSupport.h"

#include "plugins/loaders/IngredientCache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::Nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IngredientCache cache;
    QString problem;
    // The bytes go straight to the cache, with no file, and findInconsistency runs only when read
    // answers true.
    if (cache.read(FuzzSupport::bytes(data, size), problem))
        cache.findInconsistency();
    return 0;
}
