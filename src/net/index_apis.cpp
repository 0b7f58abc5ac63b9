/*
 * Each call builds a POST request, adds what parameters it needs and awaits BackendCall::post(),
 * handing it the fromJson() that matches the answer's type.
 */
#include "net/index_apis.h"

#include "net/backend_call.h"
#include "net/post_request.h"

IndexApis::IndexApis(NetX netx)
    : m_netx(std::move(netx))
{
}

QCoro::Task<BaseResponse<NewVersionEntity>> IndexApis::checkVersion(bool isUser) const
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/user/checkVersion"));
    // Sent as text: "1" when the user asked, "0" for the start-up check.
    request->addParam(QStringLiteral("is_user"), isUser ? "1" : "0");
    // A QCoro task starts running at once, so m_netx is passed on before the caller gets the task;
    // nothing after the await touches this object.
    co_return co_await BackendCall::post<NewVersionEntity>(m_netx, request, &NewVersionEntity::fromJson);
}

QCoro::Task<BaseResponse<ForbiddenWord>> IndexApis::getForbiddenWord() const
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/user/getForbiddenWord"));
    request->printLog = false;
    co_return co_await BackendCall::post<ForbiddenWord>(m_netx, request, &ForbiddenWord::fromJson);
}

QCoro::Task<BaseResponse<MixStyle>> IndexApis::getMixStyleList(qint64 tid) const
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/editor/mixStyleList"));
    request->addParam(QStringLiteral("tid"), tid);
    request->addParam(QStringLiteral("page"), 1);
    co_return co_await BackendCall::post<MixStyle>(m_netx, request, &MixStyle::fromJson);
}
