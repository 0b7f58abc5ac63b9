#include "net/socket_exchange.h"

#include "core/timer_service.h"
#include "net/cancel_token.h"
#include "net/delete_later.h"
#include "net/reply_body.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <qcoro/qcorosignal.h>

namespace {

// The body is fed to the socket while less than this waits in its buffer: enough to keep the
// kernel's buffer full between two turns of the loop.
constexpr qint64 queuedBytes = 8 << 20;
// The largest answer head taken; a peer that sends more is not an HTTP service.
constexpr qsizetype maxHeadBytes = 64 << 10;

QNetworkReply::NetworkError replyError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

SocketExchange::SocketExchange(Request request)
    : m_request(std::move(request))
{
}

SocketExchange::~SocketExchange() = default;

QCoro::Task<SocketExchange::Outcome> SocketExchange::send(Request request)
{
    // Deleted on a later turn of the loop: the coroutine resumes inside a signal of the socket.
    std::unique_ptr<SocketExchange, DeleteLater> exchange(new SocketExchange(std::move(request)));
    exchange->start();
    if (!exchange->m_ended)
        co_await qCoro(exchange.get(), &SocketExchange::ended);
    co_return std::move(exchange->m_outcome);
}

void SocketExchange::start()
{
    const bool https = m_request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (https)
        m_socket = std::make_unique<QSslSocket>();
    else
        m_socket = std::make_unique<QTcpSocket>();
    // Qt's sockets reach every host through an HTTP proxy by a tunnel, which proxies commonly
    // allow to port 443 alone; a plain http request goes to the proxy itself instead.
    m_viaProxy = !https && m_request.proxy.type() == QNetworkProxy::HttpProxy;
    m_socket->setProxy(m_viaProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : m_request.proxy);
    // The answer is taken from the socket as it comes; a bounded read buffer keeps a fast peer's
    // bytes in the kernel, not in this process, while the thread is busy.
    m_socket->setReadBufferSize(ReplyBody::readBufferBytes);
    if (https)
        connect(static_cast<QSslSocket *>(m_socket.get()), &QSslSocket::encrypted, this, &SocketExchange::onConnected);
    else
        connect(m_socket.get(), &QTcpSocket::connected, this, &SocketExchange::onConnected);
    connect(m_socket.get(), &QTcpSocket::bytesWritten, this, &SocketExchange::onBytesWritten);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &SocketExchange::onReadyRead);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &SocketExchange::onDisconnected);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &SocketExchange::onSocketError);
    if (m_request.cancelToken) {
        connect(m_request.cancelToken.get(), &CancelToken::cancelled, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { abortWith(QNetworkReply::OperationCanceledError, QStringLiteral("the request was cancelled")); },
                Qt::QueuedConnection);
        });
    }
    if (m_request.overallMs > 0)
        m_overall = expireAfter(ReplyTimeouts::Phase::overall, m_request.overallMs);
    arm(ReplyTimeouts::Phase::connect, m_request.connectMs);
    const QString host = m_viaProxy ? m_request.proxy.hostName() : m_request.url.host();
    const quint16 port = m_viaProxy ? m_request.proxy.port() : quint16(m_request.url.port(https ? 443 : 80));
    if (https)
        static_cast<QSslSocket *>(m_socket.get())->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

