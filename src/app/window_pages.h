// WindowPages: the page each tool window kind opens on, built on the window's services.

#pragma once

class StartupServices;

// The table of window kinds and their pages: each kind's page builder takes what its page needs
// from the window's registry and hands it on through constructors. A tool window's start-up fills
// the table before it builds its root view.
class WindowPages {
public:
    // Sets the page builder of every window kind; `services` must outlive the builders.
    static void registerAll(StartupServices *services);
};
