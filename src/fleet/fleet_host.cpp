/*
 * Starts tool windows as child processes, ties each to the socket it connects back on, and routes
 * JSON calls between them and the main window. startChild registers a Child and launches its
 * process; acceptConnection and onHello check the incoming link, and attach binds it to that
 * Child, sends the queued calls and completes the pending create. Calls enter at handleRequest
 * with the sender's id and leave through deliver, by the main window's handler, an open link or
 * the queue. A Child is removed when its process ends or fails to start, not when its link drops.
 * listen() has to succeed before a window can be created.
 */
#include "fleet/fleet_host.h"

#include "core/error_guard.h"
#include "core/json.h"
#include "core/log_x.h"
#include "core/run_secret.h"
#include "core/timer_service.h"
#include "fleet/fleet_completion.h"
#include "fleet/fleet_connection.h"
#include "fleet/fleet_error.h"
#include "fleet/fleet_listener.h"
#include "fleet/fleet_names.h"
#include "fleet/local_host_transport.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include <deque>
#include <optional>

namespace {

// Before hello a peer is a stranger: a hello is a few dozen bytes.
constexpr qsizetype maxHelloFrame = 4096;
// Applies once attach has accepted the link; until then maxHelloFrame holds.
constexpr qsizetype maxFrame = 256 * 1024 * 1024;
constexpr int helloDeadlineMs = 5000;
// A child whose link dropped is expected to quit on its own; one that does not is ended. Under
// AddressSanitizer a process ends with a leak check over its whole heap, which takes seconds on a
// busy machine: ending the child sooner would lose the check and its report.
#if defined(__SANITIZE_ADDRESS__)
constexpr int lingerAfterDropMs = 60000;
#else
constexpr int lingerAfterDropMs = 3000;
#endif

// The user name becomes part of a socket name, so only letters, digits, '_' and '-' are kept:
// "ann.b/c" gives "annbc". A name that is unset or has nothing left gives "user".
QString userPart()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("user");
    QString safe;
    for (QChar c : user) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'))
            safe.append(c);
    }
    return safe.isEmpty() ? QStringLiteral("user") : safe;
}

// Control calls name their window either as a bare integer, 7, or as an object, {"windowId": 7};
// both give 7. Other shapes throw badArguments, and the method name is there only for that
// message.
int targetOf(const Json &arguments, const QString &method)
{
    if (arguments.is_number_integer())
        return arguments.get<int>();
    if (arguments.is_object()) {
        auto id = arguments.find("windowId");
        if (id != arguments.end() && id->is_number_integer())
            return id->get<int>();
    }
    throw FleetError(FleetError::badArguments, QStringLiteral("%1 names no window").arg(method));
}

// Takes over a child's QProcess when the host goes first. Its destructor would kill the child and
// wait for it, but the child is leaving on its own (its link just closed): it is left to finish in
// peace, and its QProcess is deleted once it has. Meanwhile a set that is never destroyed holds it,
// so that one still running when this program ends is kept on purpose, not lost.
void letFinishInPeace(QProcess *process)
{
    static auto *const leaving = new QSet<QProcess *>;
    // Without this the host, as the QObject parent, would still delete the process in its own
    // destructor.
    process->setParent(nullptr);
    leaving->insert(process);
    QObject::connect(process, &QProcess::finished, process, [process] {
        leaving->remove(process);
        process->deleteLater();
    });
}

} // namespace

// What the host knows of one tool window, from just before its process starts until removeChild. A
// null connection means no hello has been accepted yet, or the link has dropped and its object is
// deleted.
struct FleetHost::Child {
    struct Queued {
        QString channel;
        QString method;
        Json arguments;
        std::shared_ptr<FleetCompletion> answer;
    };

    int windowId = 0;
    QProcess *process = nullptr;
    QPointer<FleetConnection> connection;
    // Settles the createWindow call that started this child: resolved by attach, failed by the
    // start timeout or by removeChild.
    std::shared_ptr<FleetCompletion> ready = FleetCompletion::create();
    std::deque<Queued> queue;
    // Serves two deadlines in turn: the start timeout until attach resets it, then the linger time
    // after the link has closed.
    std::unique_ptr<TimerHandle> timer;
};

