// Fibre point-and-line files.
#include "FuzzSupport.h"

#include "data/FiberData.h"
#include "plugins/loaders/FiberLoader.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FiberLoader loader(FuzzSupport::core());
    // The loaded data is owned here and freed at return; the fixed direction and 0.5 keep every
    // run the same apart from the file.
    const std::unique_ptr<FiberData> fibres(
        loader.load(FuzzSupport::writeInput(data, size, QStringLiteral("fibres.txt")), QVector3D(1, 0, 0), 0.5));
    return 0;
}
