// AppStartup: the start of one window process, up to its root view.

#pragma once

#include "core/json.h"

#include "app/entry_arguments.h"
#include "fleet/fleet_client.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class FleetHost;
class MultiSubWindow;
class StartupServices;
class TimerHandle;
class TopLevelWindow;

// The start of one window process: from its entry arguments it becomes the main window or one
// tool window, prepares the window, fills the window's service registry in its fixed order and
// then shows the window's root view. The process that shows the main window (or opens the
// developer's window kind) hosts the tool windows.
class AppStartup : public QObject {
    Q_OBJECT
public:
    // `hostLink`: a tool window's way to the window host that started it (taken from the
    // environment as the process starts); nothing for a window on its own. `fontsReady` runs
    // right before the window's first page is built (the program's own fonts are added by then).
    AppStartup(EntryArguments entry, std::unique_ptr<StartupServices> services,
               std::optional<FleetClient::Settings> hostLink = std::nullopt,
               std::function<void()> fontsReady = {}, QObject *parent = nullptr);
    ~AppStartup() override;

    // The program: checks the command line, makes the application and runs main() on its loop.
    // A command line or a start that cannot be honoured ends the process with a message and a
    // code other than 0.
    static int run(int argc, char **argv);

    // Runs main() on the event loop; failed() reports a start that could not complete.
    void start();

    QCoro::Task<> main();
    QCoro::Task<bool> runSubApp();
    QCoro::Task<bool> debugRunSubApp();
    QCoro::Task<> runMainApp();
    QCoro::Task<> initApp();
    QCoro::Task<> initSubApp();
    // Tool window: takes the CDN base and the private host from the main window (or their
    // fallbacks at the deadline). Not awaited by the start-up: the window shows meanwhile.
    QCoro::Task<> syncDataToSubApp();

    // A tool window's root view: the shell around its kind's page, made with a controller of its own
    // id and the route of its argument text.
    static MultiSubWindow *multiWindowEntry(const EntryArguments &entry);

    // The steps of the start-up in the order they ran.
    const QStringList &steps() const { return m_steps; }
    FleetHost *host() const { return m_host; }
    // The top-level window of this process, once it has one.
    QWidget *window() const { return m_window; }

    // How long a closed tool window's process waits for the coroutines it started to end.
    static constexpr int windDownGraceMs = 1500;
    // A tool window's end (its window closed, or its main window gone): the window goes at once,
    // while the loop still runs, so that its pages close their logic (which cancels what it
    // started) and its dialogs tell whoever waits for them. ended() follows once every coroutine
    // started through ErrorGuard::spawn is back, or after windDownGraceMs.
    void windDown();

signals:
    void rootViewShown();
    void failed(const QString &reason);
    // The tool window wound down: its process may end.
    void ended();

private:
    void step(const char *name);
    // The first steps of both windows: error handler, routes, preferences.
    void beginServices(const QString &windowName);
    // The steps both windows run alike: account, language texts, network, assets, on-demand services.
    QCoro::Task<> registerAccountAndNetwork();
    void startHost();
    void attachWindow(QWidget *window);
    void showToolWindow();
    void traceStartup(const char *windowName);
    void releaseStartupMemory();

    EntryArguments m_entry;
    std::unique_ptr<StartupServices> m_services;
    std::optional<FleetClient::Settings> m_hostLink;
    std::function<void()> m_fontsReady;
    QStringList m_steps;
    Json m_stepTimes = Json::array(); // wall-clock ms of each step, when tracing
    FleetHost *m_host = nullptr;
    std::shared_ptr<FleetClient> m_client;
    QPointer<QWidget> m_window;
    TopLevelWindow *m_topLevel = nullptr;
    std::unique_ptr<TimerHandle> m_windingDown;
};
