/*
 * Asks Linux to back big byte blocks with huge pages; elsewhere it does nothing.
 */
#include "net/large_pages.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace LargePages {

void advise([[maybe_unused]] QByteArray &block)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr largePage = 2 << 20;
    if (block.capacity() < qsizetype(2 * largePage))
        return;
    const auto start = reinterpret_cast<quintptr>(block.data());
    // Only whole pages inside the block count: 5 MiB starting at 1 MiB gives 2 to 6 MiB.
    const quintptr from = (start + largePage - 1) & ~(largePage - 1);
    const quintptr to = (start + quintptr(block.capacity())) & ~(largePage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
}

} // namespace LargePages
