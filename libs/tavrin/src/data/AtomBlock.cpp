#include "data/AtomBlock.h"

#include "data/Atom.h"

#include <new>

namespace {

constexpr size_t roundedUp(size_t bytes, size_t alignment)
{
    return (bytes + alignment - 1) / alignment * alignment;
}

// The header keeps the atom behind it aligned.
constexpr size_t headerBytes = roundedUp(sizeof(AtomBlock*), alignof(Atom));
constexpr size_t slotBytes = roundedUp(headerBytes + sizeof(Atom), alignof(Atom));
constexpr size_t firstSlotOffset = roundedUp(sizeof(AtomBlock), alignof(Atom));

static_assert(alignof(Atom) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "atoms need no over-aligned storage");

AtomBlock*& headerOf(void* atom)
{
    return *reinterpret_cast<AtomBlock**>(static_cast<char*>(atom) - headerBytes);
}

} // namespace

AtomBlock::AtomBlock(size_t capacity)
    : capacity(capacity)
{
}

AtomBlock* AtomBlock::create(size_t capacity)
{
    if (capacity > (size_t(-1) - firstSlotOffset) / slotBytes)
        throw std::bad_alloc();
    void* memory = ::operator new(firstSlotOffset + capacity * slotBytes);
    return ::new (memory) AtomBlock(capacity);
}

char* AtomBlock::slot(size_t index)
{
    return reinterpret_cast<char*>(this) + firstSlotOffset + index * slotBytes;
}

Atom* AtomBlock::place(Atom&& atom)
{
    char* header = slot(used);
    *reinterpret_cast<AtomBlock**>(header) = this;
    Atom* placed = ::new (header + headerBytes) Atom(std::move(atom));
    ++used;
    holds.fetch_add(1, std::memory_order_relaxed);
    return placed;
}

void AtomBlock::release() noexcept
{
    if (holds.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~AtomBlock();
    ::operator delete(static_cast<void*>(this));
}

void* AtomBlock::allocateLoneAtom(size_t bytes)
{
    char* memory = static_cast<char*>(::operator new(headerBytes + bytes));
    *reinterpret_cast<AtomBlock**>(memory) = nullptr;
    return memory + headerBytes;
}

void AtomBlock::freeAtom(void* atom) noexcept
{
    if (!atom)
        return;
    AtomBlock* block = headerOf(atom);
    if (block)
        block->release();
    else
        ::operator delete(static_cast<char*>(atom) - headerBytes);
}
