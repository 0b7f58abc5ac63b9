#pragma once

#include "core/json_fwd.h"
#include "net/base_response.h"
#include "net/netx.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PostRequest;

// The one path of every backend endpoint: send the request through the window's NetX, read the
// envelope from the answer's bytes with the record's reader (Envelope::read: read as text with its
// malformed UTF-8 replaced, the values within the request's cap, a large answer off the window's
// thread). A transport failure is the "res is null"
// envelope (after NetX's toast, where it has one); an answer that is not the envelope, or whose
// data does not fit the record, is the "res is invalid" envelope with the server-error toast when
// toasts are on. The envelope says whether its failure was toasted. The sender is taken by value,
// so the call does not depend on its caller's object staying alive.
namespace BackendCall {

QCoro::Task<NetXResponse<QByteArray>> exchange(NetX netx, std::shared_ptr<PostRequest> request, bool netErrorTip);
// The largest answer the request keeps.
qint64 replyCap(const PostRequest &request);
// The request's cancel, for the reading of its answer.
std::shared_ptr<const CancelFlag> cancelOf(const PostRequest &request);
void reportBadAnswer(const NetX &netx, bool netErrorTip);

template<typename T = Json>
QCoro::Task<BaseResponse<T>> post(NetX netx, std::shared_ptr<PostRequest> request,
                                  std::function<T(const Json &)> reader = {}, bool netErrorTip = true)
{
    const qint64 cap = replyCap(*request);
    std::shared_ptr<const CancelFlag> cancel = cancelOf(*request);
    auto sending = exchange(netx, std::move(request), netErrorTip);
    NetXResponse<QByteArray> sent = co_await sending;
    const bool answered = sent.data.has_value();
    auto reading = Envelope::read(std::move(sent.data), cap, std::move(cancel));
    Envelope::Parsed parsed = co_await reading;
    BaseResponse<T> response = BaseResponse<T>::fromParsed(std::move(parsed), reader);
    if (response.isBadAnswer()) {
        reportBadAnswer(netx, netErrorTip);
        response.failureToasted = netErrorTip;
    } else if (!answered) {
        response.failureToasted = netErrorTip && sent.code && NetX::toastsFailure(*sent.code);
    }
    co_return response;
}

} // namespace BackendCall
