// A tool-window process for the host's tests: it connects like a real window and answers calls
// with what it saw, so a test can check routing, stamping and the order of window operations.
//   "echo"         answers {"from", "method", "arguments"}
//   "call_window"  {"target", "method", "arguments"}: makes that call and answers its result
//   "applied_ops"  answers the window operations carried out so far, by name
//   "environment"  [names]: answers {name: value} of this process's environment ("" when unset)
// An argument text of "silent" makes it never connect (a window that hangs at start); "abrupt_close"
// makes it end on "close" before its answer is written (a window whose last answer is lost).
#include "fleet/fleet_client.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/top_level_window.h"
#include "fleet/window_fleet.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Records each operation by name, then lets the real window carry it out.
class RecordingOps : public WindowOps {
public:
    RecordingOps(TopLevelWindow *window, bool abruptClose)
        : m_window(window)
        , m_abruptClose(abruptClose)
    {
    }
    Json applied = Json::array();

    void show() override { note("show"), m_window->show(); }
    void focus() override { note("focus"), m_window->focus(); }
    // A tool window's process ends with its window, shown or not.
    void close() override
    {
        note("close");
        if (m_abruptClose)
            std::_Exit(0);
        m_window->close();
        QCoreApplication::quit();
    }
    void minimize() override { note("minimize"), m_window->minimize(); }
    void maximize() override { note("maximize"), m_window->maximize(); }
    void center() override { note("center"), m_window->center(); }
    void setAsFrameless() override { note("setAsFrameless"), m_window->setAsFrameless(); }
    void startDragging() override { note("startDragging"), m_window->startDragging(); }
    void setAlwaysOnTop(bool on) override { note("setAlwaysOnTop"), m_window->setAlwaysOnTop(on); }
    void showTitleBar(bool show) override { note("showTitleBar"), m_window->showTitleBar(show); }
    void setTitle(const QString &title) override { note("setTitle"), m_window->setTitle(title); }
    void setMinimumSize(const QSizeF &s) override { note("setMinimumSize"), m_window->setMinimumSize(s); }
    void setMaximumSize(const QSizeF &s) override { note("setMaximumSize"), m_window->setMaximumSize(s); }
    void setFrame(const QRectF &f) override { note("setFrame"), m_window->setFrame(f); }
    bool startResizing(SubWindowResizeEdge e) override { return note("startResizing"), m_window->startResizing(e); }

private:
    void note(const char *name) { applied.push_back(name); }
    TopLevelWindow *m_window;
    bool m_abruptClose;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || args[1] != QLatin1String("multi_window")) {
        std::fprintf(stderr, "usage: fleet_child_helper multi_window <id> <text>\n");
        return 2;
    }
    const int windowId = args[2].toInt();
    auto settings = FleetClient::takeFromEnvironment();
    if (!settings)
        return 3;
    if (args[3] == QLatin1String("silent"))
        return app.exec();

    auto endpoint = FleetEndpoint::create(windowId);
    WindowFleet::setEndpoint(endpoint);
    QWidget widget;
    TopLevelWindow window(&widget, [endpoint](const QString &name) { endpoint->deliverWindowEvent(name); });
    RecordingOps ops(&window, args[3] == QLatin1String("abrupt_close"));
    endpoint->setWindowOps(&ops);
    endpoint->setMethodHandler([&ops](MethodCall call, int from) -> QCoro::Task<Json> {
        if (call.method == QLatin1String("call_window")) {
            const Json &a = call.arguments;
            co_return co_await WindowFleet::invokeMethod(a.at("target").get<int>(),
                                                         QString::fromStdString(a.at("method").get<std::string>()),
                                                         a.value("arguments", Json()));
        }
        if (call.method == QLatin1String("applied_ops"))
            co_return ops.applied;
        if (call.method == QLatin1String("environment")) {
            Json values = Json::object();
            for (const Json &name : call.arguments)
                values[name.get<std::string>()] = qgetenv(name.get<std::string>().c_str()).toStdString();
            co_return values;
        }
        co_return Json{{"from", from}, {"method", call.method.toStdString()}, {"arguments", call.arguments}};
    });

    auto client = std::make_shared<FleetClient>(windowId, *settings);
    QObject::connect(client.get(), &FleetClient::failed, &app, [] { QCoreApplication::exit(4); });
    QObject::connect(client.get(), &FleetClient::hostLost, &app, [] { QCoreApplication::exit(0); });
    endpoint->setTransport(client);
    client->connectToHost();
    const int code = app.exec();
    endpoint->setWindowOps(nullptr);
    return code;
}
