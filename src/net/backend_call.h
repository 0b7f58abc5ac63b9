#pragma once

#include "core/json_fwd.h"
#include "net/base_response.h"
#include "net/netx.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PostRequest;

// The one path of every backend endpoint: send the request as text through the window's NetX,
// read the envelope with the record's reader. A transport failure is the "res is null" envelope
// (after NetX's toast, where it has one); an answer that is not the envelope, or whose data does
// not fit the record, is the "res is invalid" envelope with the server-error toast when toasts are
// on. The envelope says whether its failure was toasted. The sender is taken by value, so the call
// does not depend on its caller's object staying alive.
namespace BackendCall {

QCoro::Task<NetXResponse<QString>> exchange(NetX netx, std::shared_ptr<PostRequest> request, bool netErrorTip);
void reportBadAnswer(const NetX &netx, bool netErrorTip);

template<typename T = Json>
QCoro::Task<BaseResponse<T>> post(NetX netx, std::shared_ptr<PostRequest> request,
                                  std::function<T(const Json &)> reader = {}, bool netErrorTip = true)
{
    const NetXResponse<QString> sent = co_await exchange(netx, std::move(request), netErrorTip);
    BaseResponse<T> response = BaseResponse<T>::fromJson(sent.data, reader);
    if (response.isBadAnswer()) {
        reportBadAnswer(netx, netErrorTip);
        response.failureToasted = netErrorTip;
    } else if (!sent.data) {
        response.failureToasted = netErrorTip && sent.code && NetX::toastsFailure(*sent.code);
    }
    co_return response;
}

} // namespace BackendCall
