/*
 * Asks glibc to trim its heap, leaving no extra padding on top.
 */
#include "platform/process_memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ProcessMemory {

void releaseFreed()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace ProcessMemory