FleetHost::FleetHost(QObject *parent)
    : QObject(parent)
    , m_token(RunSecret::make())
    , m_program(QCoreApplication::applicationFilePath())
{
}

FleetHost::~FleetHost()
{
    closeAll();
    for (auto &[id, child] : m_children) {
        QProcess *process = child->process;
        // From here a finished signal must not reach removeChild, which would erase from the map
        // this loop is walking.
        process->disconnect(this);
        if (process->state() == QProcess::NotRunning)
            delete process;
        else
            letFinishInPeace(process);
        child->process = nullptr;
    }
    m_children.clear();
}

bool FleetHost::listen()
{
    // A repeated call only reports the present state; it does not try to listen again.
    if (m_server)
        return m_server->isListening();
    m_server = new FleetListener(this);
    // The process id keeps two running instances of one user from wanting the same name.
    const QString name = QStringLiteral("pixvane-fleet-%1-%2").arg(userPart()).arg(QCoreApplication::applicationPid());
    connect(m_server, &FleetListener::connected, this, &FleetHost::acceptConnection);
    if (!m_server->listen(name)) {
        LogX::e(QStringLiteral("the window host cannot listen: ") + m_server->errorString());
        return false;
    }
    return true;
}

void FleetHost::addChildEnvironment(const QProcessEnvironment &entries)
{
    m_childEnvironment.insert(entries);
}

QString FleetHost::serverName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

std::shared_ptr<FleetTransport> FleetHost::localTransport()
{
    if (!m_local)
        m_local = std::make_shared<LocalHostTransport>(this);
    return m_local;
}

QList<int> FleetHost::openWindowIds() const
{
    return m_order;
}

// 0 stands for a window that is not known, and also for a process that is not running.
qint64 FleetHost::processIdOf(int windowId) const
{
    Child *child = find(windowId);
    return child ? child->process->processId() : 0;
}

FleetHost::Child *FleetHost::find(int windowId) const
{
    auto it = m_children.find(windowId);
    return it == m_children.end() ? nullptr : it->second.get();
}

// senderId comes from the link the call arrived on (attach binds it), so nothing in the arguments
// can change it. On the control channel two methods are answered by the host itself; the others go
// to the window they name. On the inter-window channel the payload is wrapped with the sender's id
// before it is passed on.
QCoro::Task<Json> FleetHost::handleRequest(int senderId, QString channel, QString method, Json arguments)
{
    if (channel == QLatin1String(FleetNames::controlChannel)) {
        if (method == QLatin1String("createWindow"))
            co_return co_await createWindow(senderId, arguments);
        if (method == QLatin1String("getAllSubWindowIds")) {
            Json ids = Json::array();
            for (int id : m_order)
                ids.push_back(id);
            co_return ids;
        }
        const int target = targetOf(arguments, method);
        co_return co_await deliver(target, channel, method, arguments);
    }
    if (channel == QLatin1String(FleetNames::interWindowChannel)) {
        // "onEvent" is a window's own event; no window may raise one in another.
        if (method == QLatin1String("onEvent"))
            throw FleetError(FleetError::badArguments, QStringLiteral("window events cannot be sent"));
        auto target = arguments.is_object() ? arguments.find("targetWindowId") : arguments.end();
        if (!arguments.is_object() || target == arguments.end() || !target->is_number_integer())
            throw FleetError(FleetError::badArguments, QStringLiteral("a window call without a target"));
        auto payload = arguments.find("arguments");
        // When window 3 sends {"targetWindowId": 5, "arguments": "x"}, window 5 receives
        // {"fromWindowId": 3, "arguments": "x"}. A missing payload becomes null.
        Json stamped{{"fromWindowId", senderId}, {"arguments", payload != arguments.end() ? *payload : Json()}};
        co_return co_await deliver(target->get<int>(), channel, method, std::move(stamped));
    }
    throw FleetError(FleetError::unknownMethod, QStringLiteral("no channel ") + channel);
}

