/*
 * Serves HTTP/1.1 on a loopback port and records what it is asked. A connection's bytes gather in
 * m_buffers until readFrom() has a whole request; answer() then runs the handler for its path, and
 * write() sends the reply whole, in pieces, as a stream or stalled. Other containers keyed by
 * socket remember which connections are idle, held, stalled or already answered, and the
 * disconnected handler clears them all. Timers, watchers and refills belong to their socket, so
 * they end with it.
 */
#include "http_double_server.h"

#include <QFutureWatcher>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A streamed body repeats after this many bytes. A chunk of 256 KiB is four periods and 60 bytes,
// so each chunk starts 60 bytes further into the pattern than the one before.
constexpr qint64 streamPeriod = 65521;
// The double refills a streaming socket only while less than this is queued in it: the client's
// pace sets the double's.
constexpr qint64 streamQueueBytes = 1 << 20;
constexpr qint64 streamChunkBytes = 256 << 10;
constexpr qint64 readBufferBytes = 256 << 10;

// What a socket still holds to send. A TLS socket encrypts what it is given at once, so its plain
// queue stays empty however far the client lags: the encrypted queue counts as well.
qint64 queuedBytes(const QTcpSocket *socket)
{
    const auto *tls = qobject_cast<const QSslSocket *>(socket);
    return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

const QByteArray &streamPeriodBytes()
{
    // Built once, on first use. The fixed seed gives the same bytes in every run; it must not be
    // zero, because these shifts would then yield nothing but zeros.
    static const QByteArray bytes = [] {
        QByteArray out(streamPeriod, Qt::Uninitialized);
        quint32 state = 0x9E3779B9u;
        for (char &c : out) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            c = char(state >> 24);
        }
        return out;
    }();
    return bytes;
}

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

HttpDoubleServer::HttpDoubleServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Answers paths that no route or prefix takes, until setFallback() replaces it.
    m_fallback = [](const RecordedRequest &) { return Answer{404, "text/plain", "not found"}; };
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &HttpDoubleServer::accept);
}

HttpDoubleServer::~HttpDoubleServer() = default;

bool HttpDoubleServer::listen(quint16 port)
{
    // With port 0 the system picks a free port, which port() and baseUrl() report once this has
    // succeeded.
    return m_server->listen(QHostAddress::LocalHost, port);
}

bool HttpDoubleServer::listenIpv6(quint16 port)
{
    m_ipv6 = true;
    return m_server->listen(QHostAddress::LocalHostIPv6, port);
}

