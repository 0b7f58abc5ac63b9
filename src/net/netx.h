#pragma once

#include "core/json_fwd.h"
#include "net/netx_requester.h"
#include "net/netx_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BaseRequest;
class DownloadRequest;
class NetXException;
class NetXManager;
class Toaster;

// The one way the program sends HTTP requests. A transport failure never leaves it as an
// exception: it becomes the result's code (408 time-out, 500 bad answer, -999 cancelled, the
// failure's own code otherwise) and, for time-outs and bad answers, a centred toast unless the
// caller turns toasts off.
//
// A small value: it holds the window's common parameters and toast service, which it hands to
// each request and failure, and a fresh HTTP client is made for every exchange. Copies share
// their collaborators, so a coroutine keeps a copy rather than a pointer to its caller's.
class NetX {
public:
    static constexpr const char *serviceName = "NetX";

    static constexpr int timeoutCode = 408;
    static constexpr int serverErrorCode = 500;
    static constexpr int cancelledCode = -999;
    static constexpr const char *timeoutToast = "net_error_try2";
    static constexpr const char *serverErrorToast = "net_error_try4";

    // A sender without common parameters or toasts, for requests that want neither: whole-URL
    // GETs, downloads, engine calls. A request that asks for the common parameters is refused.
    NetX() = default;
    // `commonParams` is the window's map of common parameters; without `toaster` failures are
    // only logged.
    NetX(std::shared_ptr<const NetXManager> commonParams, std::shared_ptr<Toaster> toaster);

    // The body as text. Its UTF-16 copy takes twice the body again, so a body may be a third of
    // the cap and its headroom (NetSettings::answerHeadroom); a larger one is a bad answer.
    QCoro::Task<NetXResponse<QString>> sendText(std::shared_ptr<BaseRequest> request, bool netErrorTip = true) const;
    // The body as JSON when the answer is JSON, else as a JSON text. What is made of it fits beside
    // the body within the cap and its headroom (else a bad answer); a large one is read off the
    // window's thread.
    QCoro::Task<NetXResponse<Json>> send(std::shared_ptr<BaseRequest> request, bool netErrorTip = true) const;
    // The body's bytes unchanged.
    QCoro::Task<NetXResponse<QByteArray>> sendBytes(std::shared_ptr<BaseRequest> request, bool netErrorTip = true) const;

    // Downloads the request's URL into its path. With innerTcyCatch a transport failure answers
    // nothing; without it the NetXException reaches the caller's coroutine.
    QCoro::Task<std::optional<NetXResponse<QString>>> download(std::shared_ptr<DownloadRequest> request,
                                                               NetXRequester::Progress progress = {},
                                                               bool innerTcyCatch = true) const;

    // The result code of a transport failure, after its toast or log line.
    int handleError(const NetXException &error, bool netErrorTip) const;
    // Whether a failure of this result code has had a toast when toasts were on: time-outs and
    // bad answers do; a connection that failed and a cancellation do not.
    static bool toastsFailure(int code);
    // The centred toast of `langKey`, when the window has a toast service.
    void toast(const char *langKey) const;

private:
    // Throws std::logic_error when the request asks for common parameters this sender lacks: a
    // backend request sent without them would be refused by the backend as from an unknown client.
    void handOverCommonParams(BaseRequest &request) const;

    std::shared_ptr<const NetXManager> m_commonParams;
    std::shared_ptr<Toaster> m_toaster;
};
