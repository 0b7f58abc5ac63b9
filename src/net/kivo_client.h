#pragma once

#include "net/netx_abs_request.h"
#include "net/netx_exception.h"
#include "net/netx_requester.h"
#include "net/reply_timeouts.h"
#include "net/socket_exchange.h"
#include "net/streamed_body.h"

#include <QNetworkReply>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

class BodyRoom;
class CancelToken;
class ConnectionPool;
class QIODevice;

// The program's HTTP client. It keeps nothing between calls: every exchange, API request or
// download, goes on a connection of its own (SocketExchange), so no connection outlives its
// request, unless the request brings a ConnectionPool of its owner's (a window's pictures).
class KivoClient : public NetXRequester {
public:
    static QString logTag();

    QCoro::Task<NetXResponse<QString>> sendText(std::shared_ptr<NetXAbsRequest> request) override;
    QCoro::Task<NetXResponse<Json>> sendJson(std::shared_ptr<NetXAbsRequest> request) override;
    QCoro::Task<NetXResponse<QString>> download(std::shared_ptr<DownloadRequest> request) override;
    // The body's bytes as they came (a picture fetched into memory).
    QCoro::Task<NetXResponse<QByteArray>> sendBytes(std::shared_ptr<NetXAbsRequest> request);

    // An exchange's answer, or the transport failure the calls above throw.
    template<typename T>
    struct Sent {
        NetXResponse<T> response;
        std::optional<NetXException> failure;
    };
    // The calls above with a transport failure handed back instead of thrown. NetX turns every
    // failure into a result code, and a throw would first read the program's unwinding tables,
    // which then stay resident: every start without a network fails its first request.
    QCoro::Task<Sent<QString>> trySendText(std::shared_ptr<NetXAbsRequest> request);
    QCoro::Task<Sent<Json>> trySendJson(std::shared_ptr<NetXAbsRequest> request);
    QCoro::Task<Sent<QByteArray>> trySendBytes(std::shared_ptr<NetXAbsRequest> request);
    QCoro::Task<Sent<QString>> tryDownload(std::shared_ptr<DownloadRequest> request);

    // The form body of a parameter map: keys and values percent-encoded, joined by "&".
    static QByteArray formBody(const Json &params);

private:
    static constexpr int maxRedirects = 10;

    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
        qint64 cap = 0; // the largest body the exchange would keep
    };
    struct Exchange {
        QString url;
        HttpMethod method = HttpMethod::GET;
        Json headers;
        QString contentType;
        QByteArray body;
        int connectMs = 0;
        int sendMs = 0;
        int receiveMs = 0;
        int overallMs = 0;
        bool answerErrorStatus = false;
        qint64 maxReplyBytes = 0;
        std::shared_ptr<CancelToken> cancelToken;
        QString downloadPath; // set for downloads: the body goes there, whole or not at all
        qint64 maxFileBytes = 0; // a download's limit
        std::shared_ptr<StreamedBody> streamedBody; // made while it is sent, in place of body
        std::shared_ptr<BodyRoom> room; // what the kept body may take as it arrives
        std::shared_ptr<ConnectionPool> connections; // where a GET's connection may be kept
    };
    // How an exchange ended, whichever way it was sent.
    struct Outcome {
        std::optional<int> status;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;
        bool tooLarge = false;
        qint64 maxBytes = 0;
        ReplyTimeouts::Phase expired = ReplyTimeouts::Phase::none;
    };

    struct Performed {
        Answer answer;
        std::optional<NetXException> failure;
    };

    // Throws `failure` as the NetXException subclass of its type.
    [[noreturn]] static void raise(const NetXException &failure);
    // The response, or the failure thrown.
    template<typename T>
    static NetXResponse<T> answerOf(Sent<T> sent)
    {
        if (sent.failure)
            raise(*sent.failure);
        return std::move(sent.response);
    }

    // std::nullopt for a method the client does not send. An answer to be read `asText` keeps a
    // third of what the cap and its headroom allow: its UTF-16 copy takes twice the body again.
    QCoro::Task<std::optional<Performed>> send(std::shared_ptr<NetXAbsRequest> request, bool asText = false);
    QCoro::Task<Performed> perform(Exchange exchange);
    // With `sink` a 2xx body goes there as it arrives.
    QCoro::Task<Performed> performOnSocket(Exchange exchange, QIODevice *sink);
    // The request's headers as they go out.
    static QList<QPair<QByteArray, QByteArray>> headersOf(const Exchange &exchange, bool withBody);
    // Where a redirection answer sends a request that followed `followed` of them; none for an
    // answer that is no redirection, or one not to follow (too many, from https down to http,
    // a streamed body asked to go again). Downloads follow them alike.
    static std::optional<QUrl> redirection(const QUrl &from, const SocketExchange::Outcome &outcome, int followed,
                                           bool streamedBody);
    // The failure an outcome stands for; none for an answer the caller takes.
    static std::optional<NetXException> failureOf(const Outcome &outcome, bool answerErrorStatus);
};
