// OBJ meshes.
#include "FuzzSupport.h"

#include "data/MeshData.h"
#include "plugins/loaders/MeshLoader.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MeshLoader loader(FuzzSupport::core());
    // The mesh is owned and freed here; the six zeros keep every other load argument fixed, so
    // only the file varies.
    const std::unique_ptr<MeshData> mesh(
        loader.load(FuzzSupport::writeInput(data, size, QStringLiteral("mesh.obj")), 0, 0, 0, 0, 0, 0));
    return 0;
}
