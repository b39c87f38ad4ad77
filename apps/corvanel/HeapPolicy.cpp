#include "HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool HeapPolicy::keepLargeBlocksOutOfTheHeap()
{
#if defined(__GLIBC__)
    return mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes)) == 1;
#else
    return false;
#endif
}

void HeapPolicy::returnFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
