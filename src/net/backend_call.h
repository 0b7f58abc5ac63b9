#pragma once

#include "core/json.h"
#include "net/base_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PostRequest;

// The one path of every backend endpoint: send the request as text through NetX, read the
// envelope with the record's reader. A transport failure is the "res is null" envelope (after
// NetX's toast); an answer that is not the envelope, or whose data does not fit the record, is the
// "res is invalid" envelope with the server-error toast when toasts are on.
namespace BackendCall {

QCoro::Task<std::optional<QString>> body(std::shared_ptr<PostRequest> request, bool netErrorTip);
void reportBadAnswer(bool netErrorTip);

template<typename T = Json>
QCoro::Task<BaseResponse<T>> post(std::shared_ptr<PostRequest> request,
                                  std::function<T(const Json &)> reader = {}, bool netErrorTip = true)
{
    const std::optional<QString> text = co_await body(std::move(request), netErrorTip);
    BaseResponse<T> response = BaseResponse<T>::fromJson(text, reader);
    if (response.isBadAnswer())
        reportBadAnswer(netErrorTip);
    co_return response;
}

} // namespace BackendCall
