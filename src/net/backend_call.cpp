#include "net/backend_call.h"

#include "net/netx.h"
#include "net/post_request.h"
#include "net/toaster.h"

namespace BackendCall {

QCoro::Task<std::optional<QString>> body(std::shared_ptr<PostRequest> request, bool netErrorTip)
{
    NetX netx;
    const NetXResponse<QString> response = co_await netx.sendText(std::move(request), netErrorTip);
    co_return response.data;
}

void reportBadAnswer(bool netErrorTip)
{
    if (netErrorTip)
        Toaster::show(QString::fromLatin1(NetX::serverErrorToast));
}

} // namespace BackendCall
