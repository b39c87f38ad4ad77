// Atom blocks: slots handed out and given back, and the storage of a large block kept for the
// next large one, so a structure read again finds its pages in place.
#include "data/Atom.h"
#include "data/AtomBlock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Large enough to lie above the allocator's mapping threshold (a structure of ~200k atoms).
const size_t largeCapacity = 200000;

TEST(AtomBlockTest, AtomsOutliveTheCreatorsHoldAndFreeTheBlockWithTheLast)
{
    AtomBlock* block = AtomBlock::create(3);
    std::vector<Atom*> atoms;
    for (int index = 0; index < 3; ++index) {
        Atom atom;
        atom.residueNumber = index;
        atoms.push_back(block->place(std::move(atom)));
    }
    EXPECT_TRUE(block->full());
    block->release();
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(atoms[size_t(index)]->residueNumber, index);
    for (Atom* atom : atoms)
        delete atom;
}

// Each case frees a large block, then creates a block of the given capacity: it reuses the freed
// storage only when that storage is large enough and not more than twice what it needs.
TEST(AtomBlockTest, LargeBlockStorageIsReusedByTheNextLargeBlockOfSimilarSize)
{
    struct Case
    {
        const char* name;
        size_t nextCapacity;
        bool reused;
    };
    const Case cases[] = {
        {"same size", largeCapacity, true},
        {"a little smaller", largeCapacity * 3 / 4, true},
        {"less than half", largeCapacity / 3, false},
        {"larger", largeCapacity + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtomBlock* first = AtomBlock::create(largeCapacity);
        const void* storage = first;
        first->release();
        AtomBlock* next = AtomBlock::create(c.nextCapacity);
        EXPECT_EQ(c.reused, static_cast<const void*>(next) == storage);
        next->release();
    }
}

// Atoms placed in reused storage read back what was placed, also after the block that used the
// storage before is gone; two large blocks alive together each have storage of their own.
TEST(AtomBlockTest, ReusedStorageHoldsTheNewAtoms)
{
    AtomBlock::create(largeCapacity)->release();
    AtomBlock* first = AtomBlock::create(largeCapacity);
    AtomBlock* second = AtomBlock::create(largeCapacity);
    EXPECT_NE(first, second);
    Atom atom;
    atom.name = QStringLiteral("CA");
    Atom* placed = first->place(std::move(atom));
    first->release();
    second->release();
    EXPECT_EQ(placed->name, QStringLiteral("CA"));
    delete placed;
}

} // namespace
