// Binary atom files.
#include "FuzzSupport.h"

#include "plugins/loaders/parsers/AtomFileReader.h"
#include "data/Atom.h"

#include <QtAlgorithms>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::Nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every atom read is deleted here, so with leak detection on, any leak reported belongs to the
    // reader.
    qDeleteAll(readBinAtoms(FuzzSupport::writeInput(data, size, QStringLiteral("structure.bin"))));
    return 0;
}
