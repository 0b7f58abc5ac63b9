#include "heap_watch.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

// Each thread counts its own: a reading is measured on the thread that reads, and what another
// thread does meanwhile (a worker an earlier test started, a log line written late on a loaded
// machine) is not part of it.
thread_local qint64 heldBytes = 0;
thread_local qint64 peakBytes = 0;

void *counted(std::size_t size)
{
    void *block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        return nullptr;
    heldBytes += qint64(::malloc_usable_size(block));
    peakBytes = std::max(peakBytes, heldBytes);
    return block;
}

void uncounted(void *block) noexcept
{
    if (!block)
        return;
    heldBytes -= qint64(::malloc_usable_size(block));
    std::free(block);
}

} // namespace

namespace HeapWatch {

qint64 held()
{
    return heldBytes;
}

void resetPeak()
{
    peakBytes = heldBytes;
}

qint64 peak()
{
    return peakBytes;
}

} // namespace HeapWatch

// The aligned forms are left to the library: they allocate and free apart from these.
void *operator new(std::size_t size)
{
    if (void *block = counted(size))
        return block;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return counted(size);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return counted(size);
}

void operator delete(void *block) noexcept
{
    uncounted(block);
}

void operator delete[](void *block) noexcept
{
    uncounted(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    uncounted(block);
}

void operator delete[](void *block, std::size_t) noexcept
{
    uncounted(block);
}

void operator delete(void *block, const std::nothrow_t &) noexcept
{
    uncounted(block);
}

void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    uncounted(block);
}
