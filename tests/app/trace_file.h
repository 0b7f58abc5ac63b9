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
    // Waits for the processes started with this trace to end before its folder goes: a window
    // still winding down (a tool window whose host went ends by itself in seconds) would write its
    // last records into a folder made again, left behind.
    ~TraceFile();
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    QString path() const { return m_path; }
    // Makes this process and every process it starts from now on write to this file.
    void useForChildren() const;

    std::vector<Json> records() const;
    // The first record of `event` that `match` accepts, waiting up to `timeoutMs` for it.
    std::optional<Json> waitFor(const char *event, const std::function<bool(const Json &)> &match = {},
                                int timeoutMs = 15000) const;

private:
    // The processes other than this one whose environment names this trace.
    std::vector<qint64> writers() const;

    QTemporaryDir m_dir;
    QString m_path;
};
