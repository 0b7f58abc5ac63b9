#pragma once

#include "recorded_request.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <atomic>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A scriptable HTTP/1.1 server on loopback for tests, benchmarks and the demo. Each path gets a
// handler; every request is recorded; an answer can stall before its headers, be held after its
// headers and let out piece by piece on the test's word (feedHeld), stall in the middle
// of its body, drop the connection in the middle of its body, close the connection without answering, or stream a body too large to hold (up to
// an endless one). Connections close after each answer unless kept alive (setKeepAlive).
class HttpDoubleServer : public QObject {
    Q_OBJECT
public:
    enum class Stall { none, beforeHeaders, midBody, closeMidBody, closeWithoutAnswer, held };

    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray body;
        Stall stall = Stall::none;
        int delayMs = 0; // answer after this many milliseconds (real time)
        // Headers sent besides Content-Type and Content-Length.
        QList<QPair<QByteArray, QByteArray>> headers{};
        // Sends no Content-Length: the body ends when the double closes the connection.
        bool withoutLength = false;
        // When not 0 the body goes out in `trickleParts` pieces this many milliseconds apart.
        int trickleMs = 0;
        int trickleParts = 4;
        // When not 0 the body is made on the fly instead of `body`: this many bytes of streamSlice(),
        // or without end for endlessStream (no Content-Length; the body ends only when the client
        // lets go). It is written as fast as the client takes it, so the double's memory stays flat.
        qint64 streamLength = 0;
        // When not 0 a streamed body goes out in the chunked transfer coding, in chunks of this
        // many bytes (the last one of a finite body holds what is left); an endless body's chunk
        // may be announced larger than any answer, so that it never ends.
        qint64 streamChunk = 0;
        // When set, the answer is this function's result, made on a worker thread so that heavy
        // work (big pictures) leaves the double's connections served; the fields above are unused.
        // It must only touch what it captured.
        std::function<Answer()> later{};
    };
    static constexpr qint64 endlessStream = -1;
    using Handler = std::function<Answer(const RecordedRequest &)>;

    explicit HttpDoubleServer(QObject *parent = nullptr);
    ~HttpDoubleServer() override;

    // Listens on 127.0.0.1; port 0 takes a free port.
    bool listen(quint16 port = 0);
    // Listens on the IPv6 loopback ::1 instead; false where the machine has no IPv6.
    bool listenIpv6(quint16 port = 0);
    // Listens on 127.0.0.1 over TLS with this certificate and key (before any listen()).
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key, quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" ("http://[::1]:<port>" on IPv6), "https://..." over TLS
    QString baseUrl() const;

    // Handles requests whose path is exactly `path`.
    void route(const QString &path, Handler handler);
    // Handles requests whose path begins with `prefix` (the longest matching prefix wins).
    void routePrefix(const QString &prefix, Handler handler);
    // Handles everything else (default: 404).
    void setFallback(Handler handler);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Writes up to `bytes` more of every held answer's body; an answer whose body is all out ends.
    // A client that sees a piece now and then waits as long as the test pleases without running
    // into its time-out for a pause.
    void feedHeld(qint64 bytes);
    // Writes every answer that waits out its delay now (one still being made keeps its delay): a
    // test that kept a generation running while it looked around need not wait out the rest.
    void answerDelayedNow();
    // Held answers whose body is not all out yet.
    int heldAnswers() const { return int(m_held.size()); }

    // Connections the clients still hold open (stalled answers keep theirs).
    int openConnections() const { return int(m_buffers.size()); }
    // Connections accepted so far.
    int acceptedConnections() const { return m_accepted; }

    // Answers keep their connection for the client's next request, as HTTP/1.1 servers do, instead
    // of saying "Connection: close" and closing it. Those whose body runs to the close, that are
    // streamed, trickled or stalled end their connection as before.
    void setKeepAlive(bool keep) { m_keepAlive = keep; }
    // Closes the connections that wait for their client's next request, as a server whose
    // keep-alive time-out ran out does.
    void closeIdleConnections();
    // Writes `bytes` on every connection that waits for its client's next request, at once (they
    // have left this process when it returns): a server that sends what nobody asked for, a stray
    // answer or garbage, after an answer that was whole.
    void writeToIdleConnections(const QByteArray &bytes);
    // Writes `bytes` ahead of every answer after the first on its connection, as soon as its
    // request came: what a server sent after its previous answer that reached the client only
    // once it took the connection again.
    void setStrayBeforeLaterAnswers(const QByteArray &bytes) { m_strayBeforeLaterAnswers = bytes; }
    // The first answer on each connection comes this much later besides its own delay, as on a
    // far network the connection's and TLS's handshakes make the first answer wait.
    void setNewConnectionDelayMs(int ms) { m_newConnectionDelayMs = ms; }
    // Open connections whose answer has stopped on purpose (before its headers, in the middle of
    // its body, held) with every byte written so far handed over: only the client's time-out, or
    // the test, moves them on.
    int stalledConnections() const;

    // The bytes [offset, offset + size) of every streamed body: a fixed pseudo-random sequence whose
    // period (65521 bytes) is no power of two, so a byte lost, repeated or moved shows.
    static QByteArray streamSlice(qint64 offset, qint64 size);
    // Body bytes of streamed answers handed to the sockets so far. Safe to read from any thread, so
    // a test can run the double on a thread of its own and watch how far ahead of the client it is.
    qint64 streamedBytes() const { return m_streamed.load(); }

signals:
    void requestReceived(const RecordedRequest &request);

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);
    void write(QTcpSocket *socket, const Answer &answer);
    void writeAfterDelay(QTcpSocket *socket, const Answer &answer);
    void stream(QTcpSocket *socket, qint64 length, qint64 chunk);
    void trickle(QTcpSocket *socket, const Answer &answer, int part);
    Handler handlerFor(const QString &path) const;

    QTcpServer *m_server;
    bool m_tls = false;
    bool m_ipv6 = false;
    QHash<QString, Handler> m_routes;
    QList<QPair<QString, Handler>> m_prefixRoutes;
    Handler m_fallback;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // The body still to write of each held answer.
    QHash<QTcpSocket *, QByteArray> m_held;
    QSet<QTcpSocket *> m_stalled;
    // Kept connections that wait for their next request.
    QSet<QTcpSocket *> m_idle;
    // Connections that had an answer.
    QSet<QTcpSocket *> m_answered;
    int m_accepted = 0;
    bool m_keepAlive = false;
    int m_newConnectionDelayMs = 0;
    QByteArray m_strayBeforeLaterAnswers;
    QList<RecordedRequest> m_requests;
    std::atomic<qint64> m_streamed{0};
};