void SocketExchange::onConnected()
{
    if (m_ended)
        return;
    QByteArray target = m_request.url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (m_request.url.hasQuery())
        target += '?' + m_request.url.query(QUrl::FullyEncoded).toUtf8();
    if (m_viaProxy)
        target = m_request.url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                     .toEncoded()
            + target;
    QByteArray head = m_request.method + ' ' + target + " HTTP/1.1\r\nHost: "
        + m_request.url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toUtf8() + "\r\n";
    for (const auto &[name, value] : std::as_const(m_request.headers))
        head += name + ": " + value + "\r\n";
    m_bodyLeft = m_request.body ? m_request.body->size() : 0;
    if (m_request.body || !m_request.content.isEmpty() || m_request.method != "GET")
        head += "Content-Length: " + QByteArray::number(m_request.body ? m_bodyLeft : m_request.content.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    // A head alone leaves at once: the wait for the answer starts with the connection.
    if (m_request.body || !m_request.content.isEmpty())
        arm(ReplyTimeouts::Phase::send, m_request.sendMs);
    else
        arm(ReplyTimeouts::Phase::receive, m_request.receiveMs);
    m_socket->write(head);
    if (!m_request.content.isEmpty())
        m_socket->write(std::exchange(m_request.content, QByteArray()));
    feed();
}

void SocketExchange::feed()
{
    if (m_ended || m_waitingForPart || m_bodyLeft == 0 || m_socket->bytesToWrite() > queuedBytes)
        return;
    m_waitingForPart = true;
    // The part arrives on this thread; a part made after the exchange ended is dropped with it.
    m_request.body->next().then(this, [this](const QByteArray &part) { onPart(part); });
}

void SocketExchange::onPart(const QByteArray &part)
{
    m_waitingForPart = false;
    if (m_ended)
        return;
    if (part.isEmpty() || part.size() > m_bodyLeft) {
        abortWith(QNetworkReply::UnknownNetworkError, QStringLiteral("the body's parts do not add up to its size"));
        return;
    }
    m_bodyLeft -= part.size();
    m_socket->write(part);
    feed();
}

void SocketExchange::onBytesWritten()
{
    if (m_ended || (m_phase != ReplyTimeouts::Phase::send && m_phase != ReplyTimeouts::Phase::connect))
        return;
    qint64 pending = m_socket->bytesToWrite();
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket.get()))
        pending += ssl->encryptedBytesToWrite();
    if (pending > 0 || m_bodyLeft > 0) {
        arm(ReplyTimeouts::Phase::send, m_request.sendMs);
        feed();
        return;
    }
    m_request.body.reset();
    arm(ReplyTimeouts::Phase::receive, m_request.receiveMs);
}

void SocketExchange::onReadyRead()
{
    if (m_ended)
        return;
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
        return;
    // A body that ends with the connection is refused before it is read past the limit: growing
    // its buffer first would hold twice the limit for a moment.
    const qsizetype had = m_received.size();
    if (m_headRead && !m_length && !m_chunked && had + available > m_request.maxReplyBytes) {
        m_outcome.tooLarge = true;
        abortWith(QNetworkReply::OperationCanceledError, QStringLiteral("the answer is too large"));
        return;
    }
    // Read straight into the answer's buffer, which takes the body's declared size at once.
    m_received.resize(had + available);
    m_received.resize(had + qMax<qint64>(0, m_socket->read(m_received.data() + had, available)));
    arm(ReplyTimeouts::Phase::receive, m_request.receiveMs);
    if (!m_headRead && !readHead())
        return;
    if (readBody())
        finish();
}

bool SocketExchange::readHead()
{
    while (!m_headRead) {
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_received.size() > maxHeadBytes)
                abortWith(QNetworkReply::ProtocolFailure, QStringLiteral("the answer's head is too long"));
            return false;
        }
        const QList<QByteArray> lines = m_received.left(end).split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        bool numeric = false;
        const int status = statusLine.value(1).toInt(&numeric);
        if (!statusLine.value(0).startsWith("HTTP/1.") || !numeric) {
            abortWith(QNetworkReply::ProtocolFailure, QStringLiteral("the answer is not HTTP/1.1"));
            return false;
        }
        // A fresh buffer for what follows the head: one whose front was cut off is copied whole,
        // not grown in place, each time it outgrows its room.
        m_received = m_received.mid(end + 4);
        // An interim answer (100 Continue) is followed by the real one.
        if (status >= 100 && status <= 199)
            continue;
        m_headRead = true;
        m_outcome.status = status;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-type")
                m_outcome.contentType = value;
            else if (name == "location")
                m_outcome.location = value;
            else if (name == "content-length")
                m_length = value.toLongLong();
            else if (name == "transfer-encoding")
                m_chunked = value.toLower().contains("chunked");
        }
    }
    if (m_chunked)
        m_length.reset();
    // These never carry a body, whatever their head says; a peer may keep the connection open.
    if (m_outcome.status == 204 || m_outcome.status == 304) {
        m_chunked = false;
        m_length = 0;
    }
    const qint64 maxBytes = m_request.maxReplyBytes;
    if (m_length && *m_length > maxBytes) {
        m_outcome.tooLarge = true;
        abortWith(QNetworkReply::OperationCanceledError, QStringLiteral("the answer is too large"));
        return false;
    }
    if (m_length)
        m_received.reserve(*m_length);
    return true;
}

