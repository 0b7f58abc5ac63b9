#pragma once

#include "net/netx_abs_request.h"
#include "net/netx_requester.h"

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
    };

    // std::nullopt for a method the client does not send.
    QCoro::Task<std::optional<Answer>> send(std::shared_ptr<NetXAbsRequest> request);
    QCoro::Task<Answer> perform(Exchange exchange);
};
