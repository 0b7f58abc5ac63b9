#pragma once

#include "core/json_fwd.h"
#include "net/netx_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class NetXAbsRequest;
class DownloadRequest;

// The HTTP client contract the request layer talks to. A transport failure is thrown as a
// NetXException inside the calling coroutine.
class NetXRequester {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    virtual ~NetXRequester() = default;

    // Called while a download runs, on the caller's event loop. Set before download().
    Progress onReceiveProgress;

    // The body as text (UTF-8, malformed sequences replaced), of at most a third of the cap and
    // its headroom.
    virtual QCoro::Task<NetXResponse<QString>> sendText(std::shared_ptr<NetXAbsRequest> request) = 0;
    // The body decoded as JSON when the answer says it is JSON, else the body text as a JSON text,
    // within what the cap and its headroom leave beside the body.
    virtual QCoro::Task<NetXResponse<Json>> sendJson(std::shared_ptr<NetXAbsRequest> request) = 0;
    // Fetches the URL into the request's download path; the data is that path.
    virtual QCoro::Task<NetXResponse<QString>> download(std::shared_ptr<DownloadRequest> request) = 0;
};
