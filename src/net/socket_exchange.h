#pragma once

#include "net/reply_timeouts.h"
#include "net/streamed_body.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class BodyRoom;
class CancelToken;
class ConnectionPool;
class HttpAnswerReader;
class QIODevice;
class QTcpSocket;
class TimerHandle;

// One HTTP/1.1 exchange (a GET or a POST) on a connection of its own: every HTTP exchange of the
// program (API requests, downloads, scripts, pictures). A request with a ConnectionPool (a
// window's pictures) may go on a connection an earlier exchange to the same server left open.
//
// The answer is taken from the socket as it comes, a bounded buffer at a time, and read by
// HttpAnswerReader: its head within 64 KB, its body into one buffer up to the request's cap (or
// into the request's sink), refused as soon as it would pass the cap, whatever its framing. Qt's
// network manager reads an answer on its own thread as fast as the peer sends and hands it over
// when it pleases: with one chunk that never ends it held gigabytes before the caller could see
// one byte of them, whatever read buffer was set.
//
// A body that runs to megabytes may be made while it is sent (an engine's request with its
// pictures). Qt's network manager feeds an upload to its HTTP thread 16 KB at a time, each piece
// fetched through the calling thread, which makes a 48 MB body take ten times what the socket
// needs; here the body's parts are queued on the socket as they are made, a few megabytes ahead of
// the peer, and leave as fast as it reads them.
//
// Over TLS an answer whose body runs to the end of the connection is whole only when the server
// ended it with close_notify: a bare TCP close may come from anyone on the way and is taken as a
// cut. close_notify ends the answer at once, whether or not the server then closes the connection.
//
// The time-outs are those of ReplyTimeouts (connect, then the longest pause while sending, then the
// longest pause while waiting for and reading the answer, and the whole exchange), on the window's
// timer service. A plain http request through an HTTP proxy goes to the proxy with the whole
// address as its target; an https one through a tunnel the proxy opens, whose answer to CONNECT
// is read by the same reader (Qt's sockets read it without a bound). An address that is not http
// or https is refused before any connection.
class SocketExchange : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method = "POST";
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers; // sent as given, after Host
        // A body made while it is sent; without it `content` is the body (none for a GET).
        std::shared_ptr<StreamedBody> body;
        QByteArray content;
        int connectMs = 0;
        int sendMs = 0;
        int receiveMs = 0;
        int overallMs = 0; // the whole exchange; 0 for no limit
        // The largest body kept in memory.
        qint64 maxReplyBytes = 0;
        // Receives the body of a 2xx answer as it arrives, up to maxSinkBytes (a download's file);
        // the body of any other answer is kept as without it. The answer is taken from the socket
        // only while the sink holds less than a few MB it has not written yet (bytesToWrite()),
        // and again when it says it wrote some (bytesWritten()).
        QIODevice *sink = nullptr;
        qint64 maxSinkBytes = std::numeric_limits<qint64>::max();
        // Told the body bytes written to the sink so far and the size the answer declared (-1
        // when it declared none).
        std::function<void(qint64 received, qint64 total)> progress;
        QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        // Trusted besides the process's authorities.
        QList<QSslCertificate> extraAuthorities;
        std::shared_ptr<CancelToken> cancelToken;
        // The memory the body kept in memory may take as it arrives (one of a window's pictures):
        // the answer is taken from the socket only within it; where the body needs more, the
        // exchange asks for it and waits, which is no pause of the server's (the receive time-out
        // stops meanwhile, the whole exchange's does not). Told each time answer bytes arrive; a
        // room withdrawn ends the exchange as cancelled. None: the cap alone.
        std::shared_ptr<BodyRoom> room;
        // Where the connection is kept once a GET without a body has its answer whole and its
        // server keeps it, and where a connection to the same server is taken from (a window's
        // pictures). A kept connection found closed before any answer came, or whose answer does
        // not begin with a status line (what the server sent after its previous answer), is left
        // for a new one, and the request sent again. None: a connection of its own, closed with
        // the exchange.
        std::shared_ptr<ConnectionPool> connections;
    };
    // How the exchange ended, in the terms of QNetworkReply: the status once the answer's head
    // arrived, the error (NoError for a whole answer of any status) and the body kept.
    struct Outcome {
        std::optional<int> status;
        QByteArray contentType;
        QByteArray location; // where a redirection points, as the answer gave it
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;
        bool tooLarge = false;
        ReplyTimeouts::Phase expired = ReplyTimeouts::Phase::none;
    };

    static QCoro::Task<Outcome> send(Request request);

