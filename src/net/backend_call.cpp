#include "net/backend_call.h"

#include "net/post_request.h"

namespace BackendCall {

QCoro::Task<NetXResponse<QString>> exchange(NetX netx, std::shared_ptr<PostRequest> request, bool netErrorTip)
{
    co_return co_await netx.sendText(std::move(request), netErrorTip);
}

void reportBadAnswer(const NetX &netx, bool netErrorTip)
{
    if (netErrorTip)
        netx.toast(NetX::serverErrorToast);
}

} // namespace BackendCall
