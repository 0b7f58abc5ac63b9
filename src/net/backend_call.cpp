#include "net/backend_call.h"

#include "net/post_request.h"

namespace BackendCall {

QCoro::Task<std::optional<QString>> body(NetX netx, std::shared_ptr<PostRequest> request, bool netErrorTip)
{
    const NetXResponse<QString> response = co_await netx.sendText(std::move(request), netErrorTip);
    co_return response.data;
}

void reportBadAnswer(const NetX &netx, bool netErrorTip)
{
    if (netErrorTip)
        netx.toast(NetX::serverErrorToast);
}

} // namespace BackendCall
