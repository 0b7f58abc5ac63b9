#pragma once

#include "core/json.h"
#include "trace_file.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct BackendForStart;

// Real windows on the X server, driven with the server's own pointer and keyboard (xdotool), and
// the trace records the tests wait on.

// A window event of window `windowId` named `name`, traced after `after` (wall-clock ms).
std::function<bool(const Json &)> windowEvent(int windowId, const char *name, double after = 0);

// Whether the tests can drive real windows here: an X server and xdotool.
bool x11Usable();

// What xdotool printed, trimmed; empty when it failed.
QString xdotool(const QStringList &arguments);

// Whether a window manager serves the display, waiting up to `timeoutMs` for one that is still
// starting: runners start it beside the tests (scripts/test does), and on a busy machine it can come
// up after a test's first window. It announces itself early in its start, but a window mapped before
// it serves requests may never be managed: never focused, never painted. A desktop switch is served
// only then, so the tests begin once one has been carried out (and undone).
bool windowManagerServes(int timeoutMs = 10000);
extern const char *const noWindowManager;

// Brings a window forward with the X server's own activation, as a click on its frame would.
bool activate(qulonglong window);

// Clicks, with the real pointer of the X server, at a point of a window.
bool clickIn(qulonglong window, const Json &point);

// Clicks like clickIn once the window's tap guard has let go of the tap before: a tap within 200 ms
// of the last one the window took is dropped on purpose.
bool tapIn(qulonglong window, const Json &point);

// Clicks until the trace shows what the click causes. A window that is still being mapped can come up
// over the point between the activation and the click and take it; clicking a language again is harmless.
std::optional<Json> clickUntil(const TraceFile &trace, qulonglong window, const Json &point, const char *event,
                               const std::function<bool(const Json &)> &match);

// Presses the left button at a point of a window, moves the pointer by (dx, dy) in a few steps as a
// hand does, and lets go.
bool dragIn(qulonglong window, const Json &from, int dx, int dy);

// The main window as a real process whose log goes to its output, which the test keeps.
struct LoggedMainWindow {
    TraceFile trace;
    QProcess process;
    QByteArray output;

    explicit LoggedMainWindow(const BackendForStart &peers);
    // Started with these variables added to the environment (the peers' addresses).
    explicit LoggedMainWindow(const std::vector<std::pair<QString, QString>> &settings);
    ~LoggedMainWindow() { stop(); }
    void stop();
    qint64 pid() const { return process.processId(); }
    std::function<bool(const Json &)> fromMain(double after = 0) const;
};

// The last record of `event` so far that `match` accepts.
std::optional<Json> lastRecord(const TraceFile &trace, const char *event, const std::function<bool(const Json &)> &match);
