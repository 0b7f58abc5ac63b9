#pragma once

// The process's own heap.
namespace ProcessMemory {

// Hands the pages of freed memory back to the system. glibc keeps them for later allocations:
// after the start-up, which reads files, decodes pictures and builds caches it then drops, that
// leaves an idle window holding memory it no longer uses. Cheap (well under a millisecond for a
// few megabytes of heap), but it walks the whole heap: call it after a phase, not in a loop.
// Does nothing where the C library has no such call.
void releaseFreed();

} // namespace ProcessMemory
