#include "net/socket_exchange.h"

#include "core/body_room.h"
#include "core/timer_service.h"
#include "net/cancel_token.h"
#include "net/connection_pool.h"
#include "net/delete_later.h"
#include "net/http_answer_reader.h"

#include <QLocale>
#include <QSslSocket>
#include <QTcpSocket>

#include <qcoro/qcorosignal.h>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#endif

namespace {

// The body is fed to the socket while less than this waits in its buffer: enough to keep the
// kernel's buffer full between two turns of the loop.
constexpr qint64 queuedBytes = 8 << 20;
// What one read of the socket takes at most, and what the socket holds for it: a fast peer's
// bytes wait in the kernel, not in this process, while the thread is busy.
constexpr qint64 readBufferBytes = 1 << 20;
// What the socket holds when the exchange reads the connection itself (readsItself()): only what
// arrives before the exchange is told. A block this small is kept by the socket from one read to
// the next, where a larger one is made anew for each (and its pages touched anew).
constexpr qint64 ownReadBufferBytes = 16 << 10;
// What one turn of the loop takes from a connection the exchange reads itself, as much as the
// socket held for one: a fast peer keeps it readable, and the thread has other work (a turn
// taking 8 MB into a download's file kept the loop from its timers for 60-200 ms).
constexpr qint64 turnBytes = readBufferBytes;
// The least the socket holds for an answer whose body has a room of its own (one of a window's
// pictures), which holds a sixteenth of its room up to readBufferBytes: many such answers may
// wait for more room at once, each with its buffer full.
constexpr qint64 roomReadBufferBytes = 64 << 10;
// What a sink may hold unwritten before the answer waits for it: a disk that falls behind holds
// the peer back through the connection instead of filling this process.
constexpr qint64 sinkAheadBytes = 8 << 20;

// What every request says of its client, as Qt's network manager said it for the program before
// its requests moved to their own exchange: some CDNs and firewalls refuse a request that names no
// client. A request's own header of the same name goes in its place.
const QList<QPair<QByteArray, QByteArray>> &clientHeaders()
{
    static const QList<QPair<QByteArray, QByteArray>> headers = [] {
        const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
        QString languages;
        if (locale == QLatin1String("C"))
            languages = QStringLiteral("en,*");
        else if (locale.startsWith(QLatin1String("en-")))
            languages = locale + QStringLiteral(",*");
        else
            languages = locale + QStringLiteral(",en,*");
        return QList<QPair<QByteArray, QByteArray>>{{"User-Agent", "Mozilla/5.0"},
                                                    {"Accept-Language", languages.toLatin1()}};
    }();
    return headers;
}

// Why an answer whose room its owner withdrew ended.
QString withdrawnReason()
{
    return QStringLiteral("the answer's room was withdrawn");
}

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
    const QString scheme = m_request.url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finish(QNetworkReply::ProtocolUnknownError, QStringLiteral("the address is not http or https"));
        return;
    }
    if (m_request.url.host().isEmpty()) {
        finish(QNetworkReply::HostNotFoundError, QStringLiteral("the address has no host"));
        return;
    }
    m_https = scheme == QLatin1String("https");
    m_reader = makeReader();
    // Qt's sockets reach every host through an HTTP proxy by a tunnel, which proxies commonly
    // allow to port 443 alone; a plain http request goes to the proxy itself instead. The tunnel
    // is asked for here, so that the proxy's answer is read within the limits of any other.
    const bool httpProxy = m_request.proxy.type() == QNetworkProxy::HttpProxy;
    m_viaProxy = !m_https && httpProxy;
    m_tunnel = m_https && httpProxy;
    // Only a GET without a body goes again on a kept connection: were its connection found closed
    // before any answer, it is sent once more, which only such a request bears.
    if (m_request.connections && m_request.method == "GET" && !m_request.body && m_request.content.isEmpty()
        && m_request.extraAuthorities.isEmpty())
        m_server = serverName();
    if (m_request.sink)
        connect(m_request.sink, &QIODevice::bytesWritten, this, &SocketExchange::onSinkWritten);
    if (m_request.room) {
        if (m_request.room->withdrawn()) {
            finish(QNetworkReply::OperationCanceledError, withdrawnReason());
            return;
        }
        connect(m_request.room.get(), &BodyRoom::grown, this, &SocketExchange::onRoomGrown);
        connect(m_request.room.get(), &BodyRoom::withdrawing, this, [this] {
            // Not inside the owner's call, which may come from one of this exchange's own signals.
            QMetaObject::invokeMethod(
                this,
                [this] { finish(QNetworkReply::OperationCanceledError, withdrawnReason()); },
                Qt::QueuedConnection);
        });
    }
    if (m_request.cancelToken) {
        connect(m_request.cancelToken.get(), &CancelToken::cancelled, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { finish(QNetworkReply::OperationCanceledError, QStringLiteral("the request was cancelled")); },
                Qt::QueuedConnection);
        });
    }
    if (m_request.overallMs > 0)
        m_overall = expireAfter(ReplyTimeouts::Phase::overall, m_request.overallMs);
    if (!m_server.isEmpty()) {
        if (std::unique_ptr<QTcpSocket> kept = m_request.connections->take(m_server)) {
            m_socket = std::move(kept);
            m_reused = true;
            m_socket->setReadBufferSize(readBufferFor());
            watchSocket();
            arm(ReplyTimeouts::Phase::connect, m_request.connectMs);
            onConnected();
            return;
        }
    }
    openConnection();
}

