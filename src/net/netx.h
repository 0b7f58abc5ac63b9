#pragma once

#include "core/json.h"
#include "net/netx_requester.h"
#include "net/netx_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class BaseRequest;
class DownloadRequest;
class NetXException;

// The one way the program sends HTTP requests. A transport failure never leaves it as an
// exception: it becomes the result's code (408 time-out, 500 bad answer, -999 cancelled, the
// failure's own code otherwise) and, for time-outs and bad answers, a centred toast unless the
// caller turns toasts off.
class NetX {
public:
    static constexpr const char *serviceName = "NetX";

    static constexpr int timeoutCode = 408;
    static constexpr int serverErrorCode = 500;
    static constexpr int cancelledCode = -999;
    static constexpr const char *timeoutToast = "net_error_try2";
    static constexpr const char *serverErrorToast = "net_error_try4";

    // The body as text.
    QCoro::Task<NetXResponse<QString>> sendText(std::shared_ptr<BaseRequest> request, bool netErrorTip = true);
    // The body as JSON when the answer is JSON, else as a JSON text.
    QCoro::Task<NetXResponse<Json>> send(std::shared_ptr<BaseRequest> request, bool netErrorTip = true);

    // Downloads the request's URL into its path. With innerTcyCatch a transport failure answers
    // nothing; without it the NetXException reaches the caller's coroutine.
    QCoro::Task<std::optional<NetXResponse<QString>>> download(std::shared_ptr<DownloadRequest> request,
                                                               NetXRequester::Progress progress = {},
                                                               bool innerTcyCatch = true);

    // The result code of a transport failure, after its toast or log line.
    static int handleError(const NetXException &error, bool netErrorTip);
};
