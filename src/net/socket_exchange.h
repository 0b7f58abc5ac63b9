#pragma once

#include "net/reply_timeouts.h"
#include "net/streamed_body.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CancelToken;
class QTcpSocket;
class TimerHandle;

// One HTTP/1.1 exchange (a GET or a POST) on a connection of its own: the program's API requests.
//
// The answer is read here, from the socket as it comes, a bounded buffer at a time, and refused
// as soon as it would pass the request's cap, whatever its framing. Qt's network manager reads an
// answer on its own thread as fast as the peer sends and hands it over when it pleases: with one
// chunk that never ends, or an endless answer to a POST, it held gigabytes before the caller could
// see one byte of them, whatever read buffer was set.
//
// A body that runs to megabytes may be made while it is sent (an engine's request with its
// pictures). Qt's network manager feeds an upload to its HTTP thread 16 KB at a time, each piece
// fetched through the calling thread, which makes a 48 MB body take ten times what the socket
// needs; here the body's parts are queued on the socket as they are made, a few megabytes ahead of
// the peer, and leave as fast as it reads them.
//
// The time-outs are those of ReplyTimeouts (connect, then the longest pause while sending, then the
// longest pause while waiting for and reading the answer, and the whole exchange), on the window's
// timer service. A plain http request through an HTTP proxy goes to the proxy with the whole
// address as its target; an https one through a tunnel the proxy opens.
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
        qint64 maxReplyBytes = 0;
        QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        std::shared_ptr<CancelToken> cancelToken;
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
    void onConnected();
    void onBytesWritten();
    // Asks the body for its next part while the socket has room for it.
    void feed();
    void onPart(const QByteArray &part);
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    void arm(ReplyTimeouts::Phase phase, int ms);
    // A timer that ends the exchange as `phase` after `ms`.
    std::unique_ptr<TimerHandle> expireAfter(ReplyTimeouts::Phase phase, int ms);
    // Reads the answer's head once it is whole; false while it is not.
    bool readHead();
    // Moves what arrived of the body into the answer; true once the body is whole.
    bool readBody();
    void finish(QNetworkReply::NetworkError error = QNetworkReply::NoError, const QString &text = {});
    void abortWith(QNetworkReply::NetworkError error, const QString &text);

    Request m_request;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<TimerHandle> m_timer;
    std::unique_ptr<TimerHandle> m_overall;
    ReplyTimeouts::Phase m_phase = ReplyTimeouts::Phase::connect;
    QByteArray m_received;
    bool m_headRead = false;
    std::optional<qint64> m_length; // Content-Length, when the answer gives one
    bool m_chunked = false;
    bool m_viaProxy = false; // a plain http request sent to an HTTP proxy
    qint64 m_bodyLeft = 0; // body bytes not yet handed to the socket
    bool m_waitingForPart = false;
    Outcome m_outcome;
    bool m_ended = false;
};
