// PDB structure files: the atoms and the chain indices.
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
    // One file feeds both readers: the atoms are read and deleted, then the chain indices are read
    // from the same path and dropped.
    const QString path = FuzzSupport::writeInput(data, size, QStringLiteral("structure.pdb"));
    qDeleteAll(readPdbAtoms(path));
    readPdbChainIndices(path);
    return 0;
}