signals:
    void ended();

private:
    explicit SocketExchange(Request request);
    ~SocketExchange() override;

    void start();
    std::unique_ptr<HttpAnswerReader> makeReader() const;
    // The server a connection of this request reaches, and the way there: what a kept connection
    // is found by.
    QString serverName() const;
    // A new connection to the server (or its proxy).
    void openConnection();
    // Follows the socket's signals.
    void watchSocket();
    // A kept connection ended before any of the answer, or its answer began with what is no
    // status line: the request goes again on a new one. False when it does not.
    bool sendAgainOnNewConnection();
    // The connection may carry another exchange.
    bool keepsConnection() const;
    // The connection is up: the request goes out, or through a proxy first the CONNECT.
    void onTcpConnected();
    void onConnected();
    void onTunnelAnswer();
    void onBytesWritten();
    // Asks the body for its next part while the socket has room for it.
    void feed();
    void onPart(const QByteArray &part);
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    // The server ended its side: a TCP close, or TLS's close_notify.
    void onStreamEnd();
    // Reads what the socket still holds after the server's end, and ends the answer with it.
    void endStream();
    // What the body may still take of its room.
    qint64 roomLeft() const;
    // What the socket holds for the answer: less while the body's room is small.
    qint64 readBufferFor() const;
    // Whether the exchange reads the connection's bytes itself, once the socket's are taken: a
    // plain TCP connection (no TLS, no proxy of the socket's own).
    bool readsItself() const;
    // Reads up to `size` bytes of the connection into `to`, without waiting; 0 when none came.
    qint64 readItself(char *to, qint64 size);
    // The body's room is used up while the answer goes on: asks for more, and reads no further.
    void waitForRoom();
    void onRoomGrown();
    // The sink wrote some of what it held: the answer may flow again.
    void onSinkWritten();
    void arm(ReplyTimeouts::Phase phase, int ms);
    // A timer that ends the exchange as `phase` after `ms`.
    std::unique_ptr<TimerHandle> expireAfter(ReplyTimeouts::Phase phase, int ms);
    // Takes what the socket holds into `reader`, while the sink has room unless `all`, and within
    // the body's room; false when it took nothing.
    bool take(HttpAnswerReader &reader, bool all = false);
    // The sink holds as much unwritten as it may.
    bool sinkFull() const;
    // Tells the request how much of the body went to the sink, when that changed.
    void reportProgress();
    // Ends the exchange once the answer is whole or failed.
    void settle();
    void finish(QNetworkReply::NetworkError error = QNetworkReply::NoError, const QString &text = {});

    Request m_request;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<TimerHandle> m_timer;
    std::unique_ptr<TimerHandle> m_overall;
    ReplyTimeouts::Phase m_phase = ReplyTimeouts::Phase::connect;
    std::unique_ptr<HttpAnswerReader> m_reader;
    // The proxy's answer to CONNECT, while the tunnel is asked for.
    std::unique_ptr<HttpAnswerReader> m_tunnelReader;
    QByteArray m_block; // what one read of the socket takes
    qint64 m_reported = 0;
    bool m_https = false;
    bool m_tunnel = false;   // an https request through an HTTP proxy
    bool m_viaProxy = false; // a plain http request sent to an HTTP proxy
    bool m_closeNotify = false; // the server ended the TLS session
    bool m_streamEnded = false; // the server ended its side; the socket may still hold its last bytes
    bool m_waitingForRoom = false;
    // What a kept connection of this exchange is found by; empty when its connection is not kept.
    QString m_server;
    bool m_reused = false; // on a kept connection
    bool m_answerBegun = false; // a byte of the answer arrived
    int m_attempt = 1; // which connection the exchange is on: the second once a kept one was replaced
    qint64 m_bodyLeft = 0; // body bytes not yet handed to the socket
    bool m_waitingForPart = false;
    Outcome m_outcome;
    bool m_ended = false;
};
