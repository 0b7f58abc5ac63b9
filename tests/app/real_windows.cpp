/*
 * Drives real windows by running xdotool as a child process and reads what they did from trace
 * records. The click and drag helpers pass a whole gesture to a single xdotool run, while the
 * predicates made here pick the trace records that a test waits for. The main window is started
 * with a trace file of its own, and its output is collected until it is stopped.
 */
#include "real_windows.h"

#include "backend_for_start.h"
#include "support/test_support.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

std::function<bool(const Json &)> windowEvent(int windowId, const char *name, double after)
{
    // Only the pointer to the name is copied, so the text must outlive the predicate, as a string
    // literal does. A record lacking a field is compared by the default given here.
    return [=](const Json &r) {
        return r.value("windowId", -1) == windowId && r.value("name", "") == name && r.value("ms", 0.0) > after;
    };
}

bool x11Usable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A timeout, a failed start and a non-zero exit all give an empty string, and so does a
    // command that succeeds but prints nothing.
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

bool windowManagerServes(int timeoutMs)
{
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
    // Two different desktops are asked for because a request for the current one would match
    // without any switch. The timeout applies to each, so the default 10000 ms can become about 20
    // seconds.
    return switchTo(QStringLiteral("1")) && switchTo(QStringLiteral("0"));
}

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope is otherwise local to its file.
const char *const noWindowManager = "no window manager serves the display";

bool activate(qulonglong window)
{
    // execute waits for the program and gives a negative number if it cannot start or crashes, so
    // only a clean exit counts.
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)})
        == 0;
}

bool clickIn(qulonglong window, const Json &point)
{
    const QString id = QString::number(window);
    const QStringList args{QStringLiteral("windowactivate"), QStringLiteral("--sync"), id,
                           QStringLiteral("mousemove"),      QStringLiteral("--window"), id,
                           QString::number(point[0].get<int>()), QString::number(point[1].get<int>()),
                           QStringLiteral("click"),          QStringLiteral("1")};
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

bool tapIn(qulonglong window, const Json &point)
{
    // The condition never holds, so this is a plain pause of 400 ms, well past the 200 ms tap
    // guard.
    TestSupport::waitUntil([] { return false; }, 400);
    return clickIn(window, point);
}

std::optional<Json> clickUntil(const TraceFile &trace, qulonglong window, const Json &point, const char *event,
                               const std::function<bool(const Json &)> &match)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A click that xdotool could not carry out ends the attempts; only a missing record leads
        // to another click.
        if (!clickIn(window, point))
            return std::nullopt;
        if (auto record = trace.waitFor(event, match, 5000))
            return record;
    }
    return std::nullopt;
}

bool dragIn(qulonglong window, const Json &from, int dx, int dy)
{
    const QString id = QString::number(window);
    const int x = from[0].get<int>();
    const int y = from[1].get<int>();
    QStringList args{QStringLiteral("windowactivate"), QStringLiteral("--sync"), id,
                     QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x), QString::number(y),
                     QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"), QStringLiteral("1")};
    constexpr int steps = 6;
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing keeps the integer steps accurate: a dx of 100 gives 16, 33,
        // 50, 66, 83 and 100, so the last step lands exactly on the target.
        args << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove") << QStringLiteral("--window")
             << id << QString::number(x + dx * step / steps) << QString::number(y + dy * step / steps);
    }
    args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

LoggedMainWindow::LoggedMainWindow(const BackendForStart &peers)
    : LoggedMainWindow(peers.settings())
{
}

LoggedMainWindow::LoggedMainWindow(const std::vector<std::pair<QString, QString>> &settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("PIXVANE_LOG_STDERR"), QStringLiteral("1"));
    // Inserted last, so a setting replaces an inherited variable or one set above with the same
    // name.
    for (const auto &[name, value] : settings)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Connected before the start, so that no early output is missed.
    QObject::connect(&process, &QProcess::readyRead, &process, [this] { output += process.readAll(); });
    process.start(QStringLiteral(PIXVANE_EXECUTABLE), {});
}

void LoggedMainWindow::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished();
    // Picks up what was still buffered when the process ended.
    output += process.readAll();
}

std::function<bool(const Json &)> LoggedMainWindow::fromMain(double after) const
{
    // The process id is read once, here, so make the predicate while the process is running.
    return [pid = pid(), after](const Json &r) { return r.value("pid", qint64(0)) == pid && r.value("ms", 0.0) > after; };
}

std::optional<Json> lastRecord(const TraceFile &trace, const char *event, const std::function<bool(const Json &)> &match)
{
    std::optional<Json> last;
    // Goes through all the records and overwrites earlier matches, so the latest one remains.
    for (const Json &record : trace.records()) {
        if (record.value("event", "") == event && match(record))
            last = record;
    }
    return last;
}