// Answers with the window id once the child has said hello, and throws if it fails to start or
// ends first. For an id that is already known it answers at once, even if that child is still
// starting.
QCoro::Task<Json> FleetHost::createWindow(int senderId, Json arguments)
{
    auto id = arguments.is_object() ? arguments.find("windowId") : arguments.end();
    auto text = arguments.is_object() ? arguments.find("arguments") : arguments.end();
    // Ids start at 1, because 0 is the main window in deliver.
    if (!arguments.is_object() || id == arguments.end() || !id->is_number_integer() || id->get<int>() <= 0
        || text == arguments.end() || !text->is_string())
        throw FleetError(FleetError::badArguments, QStringLiteral("createWindow needs a window id and a text"));
    const int windowId = id->get<int>();
    if (find(windowId)) {
        // Already open or starting: bring it forward instead of starting a second process.
        QPointer<FleetHost> self(this);
        // Not awaited, so the caller does not depend on the focus call. For a child still
        // starting, deliver queues it until the hello.
        ErrorGuard::spawn("focus open window", [self, windowId]() -> QCoro::Task<> {
            if (self)
                co_await self->deliver(windowId, QString::fromLatin1(FleetNames::controlChannel),
                                       QStringLiteral("focus"), Json(windowId));
        });
        co_return windowId;
    }
    if (!m_server || !m_server->isListening())
        throw FleetError(FleetError::noHost, QStringLiteral("the window host is not listening"));
    LogX::i(QStringLiteral("window %1 opens window %2").arg(senderId).arg(windowId));
    auto ready = startChild(windowId, QString::fromStdString(text->get<std::string>()));
    co_await FleetCompletion::wait(ready);
    co_return windowId;
}

// Registers the child and starts its process; the returned completion settles when the child
// connects, times out or ends.
std::shared_ptr<FleetCompletion> FleetHost::startChild(int windowId, const QString &argumentText)
{
    auto child = std::make_unique<Child>();
    child->windowId = windowId;
    child->process = new QProcess(this);
    QProcess *process = child->process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Later inserts replace earlier ones, so the order gives the precedence: system environment,
    // then the added entries, then the host's server name and token.
    environment.insert(m_childEnvironment);
    environment.insert(QString::fromLatin1(FleetNames::serverEnv), serverName());
    environment.insert(QString::fromLatin1(FleetNames::tokenEnv), QString::fromLatin1(m_token));
    process->setProcessEnvironment(environment);
    process->setProgram(m_program);
    process->setArguments({QString::fromLatin1(FleetNames::multiWindowArgument), QString::number(windowId), argumentText});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The ordinary way out for a child that did start, whether it quit, crashed or was killed by
    // one of the timers.
    connect(process, &QProcess::finished, this, [this, windowId](int exitCode, QProcess::ExitStatus status) {
        removeChild(windowId, status == QProcess::CrashExit ? QStringLiteral("it crashed")
                                                            : QStringLiteral("it ended with code %1").arg(exitCode));
    });
    connect(process, &QProcess::errorOccurred, this, [this, windowId, process](QProcess::ProcessError error) {
        // Only a failed start is handled here, since QProcess emits no finished signal for it. A
        // crash is followed by finished, and removeChild runs from there.
        if (error == QProcess::FailedToStart)
            removeChild(windowId, QStringLiteral("it could not start: ") + process->errorString());
    });
    child->timer = TimerService::instance().start(m_startTimeoutMs, false, [this, windowId] {
        // Looked up again by id, since the child may have been removed while the timer ran.
        Child *late = find(windowId);
        if (!late || late->connection)
            return;
        LogX::w(QStringLiteral("window %1 did not connect in time").arg(windowId));
        // The creator is told of the timeout here; the kill then brings the finished signal, whose
        // removeChild does the cleaning up.
        late->ready->fail(FleetError(FleetError::startFailed, QStringLiteral("window %1 did not start in time").arg(windowId)));
        late->process->kill();
    });
    // Copied out before the child is moved into the map, because a failed start can remove the
    // entry before this method returns.
    auto ready = child->ready;
    // The entry must exist before start(): a failure reported during the call looks it up in
    // removeChild, and would otherwise leave the creator waiting for the timeout.
    m_children.emplace(windowId, std::move(child));
    m_order.append(windowId);
    process->start();
    // A program that cannot start is reported during start(), and the child is gone by now.
    if (find(windowId))
        emit windowStarted(windowId, process->processId());
    return ready;
}

