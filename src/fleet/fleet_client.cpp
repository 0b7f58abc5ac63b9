/*
 * Links a tool window to its host over a local socket. Connecting leads to a hello with the window
 * id and token, then to a welcome that opens the link. m_welcome settles with the outcome, and
 * calls made early wait on it. m_welcomed and m_finished hold the state: a link that ends before
 * the welcome leads to failed(), one the host drops after it to hostLost(), and one ended by
 * leave() to neither.
 */
#include "fleet/fleet_client.h"

#include "core/timer_service.h"
#include "fleet/fleet_completion.h"
#include "fleet/fleet_connection.h"
#include "fleet/fleet_error.h"
#include "fleet/fleet_names.h"

#include <QCoreApplication>
#include <QLocalSocket>

namespace {

// A host's messages can be large (pictures travel as arguments); the host is trusted.
constexpr qsizetype maxFrameFromHost = 256 * 1024 * 1024;

} // namespace

std::optional<FleetClient::Settings> FleetClient::takeFromEnvironment()
{
    const QString server = qEnvironmentVariable(FleetNames::serverEnv);
    const QByteArray token = qgetenv(FleetNames::tokenEnv);
    qunsetenv(FleetNames::serverEnv);
    qunsetenv(FleetNames::tokenEnv);
    if (server.isEmpty())
        return std::nullopt;
    return Settings{server, token};
}

FleetClient::FleetClient(int windowId, Settings settings, QObject *parent)
    : QObject(parent)
    , m_windowId(windowId)
    , m_settings(std::move(settings))
    , m_welcome(FleetCompletion::create())
{
    // A window that quits right after answering (its "close") must still deliver that answer.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &FleetClient::leave);
}

void FleetClient::leave()
{
    // The link closes from this side: the host is still there, and hostLost() would say otherwise.
    m_finished = true;
    // Calls still waiting for the welcome get this error; after a welcome the completion is
    // already settled and this does nothing.
    m_welcome->fail(FleetError(FleetError::noHost, QStringLiteral("this window left its host")));
    if (m_connection)
        m_connection->close();
}

FleetClient::~FleetClient()
{
    // A call() suspended in wait must not hang; the throw takes it out before it reads a member of
    // the destroyed client.
    m_welcome->fail(FleetError(FleetError::noHost, QStringLiteral("the host link is gone")));
}

void FleetClient::connectToHost(int handshakeTimeoutMs)
{
    auto *socket = new QLocalSocket(this);
    connect(socket, &QLocalSocket::connected, this, [this, socket] {
        // The small frame limit holds until onHandshake raises it. The connection takes over the
        // socket as its child and from here on reports socket errors through closed().
        m_connection = new FleetConnection(socket, 4096, this);
        m_connection->setIncomingHandler(m_handler);
        connect(m_connection, &FleetConnection::handshakeMessage, this, &FleetClient::onHandshake);
        connect(m_connection, &FleetConnection::closed, this, [this] {
            // leave() and fail() set m_finished before they close, so the closed() they cause
            // lands in the else branch, where fail() returns at once.
            if (m_welcomed && !m_finished) {
                m_finished = true;
                m_welcome = FleetCompletion::create();
                m_welcome->fail(FleetError(FleetError::noHost, QStringLiteral("the host went away")));
                emit hostLost();
            } else {
                fail(QStringLiteral("the host refused this window"));
            }
        });
        m_connection->send(Json{{"kind", "hello"},
                                {"windowId", m_windowId},
                                {"token", m_settings.token.toStdString()}});
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket](QLocalSocket::LocalSocketError) {
        if (!m_connection)
            fail(QStringLiteral("cannot reach the host: ") + socket->errorString());
    });
    m_handshakeTimer = TimerService::instance().start(handshakeTimeoutMs, false, [this] {
        if (!m_welcomed)
            fail(QStringLiteral("the host did not answer in time"));
    });
    // Connecting comes last because a local socket may connect or fail within this call, and the
    // handlers must be in place by then.
    socket->connectToServer(m_settings.serverName);
}

bool FleetClient::isConnected() const
{
    return m_welcomed && !m_finished;
}

QCoro::Task<Json> FleetClient::call(QString channel, QString method, Json arguments)
{
    // After a failed handshake m_welcome is already settled, so wait throws its reason at once
    // instead of suspending.
    if (!m_welcomed)
        co_await FleetCompletion::wait(m_welcome);
    if (!m_connection || m_finished)
        throw FleetError(FleetError::noHost, QStringLiteral("the host went away"));
    co_return co_await m_connection->request(channel, method, arguments);
}

void FleetClient::setIncomingHandler(IncomingHandler handler)
{
    m_handler = std::move(handler);
    if (m_connection)
        m_connection->setIncomingHandler(m_handler);
}

void FleetClient::onHandshake(const Json &message)
{
    auto kind = message.find("kind");
    if (m_welcomed || kind == message.end() || *kind != "welcome") {
        m_connection->close();
        return;
    }
    m_welcomed = true;
    m_handshakeTimer.reset();
    m_connection->setMaxFrameSize(maxFrameFromHost);
    // Opened before resolving: a waiting call may send as soon as it resumes, and its reply must
    // not be taken for a handshake message.
    m_connection->open();
    m_welcome->resolve(Json());
    emit connected();
}

void FleetClient::fail(const QString &reason)
{
    if (m_finished)
        return;
    // No reset of the handshake timer here: this may run inside that timer's own callback.
    m_finished = true;
    m_welcome->fail(FleetError(FleetError::noHost, reason));
    if (m_connection)
        m_connection->close();
    emit failed(reason);
}

#include "moc_fleet_client.cpp"
