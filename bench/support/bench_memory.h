#pragma once

#include <QtGlobal>

#include <functional>

namespace BenchMemory {

// A kernel's figure in kB from /proc/self/status ("VmHWM", "VmRSS"); -1 when it cannot be read.
qint64 statusKb(const char *field);

// The rise of the resident high-water mark over one run of `work`, in kB; -1 when the kernel does
// not let the mark be reset.
qint64 peakRiseKb(const std::function<void()> &work);

} // namespace BenchMemory
