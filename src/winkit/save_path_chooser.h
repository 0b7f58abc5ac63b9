#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The system's save dialog, as the result tiles ask it for a file to write a copy to.
class ISavePathChooser {
public:
    virtual ~ISavePathChooser() = default;
    // The chosen path; nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> choose(QString suggestedName) = 0;
};
