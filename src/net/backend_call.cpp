/*
 * Holds the parts of post that need PostRequest's definition, so the template's header gets by
 * with a forward declaration. The cap and the cancel flag are taken before post moves the request
 * into exchange.
 */
#include "net/backend_call.h"

#include "net/cancel_token.h"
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

std::shared_ptr<const CancelFlag> cancelOf(const PostRequest &request)
{
    // A request without a token yields null.
    return request.cancelToken ? request.cancelToken->flag() : nullptr;
}

void reportBadAnswer(const NetX &netx, bool netErrorTip)
{
    if (netErrorTip)
        netx.toast(NetX::serverErrorToast);
}

} // namespace BackendCall
