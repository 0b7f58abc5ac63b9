#include "net/picture_downloads.h"

#include "net/cancel_token.h"
#include "net/connection_pool.h"
#include "net/get_request.h"
#include "net/kivo_client.h"

const int PictureDownloads::overallTimeoutMs = NetXAbsRequest::apiOverallTimeoutMs;

PictureDownloads::PictureDownloads()
    : m_cancel(std::make_shared<CancelToken>())
    , m_connections(std::make_shared<ConnectionPool>())
{
}

PictureDownloads::~PictureDownloads()
{
    m_cancel->cancel(QStringLiteral("the picture loader is gone"));
    m_connections->close();
}

QCoro::Task<std::optional<QByteArray>> PictureDownloads::download(QString url, std::shared_ptr<BodyRoom> room)
{
    // The API client's GET: its answer is read on a socket of its own and refused where it passes
    // the cap, whatever its framing, and it ends at its overall limit however its bytes drip in.
    // Nothing of this object is used after the wait: it may be gone by then.
    auto request = std::make_shared<GetRequest>(url);
    request->connectTimeout = request->sendTimeout = request->receiveTimeout = transferTimeoutMs;
    request->overallTimeout = overallTimeoutMs;
    request->maxReplyBytes = maxPictureBytes;
    request->cancelToken = m_cancel;
    request->bodyRoom = std::move(room);
    request->connections = m_connections;
    // The answer is a picture, not a text for the log.
    request->printLog = false;
    KivoClient client;
    KivoClient::Sent<QByteArray> sent = co_await client.trySendBytes(request);
    // A failure is logged by the client.
    if (sent.failure || !sent.response.data)
        co_return std::nullopt;
    co_return std::move(*sent.response.data);
}

PictureDownloads::Download PictureDownloads::downloader()
{
    return [downloads = std::make_shared<PictureDownloads>()](QString url, std::shared_ptr<BodyRoom> room) {
        return downloads->download(std::move(url), std::move(room));
    };
}
