#include "heap_watch.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Each thread counts its own: a reading is measured on the thread that reads, and what another
// thread does meanwhile (a worker an earlier test started, a log line written late on a loaded
// machine) is not part of it.
thread_local qint64 heldBytes = 0;
thread_local qint64 peakBytes = 0;

// What glibc's allocator gives a request of `size` from fresh memory: its block rounded up to 16
// bytes with the 8-byte header, at least 32, less the header. A block it hands out again may be
// larger by the piece of a free block too small to split off, and how often that happens depends
// on all the process did before (the earlier tests, in their order, and how many turns each
// event loop took on a busy machine): counted so, the same reading would come out differently
// from one run to the next.
qint64 blockOf(std::size_t size)
{
    return std::max<qint64>(32, qint64((size + 8 + 15) / 16 * 16)) - 8;
}

// Each block carries what it counted in front of it, so its release takes off the same amount;
// 16 bytes keep the alignment operator new promises.
constexpr std::size_t header = 16;

void *counted(std::size_t size)
{
    void *raw = std::malloc(size + header);
    if (!raw)
        return nullptr;
    const qint64 bytes = blockOf(size);
    *static_cast<qint64 *>(raw) = bytes;
    heldBytes += bytes;
    peakBytes = std::max(peakBytes, heldBytes);
    return static_cast<char *>(raw) + header;
}

void uncounted(void *block) noexcept
{
    if (!block)
        return;
    void *raw = static_cast<char *>(block) - header;
    heldBytes -= *static_cast<const qint64 *>(raw);
    std::free(raw);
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
