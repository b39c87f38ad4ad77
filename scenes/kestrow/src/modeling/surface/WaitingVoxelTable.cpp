/*
 * Hands a block a page when a record arrives there, and keeps each emptied page as a spare for
 * later blocks.
 */
#include "modeling/surface/WaitingVoxelTable.h"

// The block count per axis rounds up. An edge of 20 gives (20 + 7) >> 3 = 3 blocks, so 27 page
// slots.
WaitingVoxelTable::WaitingVoxelTable(int edge)
    : blocksPerAxis(edge > 0 ? (std::size_t(edge) + blockMask) >> blockShift : 0)
    , pages(blocksPerAxis * blocksPerAxis * blocksPerAxis)
{
}

void WaitingVoxelTable::insert(int x, int y, int z, DistanceVoxel* record)
{
    std::unique_ptr<Page>& page = pages[pageIndex(x, y, z)];
    if (!page) {
        if (spares.empty()) {
            page = std::make_unique<Page>();
        } else {
            page = std::move(spares.back());
            spares.pop_back();
        }
    }
    DistanceVoxel*& slot = page->records[slotIndex(x, y, z)];
    // Only a slot that was empty raises the count, so replacing a waiting record leaves the count
    // unchanged.
    if (!slot)
        ++page->waitingCount;
    slot = record;
}

void WaitingVoxelTable::remove(int x, int y, int z)
{
    std::unique_ptr<Page>& page = pages[pageIndex(x, y, z)];
    if (!page)
        return;
    DistanceVoxel*& slot = page->records[slotIndex(x, y, z)];
    if (!slot)
        return;
    slot = nullptr;
    if (--page->waitingCount == 0)
        spares.push_back(std::move(page));
}