bool HttpDoubleServer::listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port)
{
    auto *server = new QSslServer(this);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(certificate);
    ssl.setPrivateKey(key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(ssl);
    // A connection is handed over once its handshake is done.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &HttpDoubleServer::accept);
    // The plain server's signal connection goes with it, so accept() takes sockets from the TLS
    // server alone. Routes and records are kept in this object and survive the exchange.
    delete m_server;
    m_server = server;
    m_tls = true;
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 HttpDoubleServer::port() const
{
    return m_server->serverPort();
}

QString HttpDoubleServer::baseUrl() const
{
    return QStringLiteral("%1://%2:%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"),
             m_ipv6 ? QStringLiteral("[::1]") : QStringLiteral("127.0.0.1"))
        .arg(port());
}

void HttpDoubleServer::route(const QString &path, Handler handler)
{
    // A later handler for the same path replaces the earlier one.
    m_routes.insert(path, std::move(handler));
}

void HttpDoubleServer::routePrefix(const QString &prefix, Handler handler)
{
    m_prefixRoutes.append({prefix, std::move(handler)});
}

void HttpDoubleServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

QList<RecordedRequest> HttpDoubleServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

HttpDoubleServer::Handler HttpDoubleServer::handlerFor(const QString &path) const
{
    // An exact path wins over any prefix, and among prefixes the longest wins: "/api/editor/x"
    // goes to "/api/editor/" rather than "/api/", whatever the order they were added in. Of two
    // equal prefixes the first added stays. The handler is returned by value, so it may change the
    // routes while it runs.
    if (const auto it = m_routes.constFind(path); it != m_routes.constEnd())
        return *it;
    const Handler *best = nullptr;
    qsizetype bestLength = -1;
    for (const auto &[prefix, handler] : m_prefixRoutes) {
        if (path.startsWith(prefix) && prefix.size() > bestLength) {
            best = &handler;
            bestLength = prefix.size();
        }
    }
    return best ? *best : m_fallback;
}

void HttpDoubleServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_accepted;
        m_buffers.insert(socket, {});
        // The socket's own buffer stays small and is emptied into the request's buffer at once:
        // a big body then passes through a few reused blocks instead of fresh memory.
        socket->setReadBufferSize(readBufferBytes);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The socket's address is the key everywhere, so it has to leave every container before
        // deletion: a later socket at the same address would otherwise pass for one already
        // answered or stalled.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_held.remove(socket);
            m_stalled.remove(socket);
            m_idle.remove(socket);
            m_answered.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpDoubleServer::readFrom(QTcpSocket *socket)
{
    // A connection with a request under way is no longer idle, even if only part of the head has
    // come.
    m_idle.remove(socket);
    QByteArray &buffer = m_buffers[socket];
    // Read straight into the buffer, which takes the whole request's size once its head is known:
    // a body of many megabytes is then neither regrown nor copied piece by piece.
    const qsizetype had = buffer.size();
    const qint64 available = socket->bytesAvailable();
    buffer.resize(had + available);
    // Shrinks the buffer to what was really read; a failed read returns -1 and counts as nothing.
    buffer.resize(had + qMax<qint64>(0, socket->read(buffer.data() + had, available)));
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Without a Content-Length this is 0 and the request ends with its head. The 4 below is the
    // blank line's "\r\n\r\n": a head of 100 bytes and a length of 50 are complete at 154 bytes.
    const qsizetype length = request.header("content-length").toLongLong();
    if (buffer.size() < headerEnd + 4 + length) {
        buffer.reserve(headerEnd + 4 + length);
        return;
    }
    if (buffer.size() == headerEnd + 4 + length) {
        // The usual case: the buffer holds this request alone and becomes its body (dropping the
        // head only moves the start of the data).
        request.body = std::exchange(buffer, QByteArray());
        request.body.remove(0, headerEnd + 4);
    } else {
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        // The buffer keeps its capacity after the removal: let it go, so that a big body is held
        // once (in the record) while it is answered.
        buffer.squeeze();
    }

    QByteArray originForm = request.target;
    if (originForm.startsWith("http://") || originForm.startsWith("https://")) {
        const qsizetype slash = originForm.indexOf('/', originForm.indexOf("//") + 2);
        originForm = slash < 0 ? QByteArray("/") : originForm.mid(slash);
    }
    const qsizetype question = originForm.indexOf('?');
    // Decoded only after the cut at the question mark, so an encoded "%3F" stays part of the path.
    // The query is kept as it was sent.
    request.path = QUrl::fromPercentEncoding(question < 0 ? originForm : originForm.left(question));
    request.rawQuery = question < 0 ? QByteArray() : originForm.mid(question + 1);

    // Recorded and signalled before the handler runs, so a handler that looks at the requests
    // finds the current one among them.
    m_requests.append(request);
    emit requestReceived(request);
    answer(socket, request);
}

void HttpDoubleServer::answer(QTcpSocket *socket, const RecordedRequest &request)
{
    Answer reply = handlerFor(request.path)(request);
    int handshakes = 0;
    // The first answer on a connection bears the cost of opening it: with 200 ms set and a reply
    // delay of 50 ms it waits 250 ms, and later answers on that connection wait 50 ms.
    if (!m_answered.contains(socket)) {
        m_answered.insert(socket);
        handshakes = m_newConnectionDelayMs;
    } else if (!m_strayBeforeLaterAnswers.isEmpty()) {
        // Sent at once, ahead of any delay, so the stray bytes reach the client apart from the
        // answer that follows.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->write(m_strayBeforeLaterAnswers);
        socket->flush();
    }
    reply.delayMs += handshakes;
    if (reply.later) {
        // The watcher lives with the socket: a client that leaves drops the answer, not the server.
        auto *watcher = new QFutureWatcher<Answer>(socket);
        connect(watcher, &QFutureWatcher<Answer>::finished, socket, [this, socket, watcher, handshakes] {
            Answer made = watcher->result();
            watcher->deleteLater();
            // The delay of the made answer starts now, when the work is done; the delay of the
            // reply that carried the work is not used.
            made.later = nullptr;
            made.delayMs += handshakes;
            if (made.delayMs > 0)
                writeAfterDelay(socket, made);
            else
                write(socket, made);
        });
        // The work runs on a pool thread and must not touch the server's state; its result is
        // written back on the server's thread.
        watcher->setFuture(QtConcurrent::run(reply.later));
        return;
    }
    if (reply.delayMs > 0)
        writeAfterDelay(socket, reply);
    else
        write(socket, reply);
}

QByteArray HttpDoubleServer::streamSlice(qint64 offset, qint64 size)
{
    // The bytes depend on the offset alone, so any part of a stream can be compared by itself. A
    // slice of 3 bytes at offset 65520 takes the period's last byte, then its first two.
    const QByteArray &period = streamPeriodBytes();
    QByteArray out;
    out.reserve(size);
    while (out.size() < size) {
        const qint64 at = (offset + out.size()) % streamPeriod;
        out.append(period.constData() + at, qMin(streamPeriod - at, size - out.size()));
    }
    return out;
}

void HttpDoubleServer::stream(QTcpSocket *socket, qint64 length, qint64 chunk)
{
    // The refill function is copied into each connection below, so the counters are shared;
    // separate copies would send the same bytes again.
    auto sent = std::make_shared<qint64>(0);
    auto chunkLeft = std::make_shared<qint64>(0); // of the chunk being written, in the chunked coding
    const auto refill = [this, socket, length, chunk, sent, chunkLeft] {
        while (queuedBytes(socket) < streamQueueBytes && (length == endlessStream || *sent < length)) {
            qint64 size = length == endlessStream ? streamChunkBytes : qMin(streamChunkBytes, length - *sent);
            if (chunk > 0) {
                // A new chunk begins with its size in hexadecimal. A chunk of 300 KiB is announced
                // as "4b000" and written as 256 KiB and 44 KiB, with the line end after the second
                // write.
                if (*chunkLeft == 0) {
                    *chunkLeft = length == endlessStream ? chunk : qMin(chunk, length - *sent);
                    socket->write(QByteArray::number(*chunkLeft, 16) + "\r\n");
                }
                size = qMin(size, *chunkLeft);
            }
            socket->write(streamSlice(*sent, size));
            *sent += size;
            m_streamed += size;
            if (chunk > 0 && (*chunkLeft -= size) == 0)
                socket->write("\r\n");
        }
        // Refill runs again while these bytes leave, and the -1 keeps the closing chunk from being
        // sent twice.
        if (length != endlessStream && *sent == length && chunk > 0 && *chunkLeft == 0) {
            socket->write("0\r\n\r\n");
            *chunkLeft = -1; // the last chunk is out
        }
        if (length != endlessStream && *sent == length && queuedBytes(socket) == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, socket, refill);
    // The first call is made by hand: the signals come only after something has been written.
    refill();
}

namespace {
// Lets answerDelayedNow() tell waiting answers from other timers of the same socket.
const QString delayedAnswerTimer = QStringLiteral("delayed answer");
}

void HttpDoubleServer::writeAfterDelay(QTcpSocket *socket, const Answer &answer)
{
    auto *timer = new QTimer(socket);
    timer->setObjectName(delayedAnswerTimer);
    timer->setSingleShot(true);
    // The answer is captured by value, since the caller's reply is gone when the timer fires.
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, answer] {
        timer->deleteLater();
        write(socket, answer);
    });
    timer->start(answer.delayMs);
}

