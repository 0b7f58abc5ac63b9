#pragma once

#include "core/page_state.h"
#include "fleet/enum_window.h"

#include <QString>
#include <QStringList>

// What the entry arguments of the program ask for: the main window (no arguments, or a first one
// other than "multi_window"), or one tool window ("multi_window", its id, its argument text). A
// tool-window command line that cannot be honoured is an error with a message for the user.
struct EntryArguments {
    enum class Mode { MainWindow, ToolWindow, Invalid };

    Mode mode = Mode::MainWindow;
    EnumWindow kind = EnumWindow::Null;
    // The page's route: the name is the text's "windowName", the arguments its "args".
    RouteSettings route;
    QString error;

    // `arguments` without the program's own name.
    static EntryArguments parse(const QStringList &arguments);

    int windowId() const { return kind.id; }
};