std::unique_ptr<HttpAnswerReader> SocketExchange::makeReader() const
{
    HttpAnswerReader::Options answer;
    answer.maxBodyBytes = m_request.maxReplyBytes;
    answer.sink = m_request.sink;
    answer.maxSinkBytes = m_request.maxSinkBytes;
    return std::make_unique<HttpAnswerReader>(answer);
}

QString SocketExchange::serverName() const
{
    const QNetworkProxy &proxy = m_request.proxy;
    return m_request.url.scheme().toLower() + QStringLiteral("://") + m_request.url.host().toLower() + QLatin1Char(':')
        + QString::number(m_request.url.port(m_https ? 443 : 80)) + QStringLiteral(" via %1 %2:%3 %4")
                                                                         .arg(int(proxy.type()))
                                                                         .arg(proxy.hostName())
                                                                         .arg(proxy.port())
                                                                         .arg(proxy.user());
}

void SocketExchange::openConnection()
{
    if (m_https)
        m_socket = std::make_unique<QSslSocket>();
    else
        m_socket = std::make_unique<QTcpSocket>();
    const bool httpProxy = m_request.proxy.type() == QNetworkProxy::HttpProxy;
    m_socket->setProxy(httpProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : m_request.proxy);
    // The answer is taken from the socket as it comes; a bounded read buffer keeps a fast peer's
    // bytes in the kernel, not in this process, while the thread is busy.
    m_socket->setReadBufferSize(readBufferFor());
    if (m_https) {
        auto *ssl = static_cast<QSslSocket *>(m_socket.get());
        if (!m_request.extraAuthorities.isEmpty()) {
            QSslConfiguration trusting = ssl->sslConfiguration();
            trusting.addCaCertificates(m_request.extraAuthorities);
            ssl->setSslConfiguration(trusting);
        }
        connect(ssl, &QSslSocket::encrypted, this, &SocketExchange::onConnected);
    }
    connect(m_socket.get(), &QTcpSocket::connected, this, &SocketExchange::onTcpConnected);
    watchSocket();
    arm(ReplyTimeouts::Phase::connect, m_request.connectMs);
    const QString host = httpProxy ? m_request.proxy.hostName() : m_request.url.host();
    const quint16 port = httpProxy ? m_request.proxy.port() : quint16(m_request.url.port(m_https ? 443 : 80));
    if (m_https && !m_tunnel)
        static_cast<QSslSocket *>(m_socket.get())->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

void SocketExchange::watchSocket()
{
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket.get())) {
        // Told from inside the TLS layer's reading: the socket error that follows acts on it. A
        // TLS backend that reports no alerts (QSsl::SupportedFeature::Alerts; OpenSSL does)
        // cannot tell close_notify from a cut: there a body to the close is never whole, which
        // costs nothing with peers that give their answers a length or chunks.
        connect(ssl, &QSslSocket::alertReceived, this, [this](QSsl::AlertLevel, QSsl::AlertType type, const QString &) {
            if (type == QSsl::AlertType::CloseNotify)
                m_closeNotify = true;
        });
    }
    connect(m_socket.get(), &QTcpSocket::bytesWritten, this, &SocketExchange::onBytesWritten);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &SocketExchange::onReadyRead);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &SocketExchange::onDisconnected);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &SocketExchange::onSocketError);
}

