#include "heap_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

std::atomic<qint64> heldBytes{0};
std::atomic<qint64> peakBytes{0};

void *counted(std::size_t size)
{
    void *block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        return nullptr;
    const qint64 now = heldBytes.fetch_add(qint64(::malloc_usable_size(block))) + qint64(::malloc_usable_size(block));
    qint64 peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void uncounted(void *block) noexcept
{
    if (!block)
        return;
    heldBytes.fetch_sub(qint64(::malloc_usable_size(block)));
    std::free(block);
}

} // namespace

namespace HeapWatch {

qint64 held()
{
    return heldBytes.load();
}

void resetPeak()
{
    peakBytes.store(heldBytes.load());
}

qint64 peak()
{
    return peakBytes.load();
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