void HttpDoubleServer::answerDelayedNow()
{
    // m_buffers has an entry for every open connection, so its keys serve as the list of sockets.
    // Restarting with 0 sends the answers from the event loop, not within this call.
    for (QTcpSocket *socket : m_buffers.keys())
        for (QTimer *timer : socket->findChildren<QTimer *>(delayedAnswerTimer, Qt::FindDirectChildrenOnly))
            if (timer->isActive() && timer->remainingTime() > 0)
                timer->start(0);
}

int HttpDoubleServer::stalledConnections() const
{
    // A stalled connection counts only once its written bytes have left the socket's queue, so
    // what was meant to be sent before the stall is on its way.
    return int(std::count_if(m_stalled.begin(), m_stalled.end(),
                             [](const QTcpSocket *socket) { return socket->bytesToWrite() == 0; }));
}

void HttpDoubleServer::feedHeld(qint64 bytes)
{
    // Each held connection gets up to this many bytes: a body of 10 fed by 4 goes out as 4, 4 and
    // 2, and then the connection closes.
    for (auto it = m_held.begin(); it != m_held.end();) {
        QTcpSocket *socket = it.key();
        socket->write(it->left(bytes));
        socket->flush();
        it->remove(0, bytes);
        if (!it->isEmpty()) {
            ++it;
            continue;
        }
        // Erased before the close, because the disconnected handler also removes the socket from
        // m_held and may run inside disconnectFromHost(), which would spoil the iterator.
        it = m_held.erase(it);
        socket->disconnectFromHost();
    }
}

