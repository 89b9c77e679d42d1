#include "uFrameMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace framememory {

bool KeepFrameMemoryWarm()
{
#if defined(__GLIBC__)
    // Setting either value also stops glibc from moving the limits on its own.
    return mallopt(M_MMAP_THRESHOLD, int(kHeapBlockLimitBytes)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, int(kFrameMemoryKeptBytes)) == 1;
#else
    return false;
#endif
}

} // namespace framememory
