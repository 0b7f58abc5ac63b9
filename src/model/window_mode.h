#pragma once

// How the main window shows itself: the floating ball, the switch between ball and panel under
// way, or the panel window.
enum class WindowMode {
    floating,
    exchanging,
    window,
};