// Passes one call to its target and waits for the answer. Target 0 is the main window, reached
// through its handler in this process. A tool window gets it over its link, or through its queue
// while it has none. Parameters are taken by value because the coroutine outlives the caller's
// temporaries when it suspends.
QCoro::Task<Json> FleetHost::deliver(int targetId, QString channel, QString method, Json arguments)
{
    if (targetId == 0) {
        auto local = m_local;
        if (!local || !local->incomingHandler())
            throw FleetError(FleetError::noWindow, QStringLiteral("there is no main window"));
        auto handler = local->incomingHandler();
        co_return co_await handler(channel, method, arguments);
    }
    Child *child = find(targetId);
    if (!child)
        throw FleetError(FleetError::noWindow, QStringLiteral("window %1 is not open").arg(targetId));
    // A window asked to close may end before its answer is written: its link going away is then the
    // close done, not a failure for the caller.
    const bool closing = channel == QLatin1String(FleetNames::controlChannel) && method == QLatin1String("close");
    std::optional<Json> answer;
    try {
        // The child pointer is not used after either wait: removeChild may have destroyed the
        // child by then.
        if (child->connection) {
            QPointer<FleetConnection> connection = child->connection;
            answer = co_await connection->request(channel, method, arguments);
        } else {
            auto queued = FleetCompletion::create();
            // attach empties this queue by sending it; if the process ends first, removeChild
            // fails each entry, so the caller does not wait forever.
            child->queue.push_back({channel, method, arguments, queued});
            answer = co_await FleetCompletion::wait(queued);
        }
    } catch (const FleetError &error) {
        // Only a dropped link counts as a finished close, and the caller then gets null. Other
        // errors, and a drop during another method, are thrown on.
        if (!closing || error.code() != QLatin1String(FleetError::disconnected))
            throw;
    }
    co_return answer.value_or(Json());
}

// Gives a new socket a connection with the small frame limit and a deadline for its hello. It
// belongs to no window until onHello has matched it to a child.
void FleetHost::acceptConnection(QLocalSocket *socket)
{
    auto *connection = new FleetConnection(socket, maxHelloFrame, this);
    connect(connection, &FleetConnection::handshakeMessage, this,
            [this, connection](const Json &message) { onHello(connection, message); });
    connect(connection, &FleetConnection::closed, connection, &QObject::deleteLater);
    // Entries are keyed by address, so one must not outlive its connection: a later connection
    // could be given the same address.
    connect(connection, &QObject::destroyed, this, [this, connection] { m_helloDeadlines.erase(connection); });
    QPointer<FleetConnection> guard(connection);
    m_helloDeadlines[connection] = TimerService::instance().start(helloDeadlineMs, false, [guard] {
        // The timer holds a guarded pointer, as the connection may be deleted first. isOpen()
        // tells a link accepted by attach from one still waiting.
        if (guard && !guard->isOpen()) {
            LogX::w(QStringLiteral("a window link said no hello in time"));
            guard->close();
        }
    });
}

// A link is accepted when the hello is well formed, carries this run's token and names a child
// that was started here and has no connection. Otherwise it is closed, and the reason goes to the
// log only.
void FleetHost::onHello(FleetConnection *connection, const Json &message)
{
    auto kind = message.find("kind");
    auto token = message.find("token");
    auto id = message.find("windowId");
    const bool wellFormed = kind != message.end() && *kind == "hello" && token != message.end() && token->is_string()
        && id != message.end() && id->is_number_integer();
    QString refusal;
    Child *child = nullptr;
    if (!wellFormed) {
        refusal = QStringLiteral("no hello");
    } else if (!RunSecret::matches(m_token, QByteArray::fromStdString(token->get<std::string>()))) {
        refusal = QStringLiteral("wrong token");
    } else {
        child = find(id->get<int>());
        if (!child || child->connection)
            refusal = QStringLiteral("window %1 was not started by this host or is connected").arg(id->get<int>());
    }
    if (!refusal.isEmpty()) {
        LogX::w(QStringLiteral("window link refused: ") + refusal);
        connection->close();
        return;
    }
    attach(*child, connection);
}

