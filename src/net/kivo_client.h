#pragma once

#include "net/netx_abs_request.h"
#include "net/netx_requester.h"
#include "net/reply_timeouts.h"
#include "net/streamed_body.h"

#include <QNetworkReply>

#include <QByteArray>

#include <optional>

class CancelToken;

// The program's HTTP client on Qt Network. It keeps nothing between calls: every exchange gets a
// fresh network manager, so no connection outlives its request.
class KivoClient : public NetXRequester {
public:
    static QString logTag();

    QCoro::Task<NetXResponse<QString>> sendText(std::shared_ptr<NetXAbsRequest> request) override;
    QCoro::Task<NetXResponse<Json>> sendJson(std::shared_ptr<NetXAbsRequest> request) override;
    QCoro::Task<NetXResponse<QString>> download(std::shared_ptr<DownloadRequest> request) override;
    // The body's bytes as they came (a picture fetched into memory).
    QCoro::Task<NetXResponse<QByteArray>> sendBytes(std::shared_ptr<NetXAbsRequest> request);

    // The form body of a parameter map: keys and values percent-encoded, joined by "&".
    static QByteArray formBody(const Json &params);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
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
        bool answerErrorStatus = false;
        qint64 maxReplyBytes = 0;
        std::shared_ptr<CancelToken> cancelToken;
        QString downloadPath; // set for downloads: the body goes there, whole or not at all
        std::shared_ptr<StreamedBody> streamedBody; // sent through SocketExchange in place of body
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

    // std::nullopt for a method the client does not send.
    QCoro::Task<std::optional<Answer>> send(std::shared_ptr<NetXAbsRequest> request);
    QCoro::Task<Answer> perform(Exchange exchange);
    QCoro::Task<Answer> performOnSocket(Exchange exchange);
    // Throws the NetXException an outcome stands for; returns for an answer the caller takes.
    static void checkOutcome(const Outcome &outcome, bool answerErrorStatus);
};
