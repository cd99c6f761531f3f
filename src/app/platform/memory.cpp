#include "app/platform/memory.hpp"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kolvaro::app {

void limit_memory_arenas() {
#if defined(__GLIBC__)
    // The main arena and one more: the workers rarely allocate at the same moment.
    mallopt(M_ARENA_MAX, 2);
    // Blocks from 256 KiB on (a document's arrays and text) are mapped on their own and go back
    // to the system when freed. Set, the threshold no longer rises after each freed block, which
    // would put the next document's arrays among the small blocks that outlive it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace kolvaro::app