void HttpDoubleServer::write(QTcpSocket *socket, const Answer &answer)
{
    // The two stalls that send nothing end here; the others share the head built below.
    switch (answer.stall) {
    case Stall::beforeHeaders:
        m_stalled.insert(socket);
        return;
    case Stall::closeWithoutAnswer:
        socket->abort();
        return;
    case Stall::none:
    case Stall::midBody:
    case Stall::closeMidBody:
    case Stall::held:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    for (const auto &[name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    // The body's end is marked by chunks, by a length, or, for an endless stream without chunks
    // and for withoutLength, by the closing connection alone.
    if (answer.streamLength != 0 && answer.streamChunk > 0)
        head += "Transfer-Encoding: chunked\r\n";
    else if (answer.streamLength != endlessStream && !answer.withoutLength)
        head += "Content-Length: "
            + QByteArray::number(answer.streamLength != 0 ? answer.streamLength : answer.body.size()) + "\r\n";
    // Only a plain answer sent whole leaves the connection open; every other kind ends by closing
    // or stalling.
    const bool keep = m_keepAlive && answer.stall == Stall::none && answer.streamLength == 0 && answer.trickleMs == 0
        && !answer.withoutLength;
    head += keep ? QByteArray("\r\n") : QByteArray("Connection: close\r\n\r\n");
    if (answer.streamLength != 0) {
        socket->write(head);
        stream(socket, answer.streamLength, answer.streamChunk);
        return;
    }
    // The head announces the full body, which waits in m_held until feedHeld() releases it.
    if (answer.stall == Stall::held) {
        socket->write(head);
        socket->flush();
        m_held.insert(socket, answer.body);
        m_stalled.insert(socket);
        return;
    }
    if (answer.stall == Stall::midBody || answer.stall == Stall::closeMidBody) {
        socket->write(head + answer.body.left(answer.body.size() / 2));
        // abort() discards what is still queued, so the half body has to be flushed first. Of 7
        // bytes, 3 are sent while the head says 7.
        socket->flush();
        if (answer.stall == Stall::closeMidBody)
            socket->abort();
        else
            m_stalled.insert(socket);
        return;
    }
    if (answer.trickleMs > 0) {
        socket->write(head);
        trickle(socket, answer, 0);
        return;
    }
    socket->write(head + answer.body);
    if (keep)
        m_idle.insert(socket);
    else
        socket->disconnectFromHost();
}

void HttpDoubleServer::closeIdleConnections()
{
    // Emptied before the loop, since each close may run the disconnected handler, which changes
    // m_idle.
    const QSet<QTcpSocket *> idle = std::exchange(m_idle, {});
    for (QTcpSocket *socket : idle)
        socket->disconnectFromHost();
}

void HttpDoubleServer::writeToIdleConnections(const QByteArray &bytes)
{
    for (QTcpSocket *socket : std::as_const(m_idle)) {
        // At once, not once the client acknowledged the answer (Nagle's algorithm holds a small
        // write back until then).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->write(bytes);
        socket->flush();
    }
}

void HttpDoubleServer::trickle(QTcpSocket *socket, const Answer &answer, int part)
{
    const int parts = qMax(1, answer.trickleParts);
    // One call follows the last piece, so the connection closes a full pause after it.
    if (part == parts) {
        socket->disconnectFromHost();
        return;
    }
    // Multiplying before dividing spreads the remainder and ends the last piece exactly at the
    // body's end: 10 bytes in 4 parts are cut at 2, 5 and 7.
    const qsizetype from = answer.body.size() * part / parts;
    const qsizetype to = answer.body.size() * (part + 1) / parts;
    socket->write(answer.body.mid(from, to - from));
    socket->flush();
    // The socket owns the timer: a client that leaves ends the trickle.
    QTimer::singleShot(answer.trickleMs, socket, [this, socket, answer, part] { trickle(socket, answer, part + 1); });
}

#include "moc_http_double_server.cpp"
