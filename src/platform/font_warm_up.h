#pragma once

#include <thread>

// Loads the system's font configuration on a thread of its own. Reading the configuration files
// and the font caches takes several milliseconds; begun as the process starts, it is done by the
// time the window lays out its first text, which then finds it ready. Safe to call more than once
// and alongside any font use. Does nothing where Qt does not use fontconfig. The returned thread is
// joined when it is dropped; keep it until the process winds down.
[[nodiscard]] std::jthread WarmUpFonts();
