/*
 * Applies the header's allocator thresholds through glibc's mallopt and trims free pages with
 * malloc_trim; other allocators get no settings, and trimming does nothing there.
 */
#include "HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool HeapPolicy::keepLargeBlocksOutOfTheHeap()
{
#if defined(__GLIBC__)
    // mallopt returns 1 on success; both byte counts (8 MiB, 1 GiB) fit in an int.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes)) == 1;
    const bool kept = mallopt(M_TRIM_THRESHOLD, int(keptHeapTopBytes)) == 1;
    return mapped && kept;
#else
    return false;
#endif
}

void HeapPolicy::returnFreePages()
{
#if defined(__GLIBC__)
    // A pad of 0 keeps no extra free space at the heap top.
    malloc_trim(0);
#endif
}
