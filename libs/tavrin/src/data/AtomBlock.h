#pragma once

// Many atoms in one allocation. The readers hand out one `Atom*` per atom and the callers delete
// them one by one, so every atom slot starts with a header naming its block: deleting an atom
// gives its slot back, and the block is freed with the last of its atoms (the storage of a large
// block is kept for the next large one, so reading a large structure again does not fault in fresh
// pages). A lone atom made with `new Atom` carries the same header without a block.

#include <atomic>
#include <cstddef>

class Atom;

class AtomBlock
{
public:
    // A block with room for capacity atoms, held by its creator until release(). Throws
    // std::bad_alloc when the memory is not there.
    static AtomBlock* create(size_t capacity);

    AtomBlock(const AtomBlock&) = delete;
    AtomBlock& operator=(const AtomBlock&) = delete;

    bool full() const { return used == capacity; }
    // Moves the atom into the next free slot; the block must not be full.
    Atom* place(Atom&& atom);
    // Gives up the creator's hold: from now on the block lives as long as its atoms.
    void release() noexcept;

    // Storage of an atom made with `new Atom`.
    static void* allocateLoneAtom(size_t bytes);
    // Storage of an atom being deleted: a lone atom's is freed at once, a block's slot when the
    // block's last atom goes.
    static void freeAtom(void* atom) noexcept;

private:
    AtomBlock(size_t capacity, size_t storageBytes);
    char* slot(size_t index);

    // The creator's hold and one per placed atom.
    std::atomic<size_t> holds{1};
    size_t capacity = 0;
    size_t used = 0;
    // At least the capacity's slots; more when the block reuses larger storage.
    size_t storageBytes = 0;
};
