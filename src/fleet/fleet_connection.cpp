/*
 * Carries JSON messages over one local socket and pairs replies with the calls that asked for
 * them. Bytes go from readAvailable through the codec to handle, which passes messages up as
 * handshake until open() is called and afterwards serves a call or settles a pending one. request
 * registers a completion in m_pending under a fresh id and waits on it. Closing from either side
 * goes through markClosed, which fails what is pending and emits closed() at most once.
 */
#include "fleet/fleet_connection.h"

#include "core/error_guard.h"
#include "core/json.h"
#include "core/log_x.h"
#include "fleet/fleet_completion.h"
#include "fleet/fleet_error.h"

#include <QLocalSocket>
#include <QPointer>

namespace {

Json errorReply(qint64 id, const QString &code, const QString &message)
{
    return Json{{"kind", "reply"},
                {"id", id},
                {"error", Json{{"code", code.toStdString()}, {"message", message.toStdString()}}}};
}

// A missing or non-string member reads as an empty string, so a malformed kind falls through to
// the close at the end of handle.
QString messageText(const Json &message, const char *key)
{
    auto it = message.find(key);
    return it != message.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

FleetConnection::FleetConnection(QLocalSocket *socket, qsizetype maxFrameSize, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_codec(maxFrameSize)
{
    m_socket->setParent(this);
    connect(m_socket, &QLocalSocket::readyRead, this, &FleetConnection::readAvailable);
    connect(m_socket, &QLocalSocket::disconnected, this, [this] { markClosed(QStringLiteral("the peer closed")); });
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        markClosed(m_socket->errorString());
    });
    // A socket that is already down sends no disconnected signal, so the link starts closed:
    // request throws, send drops its message, and closed() is not emitted.
    if (m_socket->state() != QLocalSocket::ConnectedState && m_socket->state() != QLocalSocket::ConnectingState)
        m_closed = true;
}

FleetConnection::~FleetConnection()
{
    // Waiters must not hang on a link that is gone; they are told without a signal of ours.
    auto pending = std::move(m_pending);
    for (auto &[id, completion] : pending)
        completion->fail(FleetError(FleetError::disconnected, QStringLiteral("the window link closed")));
}

void FleetConnection::setMaxFrameSize(qsizetype maxFrameSize)
{
    m_codec.setMaxFrameSize(maxFrameSize);
}

void FleetConnection::send(const Json &message)
{
    if (m_closed)
        return;
    m_socket->write(FrameCodec::encode(message));
}

QCoro::Task<Json> FleetConnection::request(QString channel, QString method, Json arguments)
{
    if (m_closed)
        throw FleetError(FleetError::disconnected, QStringLiteral("the window link is closed"));
    const qint64 id = m_nextId++;
    auto completion = FleetCompletion::create();
    // Registered before sending, so that a link dropping during the write still finds and fails
    // this completion. The first call has id 1, and a reply with id 1 settles it even if the reply
    // to call 2 came first.
    m_pending.emplace(id, completion);
    send(Json{{"kind", "call"},
              {"id", id},
              {"channel", channel.toStdString()},
              {"method", method.toStdString()},
              {"arguments", arguments}});
    co_return co_await FleetCompletion::wait(completion);
}

void FleetConnection::close()
{
    if (m_closed)
        return;
    m_socket->flush();
    m_socket->disconnectFromServer();
    markClosed(QStringLiteral("closed here"));
}

void FleetConnection::readAvailable()
{
    const std::vector<Json> messages = m_codec.feed(m_socket->readAll());
    QPointer<FleetConnection> alive(this);
    // A receiver may open, close or delete this link in the middle of the batch. Since handle
    // tests m_open for each message, a call read together with the welcome is already served as a
    // call.
    for (const Json &message : messages) {
        handle(message);
        if (!alive || m_closed)
            return;
    }
    if (m_codec.failed()) {
        LogX::w(QStringLiteral("window link closed: ") + m_codec.failure());
        close();
    }
}

void FleetConnection::handle(const Json &message)
{
    if (!m_open) {
        emit handshakeMessage(message);
        return;
    }
    const QString kind = messageText(message, "kind");
    auto idIt = message.find("id");
    if (idIt == message.end() || !idIt->is_number_integer()) {
        close();
        return;
    }
    const qint64 id = idIt->get<qint64>();
    if (kind == QLatin1String("call")) {
        auto args = message.find("arguments");
        serve(id, messageText(message, "channel"), messageText(message, "method"), args != message.end() ? *args : Json());
    } else if (kind == QLatin1String("reply")) {
        auto it = m_pending.find(id);
        // An unknown id, such as a second reply to the same call, is dropped without closing the
        // link.
        if (it == m_pending.end())
            return;
        auto completion = it->second;
        // Erased before settling, because a resumed waiter may send new requests and so change the
        // map.
        m_pending.erase(it);
        auto error = message.find("error");
        if (error != message.end()) {
            completion->fail(FleetError(messageText(*error, "code"), messageText(*error, "message")));
        } else {
            auto result = message.find("result");
            completion->resolve(result != message.end() ? *result : Json());
        }
    } else {
        close();
    }
}

void FleetConnection::serve(qint64 id, QString channel, QString method, Json arguments)
{
    // The coroutine may outlast both this connection and the current handler, so it holds a
    // guarded pointer and a copy. Replies go out as handlers finish, not in the order of the
    // calls; the id pairs them.
    QPointer<FleetConnection> self(this);
    IncomingHandler handler = m_handler;
    ErrorGuard::spawn("window call", [self, handler, id, channel, method, arguments]() -> QCoro::Task<> {
        Json reply;
        if (!handler) {
            reply = errorReply(id, FleetError::noHandler, QStringLiteral("nothing answers window calls here"));
        } else {
            try {
                Json result = co_await handler(channel, method, arguments);
                reply = Json{{"kind", "reply"}, {"id", id}, {"result", std::move(result)}};
            } catch (const FleetError &error) {
                reply = errorReply(id, error.code(), error.message());
            } catch (...) {
                reply = errorReply(id, FleetError::failed, ErrorGuard::describeCurrentException());
            }
        }
        if (self)
            self->send(reply);
    });
}

void FleetConnection::markClosed(const QString &why)
{
    if (m_closed)
        return;
    // Marked closed and emptied before anyone is told: a waiter that resumes and calls request
    // again gets a throw instead of changing the map being walked.
    m_closed = true;
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto &[id, completion] : pending)
        completion->fail(FleetError(FleetError::disconnected, QStringLiteral("the window link closed: ") + why));
    emit closed();
}

#include "moc_fleet_connection.cpp"