bool SocketExchange::sendAgainOnNewConnection()
{
    // A kept connection that ends before any of the answer came was most likely closed by its
    // server while it lay idle.
    if (!m_reused || m_answerBegun || m_ended)
        return false;
    m_reused = false;
    ++m_attempt;
    m_socket->disconnect(this);
    // Inside one of the socket's signals: it goes later.
    QTcpSocket *old = m_socket.release();
    old->abort();
    old->deleteLater();
    m_reader = makeReader();
    m_closeNotify = false;
    m_streamEnded = false;
    m_waitingForRoom = false;
    m_reported = 0;
    openConnection();
    return true;
}

bool SocketExchange::keepsConnection() const
{
    if (m_server.isEmpty() || !m_socket || !m_reader->keepsConnection() || m_reader->extraBytes() > 0 || m_streamEnded
        || m_closeNotify || m_bodyLeft > 0 || m_socket->state() != QAbstractSocket::ConnectedState
        || m_socket->bytesAvailable() > 0 || m_socket->bytesToWrite() > 0)
        return false;
    const auto *ssl = qobject_cast<const QSslSocket *>(m_socket.get());
    return !ssl || ssl->encryptedBytesToWrite() == 0;
}

void SocketExchange::onTcpConnected()
{
    if (m_ended)
        return;
    if (!m_tunnel) {
        // An https connection goes on once it is encrypted.
        if (!m_https)
            onConnected();
        return;
    }
    const QString host = m_request.url.host();
    const QByteArray target = (host.contains(QLatin1Char(':')) ? '[' + host.toUtf8() + ']' : QUrl::toAce(host)) + ':'
        + QByteArray::number(m_request.url.port(443));
    HttpAnswerReader::Options answer;
    answer.headOnly = true;
    m_tunnelReader = std::make_unique<HttpAnswerReader>(answer);
    m_socket->write("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
}

void SocketExchange::onTunnelAnswer()
{
    if (!take(*m_tunnelReader) || !m_tunnelReader->ended())
        return;
    if (!m_tunnelReader->isWhole()) {
        finish(QNetworkReply::ProxyConnectionRefusedError, QStringLiteral("the proxy's answer: ") + m_tunnelReader->reason());
        return;
    }
    const int status = m_tunnelReader->status().value_or(0);
    if (status == 407) {
        finish(QNetworkReply::ProxyAuthenticationRequiredError, QStringLiteral("the proxy asks for credentials"));
        return;
    }
    if (status < 200 || status > 299) {
        finish(QNetworkReply::ProxyConnectionRefusedError, QStringLiteral("the proxy refused the tunnel (status %1)").arg(status));
        return;
    }
    // The server speaks only after the client's first message: anything here is not its.
    if (m_tunnelReader->extraBytes() > 0 || m_socket->bytesAvailable() > 0) {
        finish(QNetworkReply::ProxyConnectionRefusedError, QStringLiteral("the proxy sent more than its answer"));
        return;
    }
    m_tunnelReader.reset();
    auto *ssl = static_cast<QSslSocket *>(m_socket.get());
    // The certificate must name the host asked for, not the proxy.
    ssl->setPeerVerifyName(m_request.url.host());
    ssl->startClientEncryption();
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
    for (const auto &[name, value] : clientHeaders()) {
        if (std::none_of(m_request.headers.cbegin(), m_request.headers.cend(),
                         [&name](const auto &given) { return given.first.compare(name, Qt::CaseInsensitive) == 0; }))
            head += name + ": " + value + "\r\n";
    }
    m_bodyLeft = m_request.body ? m_request.body->size() : 0;
    if (m_request.body || !m_request.content.isEmpty() || m_request.method != "GET")
        head += "Content-Length: " + QByteArray::number(m_request.body ? m_bodyLeft : m_request.content.size()) + "\r\n";
    // A connection that may be kept says nothing: HTTP/1.1 keeps it unless one side closes it.
    head += m_server.isEmpty() ? QByteArray("Connection: close\r\n\r\n") : QByteArray("\r\n");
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
        finish(QNetworkReply::UnknownNetworkError, QStringLiteral("the body's parts do not add up to its size"));
        return;
    }
    m_bodyLeft -= part.size();
    m_socket->write(part);
    feed();
}

