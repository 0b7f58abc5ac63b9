#include "net/netx.h"

#include "core/log_x.h"
#include "net/base_request.h"
#include "net/download_request.h"
#include "net/kivo_client.h"
#include "net/netx_exception.h"
#include "net/toaster.h"

namespace {

template<typename T>
using ClientCall = QCoro::Task<NetXResponse<T>> (KivoClient::*)(std::shared_ptr<NetXAbsRequest>);

template<typename T>
QCoro::Task<NetXResponse<T>> sendWith(std::shared_ptr<BaseRequest> request, bool netErrorTip, ClientCall<T> call)
{
    KivoClient client;
    std::optional<int> failure;
    NetXResponse<T> response;
    try {
        response = co_await (client.*call)(request);
    } catch (const NetXException &error) {
        failure = NetX::handleError(error, netErrorTip);
    }
    if (failure)
        co_return NetXResponse<T>{std::nullopt, failure};
    if (response.data)
        response.data = request->decryptResponse(*response.data);
    co_return response;
}

} // namespace

QCoro::Task<NetXResponse<QString>> NetX::sendText(std::shared_ptr<BaseRequest> request, bool netErrorTip)
{
    return sendWith<QString>(std::move(request), netErrorTip, &KivoClient::sendText);
}

QCoro::Task<NetXResponse<Json>> NetX::send(std::shared_ptr<BaseRequest> request, bool netErrorTip)
{
    return sendWith<Json>(std::move(request), netErrorTip, &KivoClient::sendJson);
}

QCoro::Task<std::optional<NetXResponse<QString>>> NetX::download(std::shared_ptr<DownloadRequest> request,
                                                                 NetXRequester::Progress progress,
                                                                 bool innerTcyCatch)
{
    KivoClient client;
    client.onReceiveProgress = std::move(progress);
    if (!innerTcyCatch)
        co_return co_await client.download(request);
    try {
        co_return co_await client.download(request);
    } catch (const NetXException &) {
    }
    co_return std::nullopt;
}

int NetX::handleError(const NetXException &error, bool netErrorTip)
{
    switch (error.errorType()) {
    case NetXErrorType::timeout:
        if (netErrorTip)
            Toaster::show(QString::fromLatin1(timeoutToast));
        return timeoutCode;
    case NetXErrorType::incorrect:
        if (netErrorTip)
            Toaster::show(QString::fromLatin1(serverErrorToast));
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
