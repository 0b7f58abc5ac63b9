/*
 * Drives real windows on an X11 display for tests, and prepares a fleet host whose windows open
 * there. Input and queries run xdotool or xprop as separate processes and wait for them; a failure
 * comes back as false, an empty string or an empty optional. Points are JSON arrays of x and y,
 * relative to the window and in whole device pixels, which devicePoint() makes from logical ones.
 * x11Usable() and windowManagerServes() tell whether such a test can begin.
 */
#include "x11_drive.h"

#include "core/json.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_host.h"
#include "fleet/window_fleet.h"
#include "trace_file.h"
#include "platform/fake_display_info.h"
#include "support/test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cmath>
#include <cstdlib>

// The path is a JSON pointer, such as "/a/b". A missing member and an explicit null both count as
// absent; contains() comes first because at() throws on a missing member.
bool holds(const Json &record, const char *path)
{
    const Json::json_pointer pointer(path);
    return record.contains(pointer) && !record.at(pointer).is_null();
}

Json devicePoint(const Json &logical, double pixelRatio)
{
    return Json::array({std::lround(logical[0].get<double>() * pixelRatio), std::lround(logical[1].get<double>() * pixelRatio)});
}

bool x11Usable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Empty when xdotool can't start, takes over five seconds or exits with an error, but also when a
// command succeeds and prints nothing. Callers that need to know whether a silent command worked
// have to query its effect.
QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// Runners start the window manager beside the tests (scripts/test does), and on a busy machine it
// can come up after a test's first window. It announces itself early in its start, but a window
// mapped before it serves requests may never be managed: never focused, never painted. A desktop
// switch is served only then, so the tests begin once one has been carried out (and undone).
bool windowManagerServes(int timeoutMs)
{
    // Each switch has the full timeout to itself, so a call can take about twice timeoutMs.
    auto switchTo = [timeoutMs](const QString &desktop) {
        return TestSupport::waitUntil(
            [&] {
                xdotool({QStringLiteral("set_desktop"), desktop});
                if (xdotool({QStringLiteral("get_desktop")}) == desktop)
                    return true;
                // Each try is two new X clients: a display flooded with them turns away the
                // window manager's own connection.
                QThread::msleep(100);
                return false;
            },
            timeoutMs);
    };
    // Desktop 0 may be the current one already, and reading it back would then prove nothing;
    // hence 1 first. The display needs at least two desktops for this.
    return switchTo(QStringLiteral("1")) && switchTo(QStringLiteral("0"));
}

bool activate(qulonglong window)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)})
        == 0;
}

namespace {

// One chain for a single xdotool run: the window is activated before the pointer moves, and
// callers may append further commands, as clickIn() does.
QStringList pointerTo(qulonglong window, const Json &point)
{
    const QString id = QString::number(window);
    return {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id, QStringLiteral("mousemove"), QStringLiteral("--window"),
            id, QString::number(point[0].get<int>()), QString::number(point[1].get<int>())};
}

} // namespace

bool clickIn(qulonglong window, const Json &point)
{
    return QProcess::execute(QStringLiteral("xdotool"), pointerTo(window, point) << QStringLiteral("click") << QStringLiteral("1")) == 0;
}

// Unlike clickIn() it doesn't activate the window, so the stacking stays as it is and a window
// lying over the point gets the click.
bool clickAsShown(qulonglong window, const Json &point)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                              QString::number(point[0].get<int>()), QString::number(point[1].get<int>()),
                              QStringLiteral("click"), QStringLiteral("1")})
        == 0;
}

bool hoverIn(qulonglong window, const Json &point)
{
    return QProcess::execute(QStringLiteral("xdotool"), pointerTo(window, point)) == 0;
}

// Names no window: the keys go to whichever has the focus, so activate the wanted one first.
bool pressKeys(const QString &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// False also when xprop fails or times out, so it doesn't prove that the window is visible.
bool windowHidden(qulonglong window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("_NET_WM_STATE_HIDDEN");
}

std::optional<QSizeF> xScreenSize()
{
    // A failed query gives an empty string; value() then yields empty texts, even past the list's
    // end, and the conversions fail instead of an index.
    const QStringList size = xdotool({QStringLiteral("getdisplaygeometry")}).split(QLatin1Char(' '));
    bool wide = false;
    bool high = false;
    const double width = size.value(0).toDouble(&wide);
    const double height = size.value(1).toDouble(&high);
    if (!wide || !high || width <= 0 || height <= 0)
        return std::nullopt;
    return QSizeF(width, height);
}

// The scale must be the text of a number above zero, as it is also the divisor. A 1920 by 1080
// screen at "1.5" gives the fake display 1280 by 720 logical pixels, matching what the scaled
// children see.
void scaleHostedWindows(FleetHost &host, FakeDisplayInfo &display, const char *scale)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    host.addChildEnvironment(environment);
    const std::optional<QSizeF> screen = xScreenSize();
    display.size = screen ? std::optional<QSizeF>(*screen / std::atof(scale)) : std::nullopt;
}

// Children inherit the environment as it is when they start, so both variables are set before the
// host can launch any. They stay set in this process afterwards, even if listening fails; the
// endpoint is installed only when it succeeds.
bool hostWindowsOnX11(FleetHost &host, const TraceFile &trace, const QString &program)
{
    trace.useForChildren();
    qputenv("QT_QPA_PLATFORM", "xcb");
    host.setProgram(program);
    if (!host.listen())
        return false;
    auto endpoint = FleetEndpoint::create(0);
    endpoint->setTransport(host.localTransport());
    WindowFleet::setEndpoint(endpoint);
    return true;
}
