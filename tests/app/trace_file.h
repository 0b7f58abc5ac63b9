#pragma once

#include "core/json_fwd.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

// The start-up trace the window processes of a test append to (PIXVANE_TRACE_FILE).
class TraceFile {
public:
    TraceFile();

    QString path() const { return m_path; }
    // Makes this process and every process it starts from now on write to this file.
    void useForChildren() const;

    std::vector<Json> records() const;
    // The first record of `event` that `match` accepts, waiting up to `timeoutMs` for it.
    std::optional<Json> waitFor(const char *event, const std::function<bool(const Json &)> &match = {},
                                int timeoutMs = 15000) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};
