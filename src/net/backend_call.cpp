#include "net/backend_call.h"

#include "net/post_request.h"

namespace BackendCall {

QCoro::Task<NetXResponse<QByteArray>> exchange(NetX netx, std::shared_ptr<PostRequest> request, bool netErrorTip)
{
    co_return co_await netx.sendBytes(std::move(request), netErrorTip);
}

qint64 replyCap(const PostRequest &request)
{
    return request.replyCap();
}

void reportBadAnswer(const NetX &netx, bool netErrorTip)
{
    if (netErrorTip)
        netx.toast(NetX::serverErrorToast);
}

} // namespace BackendCall
