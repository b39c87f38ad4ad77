/*
 * Routes every Atom allocation and deletion through AtomBlock's headered storage.
 */
#include "data/Atom.h"

#include "data/AtomBlock.h"

void* Atom::operator new(std::size_t bytes)
{
    return AtomBlock::allocateLoneAtom(bytes);
}

void Atom::operator delete(void* atom) noexcept
{
    AtomBlock::freeAtom(atom);
}