void SocketExchange::onBytesWritten()
{
    // The CONNECT to a proxy belongs to the connect phase.
    if (m_ended || m_tunnelReader || (m_phase != ReplyTimeouts::Phase::send && m_phase != ReplyTimeouts::Phase::connect))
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

bool SocketExchange::sinkFull() const
{
    return m_reader && m_reader->toSink() && m_request.sink->bytesToWrite() >= sinkAheadBytes;
}

qint64 SocketExchange::roomLeft() const
{
    const qint64 granted = m_request.room->granted();
    // A body announced larger than its room waits for it before more of it is taken.
    if (m_reader->declaredLength() && *m_reader->declaredLength() > granted)
        return 0;
    return granted - m_reader->bodyBytes();
}

qint64 SocketExchange::readBufferFor() const
{
    if (readsItself())
        return ownReadBufferBytes;
    if (!m_request.room)
        return readBufferBytes;
    return qBound(roomReadBufferBytes, m_request.room->granted() / 16, readBufferBytes);
}

bool SocketExchange::readsItself() const
{
#ifdef Q_OS_UNIX
    return !m_https && m_socket && m_socket->proxy().type() == QNetworkProxy::NoProxy;
#else
    return false;
#endif
}

qint64 SocketExchange::readItself(char *to, qint64 size)
{
#ifdef Q_OS_UNIX
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor == -1 || m_socket->state() != QAbstractSocket::ConnectedState)
        return 0;
    ssize_t got = 0;
    do
        got = ::recv(int(descriptor), to, std::size_t(size), MSG_DONTWAIT);
    while (got < 0 && errno == EINTR);
    // Nothing now, the peer's end or an error: left to the socket, which finds the end when it
    // next reads (an error is reported once, and the socket then finds the connection ended).
    return qMax<qint64>(0, got);
#else
    Q_UNUSED(to);
    Q_UNUSED(size);
    return 0;
#endif
}

