#pragma once

#include <QString>

// Checks, before the system loader maps a shared library, that the file is a complete ELF shared
// object for this machine. The loader maps segments straight from the file: a file cut short (a
// linker still writing it, a copy that ran out of space) has segments past its end, and touching
// them kills the process with SIGBUS instead of failing the load.
class ElfFileCheck
{
public:
    // Empty when the file can be handed to the loader; otherwise what is wrong with it.
    static QString problemWith(const QString& fileName);
};
