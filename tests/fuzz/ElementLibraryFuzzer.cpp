// The element library file.
#include "FuzzSupport.h"

#include "library/ElementsLibrary.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The element library is built with the core object, so this harness needs the OpenGL context.
    FuzzSupport::start(FuzzSupport::Needs::OpenGL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The library is pointed at library/ and loads elements.json from it, so the input is written
    // to that path first.
    QDir().mkpath(QStringLiteral("library"));
    FuzzSupport::writeInput(data, size, QStringLiteral("library/elements.json"));
    ElementsLibrary library(FuzzSupport::core(), nullptr, nullptr, nullptr);
    library.setPath(QStringLiteral("library/"));
    library.loadLibrary(QStringLiteral("elements.json"));
    return 0;
}