bool SocketExchange::readBody()
{
    if (m_length) {
        if (m_received.size() < *m_length)
            return false;
        m_received.truncate(*m_length);
        m_outcome.body = std::exchange(m_received, QByteArray());
        return true;
    }
    if (!m_chunked) {
        if (m_received.size() > m_request.maxReplyBytes) {
            m_outcome.tooLarge = true;
            abortWith(QNetworkReply::OperationCanceledError, QStringLiteral("the answer is too large"));
        }
        return false; // the body ends with the connection
    }
    while (true) {
        // Each whole chunk is dropped from the front as it is taken, so the next starts at 0.
        const qsizetype lineEnd = m_received.indexOf("\r\n");
        if (lineEnd < 0)
            return false;
        bool hex = false;
        const QByteArray sizeText = m_received.left(lineEnd).split(';').value(0).trimmed();
        const qint64 size = sizeText.toLongLong(&hex, 16);
        if (!hex || size < 0) {
            abortWith(QNetworkReply::ProtocolFailure, QStringLiteral("a chunk of the answer is malformed"));
            return false;
        }
        if (size == 0)
            return m_received.indexOf("\r\n\r\n", lineEnd) >= 0; // the last chunk, then the trailers' end
        // Refused as soon as its size is known, before the chunk itself is waited for and held.
        if (m_outcome.body.size() + size > m_request.maxReplyBytes) {
            m_outcome.tooLarge = true;
            abortWith(QNetworkReply::OperationCanceledError, QStringLiteral("the answer is too large"));
            return false;
        }
        if (m_received.size() < lineEnd + 2 + size + 2)
            return false;
        ReplyBody::appendWithin(m_outcome.body, QByteArrayView(m_received).sliced(lineEnd + 2, size),
                                m_request.maxReplyBytes);
        m_received.remove(0, lineEnd + 2 + size + 2);
        if (m_received.isEmpty())
            m_received = QByteArray(); // no cut-off front for the next chunk to be copied past
    }
}

void SocketExchange::onDisconnected()
{
    if (m_ended)
        return;
    onReadyRead();
    if (m_ended)
        return;
    if (m_headRead && !m_length && !m_chunked) {
        m_outcome.body = std::exchange(m_received, QByteArray());
        finish();
        return;
    }
    finish(QNetworkReply::RemoteHostClosedError, QStringLiteral("the connection was closed before the answer was whole"));
}

void SocketExchange::onSocketError()
{
    if (m_ended || m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return; // the disconnection tells whether the answer was whole
    finish(replyError(m_socket->error()), m_socket->errorString());
}

void SocketExchange::arm(ReplyTimeouts::Phase phase, int ms)
{
    m_phase = phase;
    m_timer.reset();
    if (ms <= 0)
        return;
    m_timer = expireAfter(phase, ms);
}

std::unique_ptr<TimerHandle> SocketExchange::expireAfter(ReplyTimeouts::Phase phase, int ms)
{
    return TimerService::instance().start(ms, false, [this, phase] {
        // Ending here would destroy this timer inside its own callback.
        QMetaObject::invokeMethod(
            this,
            [this, phase] {
                if (m_ended)
                    return;
                m_outcome.expired = phase;
                abortWith(QNetworkReply::OperationCanceledError, ReplyTimeouts::phaseName(phase));
            },
            Qt::QueuedConnection);
    });
}

void SocketExchange::abortWith(QNetworkReply::NetworkError error, const QString &text)
{
    if (m_outcome.tooLarge)
        m_outcome.body = QByteArray();
    finish(error, text);
}

void SocketExchange::finish(QNetworkReply::NetworkError error, const QString &text)
{
    if (m_ended)
        return;
    m_ended = true;
    m_timer.reset();
    m_overall.reset();
    m_phase = ReplyTimeouts::Phase::none;
    m_socket->disconnect(this);
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_outcome.error = error;
    m_outcome.errorString = text;
    emit ended();
}

#include "moc_socket_exchange.cpp"
