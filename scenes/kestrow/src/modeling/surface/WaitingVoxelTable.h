#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

class DistanceVoxel;

// The records waiting in a growth front, by voxel. The cube is split into blocks of 8 x 8 x 8 voxels,
// and a block holds a page of record pointers only while a record waits in it: memory follows the
// front rather than the voxel count, and neighbouring voxels share a page. Emptied pages are kept for
// reuse, as the front passes through block after block.
class WaitingVoxelTable
{
public:
    explicit WaitingVoxelTable(int edge = 0);

    // Replaces any record already waiting at the voxel.
    void insert(int x, int y, int z, DistanceVoxel* record);
    DistanceVoxel* value(int x, int y, int z) const
    {
        const Page* page = pages[pageIndex(x, y, z)].get();
        return page ? page->records[slotIndex(x, y, z)] : nullptr;
    }
    void remove(int x, int y, int z);

private:
    static constexpr unsigned blockShift = 3;
    static constexpr unsigned blockMask = (1u << blockShift) - 1;

    struct Page
    {
        std::array<DistanceVoxel*, 1u << (3 * blockShift)> records{};
        int waitingCount = 0;
    };

    std::size_t pageIndex(int x, int y, int z) const
    {
        return ((std::size_t(unsigned(x) >> blockShift) * blocksPerAxis + (unsigned(y) >> blockShift))
                * blocksPerAxis)
               + (unsigned(z) >> blockShift);
    }
    static std::size_t slotIndex(int x, int y, int z)
    {
        return (((unsigned(x) & blockMask) << blockShift | (unsigned(y) & blockMask)) << blockShift)
               | (unsigned(z) & blockMask);
    }

    std::size_t blocksPerAxis = 0;
    std::vector<std::unique_ptr<Page>> pages;
    std::vector<std::unique_ptr<Page>> spares;
};
