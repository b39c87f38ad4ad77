#include "data/AtomBlock.h"

#include "data/Atom.h"

#include <mutex>
#include <new>
#include <utility>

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

// Blocks from this size up are mapped fresh from the system by the allocator (the host program
// fixes its mapping threshold at this size, HeapPolicy), and every page of them faults in again
// when the atoms are placed: a second read of a large structure cost as much as the first, more
// than a reader of many small allocations, which the allocator serves again from its free lists.
// Such a block keeps its storage when it is freed, as the spare, and the next large block reuses
// it with its pages in place. Smaller blocks come from the heap, which reuses them by itself.
constexpr size_t spareMinimumBytes = size_t(8) << 20;

// One spare at most, taken only by a block of at least half its size: what is held back stays
// within one structure's atoms.
class SpareStorage
{
public:
    // Storage of at least bytes, the spare when it fits, else fresh; the spare that does not fit
    // is freed first so the two are never held together. Sets bytes to the storage's size.
    void* take(size_t& bytes)
    {
        void* reused = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (memory && capacityBytes >= bytes && capacityBytes / 2 <= bytes) {
                reused = memory;
                bytes = capacityBytes;
                memory = nullptr;
            }
        }
        if (reused)
            return reused;
        dropSpare();
        return ::operator new(bytes);
    }

    // Keeps the storage as the spare, the larger of it and the one kept already.
    void give(void* storage, size_t bytes) noexcept
    {
        void* freed = storage;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!memory || capacityBytes < bytes) {
                std::swap(memory, freed);
                capacityBytes = bytes;
            }
        }
        ::operator delete(freed);
    }

private:
    void dropSpare() noexcept
    {
        void* freed = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::swap(memory, freed);
        }
        ::operator delete(freed);
    }

    std::mutex mutex;
    void* memory = nullptr;
    size_t capacityBytes = 0;
};

// Never destroyed: atoms held by static objects may be freed after the statics of this file.
SpareStorage& spareStorage()
{
    static SpareStorage* spare = new SpareStorage;
    return *spare;
}

size_t blockBytes(size_t capacity)
{
    return firstSlotOffset + capacity * slotBytes;
}

void* allocateBlockStorage(size_t& bytes)
{
    return bytes >= spareMinimumBytes ? spareStorage().take(bytes) : ::operator new(bytes);
}

void freeBlockStorage(void* storage, size_t bytes) noexcept
{
    if (bytes >= spareMinimumBytes)
        spareStorage().give(storage, bytes);
    else
        ::operator delete(storage);
}

} // namespace

AtomBlock::AtomBlock(size_t capacity, size_t storageBytes)
    : capacity(capacity)
    , storageBytes(storageBytes)
{
}

AtomBlock* AtomBlock::create(size_t capacity)
{
    if (capacity > (size_t(-1) - firstSlotOffset) / slotBytes)
        throw std::bad_alloc();
    size_t storageBytes = blockBytes(capacity);
    void* memory = allocateBlockStorage(storageBytes);
    return ::new (memory) AtomBlock(capacity, storageBytes);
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
    const size_t bytes = storageBytes;
    this->~AtomBlock();
    freeBlockStorage(static_cast<void*>(this), bytes);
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
