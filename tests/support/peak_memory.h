#pragma once

#include <QtGlobal>

#include <functional>

// The process's peak resident memory, for the tests that bound what a piece of work may hold.
namespace PeakMemory {

// Under AddressSanitizer freed memory stays resident for a while: the peak is the allocator's, and
// a bound on it means nothing.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool meaningful = false;
#else
inline constexpr bool meaningful = true;
#endif

// How far the peak rose above what the process held before `work` ran, in bytes: the kernel's
// high-water mark is started again from what the process holds now, so earlier peaks do not count,
// and the memory earlier work freed is given back to the system first, so that what `work` holds
// counts alike alone and after other work.
qint64 riseDuring(const std::function<void()> &work);

} // namespace PeakMemory
