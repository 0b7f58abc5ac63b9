#pragma once

#include "core/json_fwd.h"

class FakeDisplayInfo;
class FleetHost;
class TraceFile;

#include <QString>
#include <QSizeF>
#include <QStringList>

#include <optional>

// The X server's own pointer and keyboard, as a user's, for the tests that drive real windows
// (xdotool). Points are a window's [x, y] as the windows' trace records give them.

// Whether a trace record holds a value other than null at `path` ("/controls/use"). A record's
// fields differ from one record to the next, and reading a missing one through a constant
// record's operator[] is undefined.
bool holds(const Json &record, const char *path);

// A point of a window's trace record (logical pixels) where the X server's pointer finds it, on a
// display of `pixelRatio` device pixels to the logical one.
Json devicePoint(const Json &logical, double pixelRatio);

// Whether there is an X server and xdotool to drive it.
bool x11Usable();
// Whether a window manager serves the display, waiting up to `timeoutMs` for one that is still
// starting (see the definition).
bool windowManagerServes(int timeoutMs = 10000);
inline constexpr const char *noWindowManager = "no window manager serves the display";

// What xdotool printed, trimmed; empty when it failed.
QString xdotool(const QStringList &arguments);
// Brings a window forward with the X server's own activation, as a click on its frame would.
bool activate(qulonglong window);
// Clicks, with the real pointer of the X server, at a point of a window.
bool clickIn(qulonglong window, const Json &point);
// The same without bringing the window forward first: the click goes to whatever the screen shows
// at that point, as a user's does.
bool clickAsShown(qulonglong window, const Json &point);
// Moves the real pointer over a point of a window, pressing nothing.
bool hoverIn(qulonglong window, const Json &point);
bool pressKeys(const QString &keys);
// Whether the window manager keeps a window hidden (minimised).
bool windowHidden(qulonglong window);
// The X screen's size, as its windows' own processes read their display; nothing without one.
std::optional<QSizeF> xScreenSize();
// Hosted windows from now on at a display scale: their processes' Qt scale factor, and the display
// this process reads (the X screen in their logical pixels), which the launcher sizes them for.
void scaleHostedWindows(FleetHost &host, FakeDisplayInfo &display, const char *scale);
// Makes this process the window host of the tool windows it launches: `program` on the X
// server, each tracing into `trace`. False when the host cannot listen.
bool hostWindowsOnX11(FleetHost &host, const TraceFile &trace, const QString &program);