bool SocketExchange::take(HttpAnswerReader &reader, bool all)
{
    qint64 took = 0;
    // The answer to CONNECT is the proxy's, not the body's.
    const bool roomed = m_request.room && &reader == m_reader.get();
    while (!m_ended && !reader.ended() && (all || !sinkFull())) {
        const qint64 available = m_socket->bytesAvailable();
        // What the socket holds is taken first, then the connection is read straight into the
        // body's place: the socket's own reads copy each byte once more, into a block of their own.
        const bool itself = available <= 0 && m_answerBegun && readsItself();
        if (available <= 0 && !itself)
            break;
        if (itself && took >= turnBytes)
            break;
        qint64 want = itself ? readBufferBytes : qMin<qint64>(available, readBufferBytes);
        if (roomed) {
            // Each byte fed adds at most one to the body: the head and the chunks' framing keep it
            // below what was read.
            const qint64 left = roomLeft();
            if (left <= 0) {
                waitForRoom();
                break;
            }
            want = qMin(want, left);
        }
        if (!m_answerBegun && m_reused && &reader == m_reader.get()) {
            // Every answer, an interim one too, begins with its status line's version. Bytes a
            // server sent after its previous answer that reached this side only once the
            // connection was taken again are no answer to this request, which goes again on a new
            // connection. Too few bytes to tell wait for more.
            static const QByteArray version("HTTP/");
            const QByteArray first = m_socket->peek(version.size());
            if (!version.startsWith(first)) {
                sendAgainOnNewConnection();
                return false;
            }
            if (first.size() < version.size())
                break;
        }
        const std::span<char> room = itself ? reader.bodyRoom() : std::span<char>();
        if (room.empty() && m_block.size() < want)
            m_block.resize(qsizetype(want));
        char *const to = room.empty() ? m_block.data() : room.data();
        if (!room.empty())
            want = qMin<qint64>(want, qint64(room.size()));
        const qint64 read = itself ? readItself(to, want) : m_socket->read(to, want);
        if (read <= 0)
            break;
        took += read;
        m_answerBegun = true;
        if (room.empty())
            reader.feed(to, qsizetype(read));
        else
            reader.feedInPlace(qsizetype(read));
        // A head that announces more than the room asks for it at once.
        if (roomed && !reader.ended() && roomLeft() <= 0) {
            waitForRoom();
            break;
        }
    }
    if (took > 0 && m_request.room)
        m_request.room->arrived(took);
    return took > 0;
}

void SocketExchange::waitForRoom()
{
    if (m_waitingForRoom)
        return;
    m_waitingForRoom = true;
    if (m_phase == ReplyTimeouts::Phase::receive)
        m_timer.reset();
    m_request.room->ask(qMax(m_reader->bodyBytes() + 1, m_reader->declaredLength().value_or(0)));
}

void SocketExchange::onRoomGrown()
{
    if (m_ended)
        return;
    m_socket->setReadBufferSize(readBufferFor());
    if (!m_waitingForRoom || roomLeft() <= 0)
        return;
    m_waitingForRoom = false;
    if (m_phase == ReplyTimeouts::Phase::receive)
        arm(ReplyTimeouts::Phase::receive, m_request.receiveMs);
    if (m_streamEnded)
        endStream();
    else
        onReadyRead();
}

void SocketExchange::onReadyRead()
{
    if (m_ended)
        return;
    if (m_tunnelReader) {
        onTunnelAnswer();
        return;
    }
    if (!take(*m_reader))
        return;
    // While the request is still being sent (an interim answer came, or an early final one), the
    // send phase keeps its own count and the body keeps flowing.
    if (m_phase == ReplyTimeouts::Phase::receive)
        arm(ReplyTimeouts::Phase::receive, m_request.receiveMs);
    reportProgress();
    settle();
}

void SocketExchange::reportProgress()
{
    if (m_request.progress && m_reader->toSink() && m_reader->bodyBytes() != m_reported) {
        m_reported = m_reader->bodyBytes();
        m_request.progress(m_reported, m_reader->declaredLength().value_or(-1));
    }
}

void SocketExchange::settle()
{
    if (m_ended || !m_reader->ended())
        return;
    if (m_reader->isWhole()) {
        finish();
        return;
    }
    switch (m_reader->failure()) {
    case HttpAnswerReader::Failure::tooLarge:
        m_outcome.tooLarge = true;
        finish(QNetworkReply::OperationCanceledError, m_reader->reason());
        return;
    case HttpAnswerReader::Failure::cut:
        finish(QNetworkReply::RemoteHostClosedError, m_reader->reason());
        return;
    case HttpAnswerReader::Failure::sinkFailed:
        finish(QNetworkReply::UnknownNetworkError, m_reader->reason());
        return;
    case HttpAnswerReader::Failure::malformed:
    case HttpAnswerReader::Failure::tooLong:
    case HttpAnswerReader::Failure::none:
        finish(QNetworkReply::ProtocolFailure, m_reader->reason());
        return;
    }
}