// Turns an accepted link into the child's link. The order matters: limit, state and handlers are
// set before the welcome goes out, so that the window's first calls find them ready, and the
// queued calls are sent before the creator is told.
void FleetHost::attach(Child &child, FleetConnection *connection)
{
    const int windowId = child.windowId;
    child.connection = connection;
    // Ends the start timeout, which would otherwise still be pending for a connected child.
    child.timer.reset();
    m_helloDeadlines.erase(connection);
    connection->setMaxFrameSize(maxFrame);
    connection->open();
    // The id is fixed in the handler here; this is how each later call of this link gets its
    // sender.
    connection->setIncomingHandler([this, windowId](QString channel, QString method, Json arguments) {
        return handleRequest(windowId, std::move(channel), std::move(method), std::move(arguments));
    });
    // A closed link does not remove the child. It only starts the linger time, after which a
    // process still registered is killed; its finished signal then removes it.
    connect(connection, &FleetConnection::closed, this, [this, windowId] {
        Child *gone = find(windowId);
        if (!gone)
            return;
        gone->timer = TimerService::instance().start(lingerAfterDropMs, false, [this, windowId] {
            if (Child *late = find(windowId))
                late->process->kill();
        });
    });
    connection->send(Json{{"kind", "welcome"}});
    auto queue = std::move(child.queue);
    // A moved-from deque has unspecified contents, so it is emptied explicitly.
    child.queue.clear();
    QPointer<FleetConnection> link(connection);
    for (auto &queued : queue) {
        // Sent now, in the order they were asked for; each answer goes to its waiting caller.
        ErrorGuard::spawn("queued window call", [link, queued]() -> QCoro::Task<> {
            if (!link) {
                queued.answer->fail(FleetError(FleetError::disconnected, QStringLiteral("the window went away")));
                co_return;
            }
            try {
                // The caller waiting in deliver resumes with this answer, or with the FleetError
                // caught below.
                queued.answer->resolve(co_await link->request(queued.channel, queued.method, queued.arguments));
            } catch (const FleetError &error) {
                queued.answer->fail(error);
            }
        });
    }
    child.ready->resolve(windowId);
    emit windowConnected(windowId);
}

// Takes a child out of the host and fails whatever still waits for it. An unknown id is ignored,
// so a second call for the same window does nothing.
void FleetHost::removeChild(int windowId, const QString &why)
{
    auto it = m_children.find(windowId);
    if (it == m_children.end())
        return;
    // Moved out and erased first, so that code run by the steps below no longer finds the window,
    // while the local pointer keeps the child alive until the end.
    std::unique_ptr<Child> child = std::move(it->second);
    m_children.erase(it);
    m_order.removeAll(windowId);
    LogX::i(QStringLiteral("window %1 closed: ").arg(windowId) + why);
    const FleetError gone(FleetError::startFailed, QStringLiteral("window %1 ended before it connected: ").arg(windowId) + why);
    child->ready->fail(gone);
    for (auto &queued : child->queue)
        queued.answer->fail(gone);
    if (child->connection)
        child->connection->close();
    child->process->disconnect(this);
    // This runs inside a signal of that very process, so deleting it directly would destroy the
    // sender in the middle of its emission.
    child->process->deleteLater();
    emit windowGone(windowId);
    if (m_children.empty())
        emit allWindowsGone();
}

// Stops new links, then ends the children. One without a link has nothing whose drop would tell it
// to quit, so it is killed. The entries stay in m_children until each process reports its end,
// which is also why walking the map here is possible.
void FleetHost::closeAll()
{
    if (m_server)
        m_server->close();
    for (auto &[id, child] : m_children) {
        if (child->connection)
            child->connection->close();
        else if (child->process->state() != QProcess::NotRunning)
            child->process->kill();
    }
}

#include "moc_fleet_host.cpp"
