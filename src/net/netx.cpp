/*
 * Sends requests through a fresh HTTP client and turns transport failures into result codes. The
 * three send methods first hand over the common parameters, then share one coroutine that awaits
 * the client, maps a failure through handleError and otherwise lets the request decrypt the data.
 * Downloads take their own path, without common parameters, decryption or toasts.
 */
#include "net/netx.h"

#include "core/json.h"
#include "core/log_x.h"
#include "net/base_request.h"
#include "net/download_request.h"
#include "net/kivo_client.h"
#include "net/netx_exception.h"
#include "net/netx_manager.h"
#include "net/toaster.h"

#include <stdexcept>
#include <type_traits>

namespace {

// Pointer to the client method that answers a T, which lets sendWith serve text, JSON and bytes
// alike.
template<typename T>
using ClientCall = QCoro::Task<KivoClient::Sent<T>> (KivoClient::*)(std::shared_ptr<NetXAbsRequest>);

// `netx` is a copy: the caller's sender may be gone by the time a failure is handled.
template<typename T>
QCoro::Task<NetXResponse<T>> sendWith(NetX netx, std::shared_ptr<BaseRequest> request, bool netErrorTip,
                                      ClientCall<T> call)
{
    KivoClient client;
    KivoClient::Sent<T> sent = co_await (client.*call)(request);
    if (sent.failure)
        co_return NetXResponse<T>{std::nullopt, netx.handleError(*sent.failure, netErrorTip)};
    NetXResponse<T> response = std::move(sent.response);
    // Raw bytes skip decryption, which keeps sendBytes' promise of an unchanged body.
    if constexpr (!std::is_same_v<T, QByteArray>) {
        if (response.data)
            response.data = request->decryptResponse(std::move(*response.data));
    }
    co_return response;
}

} // namespace

NetX::NetX(std::shared_ptr<const NetXManager> commonParams, std::shared_ptr<Toaster> toaster)
    : m_commonParams(std::move(commonParams))
    , m_toaster(std::move(toaster))
{
}

void NetX::handOverCommonParams(BaseRequest &request) const
{
    if (!request.needPublicParams)
        return;
    // A logic_error rather than a NetXException, because this is a mistake in the calling code and
    // must not be mapped to a result code.
    if (!m_commonParams)
        throw std::logic_error("a request that needs the common parameters went to a sender without them");
    request.setCommonParams(m_commonParams->commonParams());
}

QCoro::Task<NetXResponse<QString>> NetX::sendText(std::shared_ptr<BaseRequest> request, bool netErrorTip) const
{
    // This method is no coroutine itself, so a refusal throws straight from the call, before any
    // task exists. The same holds for send and sendBytes.
    handOverCommonParams(*request);
    return sendWith<QString>(*this, std::move(request), netErrorTip, &KivoClient::trySendText);
}

QCoro::Task<NetXResponse<Json>> NetX::send(std::shared_ptr<BaseRequest> request, bool netErrorTip) const
{
    handOverCommonParams(*request);
    return sendWith<Json>(*this, std::move(request), netErrorTip, &KivoClient::trySendJson);
}

QCoro::Task<NetXResponse<QByteArray>> NetX::sendBytes(std::shared_ptr<BaseRequest> request, bool netErrorTip) const
{
    handOverCommonParams(*request);
    return sendWith<QByteArray>(*this, std::move(request), netErrorTip, &KivoClient::trySendBytes);
}

QCoro::Task<std::optional<NetXResponse<QString>>> NetX::download(std::shared_ptr<DownloadRequest> request,
                                                                 NetXRequester::Progress progress,
                                                                 bool innerTcyCatch) const
{
    KivoClient client;
    client.onReceiveProgress = std::move(progress);
    // The throwing variant: a failure is kept in the task and rethrown where the caller awaits it.
    if (!innerTcyCatch)
        co_return co_await client.download(request);
    KivoClient::Sent<QString> sent = co_await client.tryDownload(request);
    // The failure is dropped here without a toast, code or log line, so the caller learns only
    // that there is no result.
    if (sent.failure)
        co_return std::nullopt;
    co_return std::move(sent.response);
}

int NetX::handleError(const NetXException &error, bool netErrorTip) const
{
    // Time-outs, bad answers and cancellations get fixed codes whatever the error carried: a
    // time-out made with -40000 still returns 408. Unknown failures keep their own code, and like
    // cancellations they are logged but never toasted, even with netErrorTip on.
    switch (error.errorType()) {
    case NetXErrorType::timeout:
        if (netErrorTip)
            toast(timeoutToast);
        return timeoutCode;
    case NetXErrorType::incorrect:
        if (netErrorTip)
            toast(serverErrorToast);
        return serverErrorCode;
    case NetXErrorType::unknown:
        LogX::e(QStringLiteral("请求异常：code=%1 , msg=%2").arg(error.code()).arg(error.msg()));
        return error.code();
    case NetXErrorType::interrupt:
        LogX::w(QStringLiteral("中断异常：code=%1 , msg=%2").arg(error.code()).arg(error.msg()));
        return cancelledCode;
    }
    return error.code();
}

bool NetX::toastsFailure(int code)
{
    // Must stay in step with the cases of handleError that toast.
    return code == timeoutCode || code == serverErrorCode;
}

void NetX::toast(const char *langKey) const
{
    // A default-constructed sender has no toaster, so its toasts vanish silently.
    if (m_toaster)
        m_toaster->showCenterToastLang(QString::fromLatin1(langKey));
}
