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
// (after NetX's toast); an answer that is not the envelope, or whose data does not fit the record,
// is the "res is invalid" envelope with the server-error toast when toasts are on. The sender is
// taken by value, so the call does not depend on its caller's object staying alive.
namespace BackendCall {

QCoro::Task<std::optional<QString>> body(NetX netx, std::shared_ptr<PostRequest> request, bool netErrorTip);
void reportBadAnswer(const NetX &netx, bool netErrorTip);

template<typename T = Json>
QCoro::Task<BaseResponse<T>> post(NetX netx, std::shared_ptr<PostRequest> request,
                                  std::function<T(const Json &)> reader = {}, bool netErrorTip = true)
{
    const std::optional<QString> text = co_await body(netx, std::move(request), netErrorTip);
    BaseResponse<T> response = BaseResponse<T>::fromJson(text, reader);
    if (response.isBadAnswer())
        reportBadAnswer(netx, netErrorTip);
    co_return response;
}

} // namespace BackendCall