void SocketExchange::onDisconnected()
{
    onStreamEnd();
}

void SocketExchange::onStreamEnd()
{
    if (m_ended)
        return;
    if (m_tunnelReader) {
        onTunnelAnswer();
        if (!m_ended)
            finish(QNetworkReply::ProxyConnectionClosedError, QStringLiteral("the proxy closed the connection"));
        return;
    }
    if (sendAgainOnNewConnection())
        return;
    m_streamEnded = true;
    endStream();
}

void SocketExchange::endStream()
{
    // What the socket still holds is the answer's last: taken whatever the sink holds, which is
    // no more than the socket's read buffer, but within the body's room, which may have to grow
    // for the rest first.
    take(*m_reader, true);
    reportProgress();
    if (m_ended || m_waitingForRoom)
        return;
    if (m_https && !m_closeNotify)
        m_reader->feedCut();
    else
        m_reader->feedEnd();
    settle();
}

void SocketExchange::onSocketError()
{
    if (m_ended)
        return;
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        // The TLS layer reports close_notify so, and keeps the connection as the server left it:
        // the answer ends here. A bare TCP close ends it when the socket says it is disconnected.
        // Not from inside the TLS layer's own signal: it goes on with the socket after it.
        // A kept connection replaced meanwhile (sendAgainOnNewConnection) ended nothing of the new.
        if (m_closeNotify)
            QMetaObject::invokeMethod(
                this,
                [this, attempt = m_attempt] {
                    if (attempt == m_attempt)
                        onStreamEnd();
                },
                Qt::QueuedConnection);
        return;
    }
    if (sendAgainOnNewConnection())
        return;
    finish(replyError(m_socket->error()), m_socket->errorString());
}

void SocketExchange::onSinkWritten()
{
    if (m_ended || m_tunnelReader || !m_reader->toSink())
        return;
    // A wait for the disk is no pause of the server's.
    if (m_phase == ReplyTimeouts::Phase::receive)
        arm(ReplyTimeouts::Phase::receive, m_request.receiveMs);
    onReadyRead();
}

void SocketExchange::arm(ReplyTimeouts::Phase phase, int ms)
{
    m_phase = phase;
    m_timer.reset();
    // A wait for the body's room is this side's, not a pause of the server's.
    if (ms <= 0 || (phase == ReplyTimeouts::Phase::receive && m_waitingForRoom))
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
                finish(QNetworkReply::OperationCanceledError, ReplyTimeouts::phaseName(phase));
            },
            Qt::QueuedConnection);
    });
}

void SocketExchange::finish(QNetworkReply::NetworkError error, const QString &text)
{
    if (m_ended)
        return;
    m_ended = true;
    m_timer.reset();
    m_overall.reset();
    m_phase = ReplyTimeouts::Phase::none;
    if (m_request.sink)
        m_request.sink->disconnect(this);
    if (m_request.room)
        m_request.room->disconnect(this);
    if (m_socket) {
        m_socket->disconnect(this);
        if (error == QNetworkReply::NoError && keepsConnection())
            m_request.connections->put(m_server, std::move(m_socket));
        else if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
    }
    if (m_reader) {
        // A status whose head failed is no answer's; one refused for its declared length is.
        if (m_reader->headRead() || m_reader->failure() == HttpAnswerReader::Failure::tooLarge)
            m_outcome.status = m_reader->status();
        m_outcome.contentType = m_reader->contentType();
        m_outcome.location = m_reader->location();
        if (m_reader->isWhole())
            m_outcome.body = m_reader->takeBody();
    }
    m_outcome.error = error;
    m_outcome.errorString = text;
    emit ended();
}

#include "moc_socket_exchange.cpp"
