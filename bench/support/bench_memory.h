#pragma once

#include <QtGlobal>

namespace BenchMemory {

// A kernel's figure in kB from /proc/self/status ("VmHWM", "VmRSS"); -1 when it cannot be read.
qint64 statusKb(const char *field);

} // namespace BenchMemory
