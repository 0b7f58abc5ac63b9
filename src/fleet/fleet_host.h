#pragma once

#include "core/json_fwd.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

class FleetCompletion;
class FleetConnection;
class FleetTransport;
class TimerHandle;
class FleetListener;
class LocalHostTransport;
class QLocalSocket;

// The multi-window host. It lives in the process that opens tool windows (the main window) and
// starts each tool window as a process of this program: "multi_window", the id, the argument
// text. A child finds the host through its environment (server name and a per-run token), says
// hello, and from then on every call it makes is stamped with its own id; the host never takes a
// caller's id from the caller. One process per id: a second create of an open id focuses it.
// Operations for a child that has not said hello yet wait in order until it does.
class FleetHost : public QObject {
    Q_OBJECT
public:
    explicit FleetHost(QObject *parent = nullptr);
    ~FleetHost() override;

    // Opens the local server, reachable by this user only. False (logged) when it cannot. Once
    // listening it stays so until closeAll(), whatever accept() meets on the way.
    bool listen();
    QString serverName() const;
    QByteArray token() const { return m_token; }

    // The program children run, by default this very executable.
    void setProgram(const QString &program) { m_program = program; }
    // How long a child has, from its start, to say hello before it is given up.
    void setStartTimeout(int ms) { m_startTimeoutMs = ms; }
    // Entries every child started from now on finds in its environment, over those of this
    // process; the host's own server name and token still win. The main window hands its tool
    // windows what it chose at start (the event service's port and secret) this way, and leaves
    // its own environment alone: other threads (gRPC's) read it while it runs.
    void addChildEnvironment(const QProcessEnvironment &entries);
    QProcessEnvironment childEnvironment() const { return m_childEnvironment; }

    // The main window's link to this host (window 0).
    std::shared_ptr<FleetTransport> localTransport();

    // Ids of the tool windows that are open or starting, in the order they were created.
    QList<int> openWindowIds() const;
    qint64 processIdOf(int windowId) const;

    // A request from window `senderId` (0: the main window).
    QCoro::Task<Json> handleRequest(int senderId, QString channel, QString method, Json arguments);

    // Ends every child: their link is closed, and a child quits when its host link drops.
    void closeAll();

signals:
    void windowStarted(int windowId, qint64 processId);
    void windowConnected(int windowId);
    void windowGone(int windowId);
    // The last child has gone.
    void allWindowsGone();

private:
    struct Child;

    QCoro::Task<Json> createWindow(int senderId, Json arguments);
    QCoro::Task<Json> deliver(int targetId, QString channel, QString method, Json arguments);
    std::shared_ptr<FleetCompletion> startChild(int windowId, const QString &argumentText);
    void acceptConnection(QLocalSocket *socket);
    void onHello(FleetConnection *connection, const Json &message);
    void attach(Child &child, FleetConnection *connection);
    void removeChild(int windowId, const QString &why);
    Child *find(int windowId) const;

    FleetListener *m_server = nullptr;
    QByteArray m_token;
    QString m_program;
    QProcessEnvironment m_childEnvironment;
    int m_startTimeoutMs = 20000;
    std::map<int, std::unique_ptr<Child>> m_children;
    QList<int> m_order;
    std::shared_ptr<LocalHostTransport> m_local;
    std::map<FleetConnection *, std::unique_ptr<TimerHandle>> m_helloDeadlines;
};
