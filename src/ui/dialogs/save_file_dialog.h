#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The system's save dialog in the program's dark look, opened window-modal over `parent` (no
// nested event loop) and awaited: the chosen path, or nothing when it is cancelled or goes away
// with its window.
class SaveFileDialog {
public:
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, QString suggestedName);

    // Where it opens: the user's pictures folder, else the downloads folder, else home.
    static QString startFolder();
};
