#include "net/prompt_apis.h"

#include "net/backend_call.h"
#include "net/i_main_window_params.h"
#include "net/post_request.h"

#include <QRegularExpression>

namespace {

QCoro::Task<std::shared_ptr<PostRequest>> withMainWindowParams(QString path, bool needPublicParams)
{
    auto request = std::make_shared<PostRequest>(std::move(path), QString::fromLatin1(PostRequest::formContentType),
                                                 needPublicParams);
    const Json mainParams = co_await IMainWindowParams::fetch();
    for (const auto &[key, value] : mainParams.items())
        request->addParam(QString::fromStdString(key), value);
    co_return request;
}

} // namespace

QCoro::Task<BaseResponse<PromptWordList>> PromptApis::getPromptList(qint64 tid, qint64 page)
{
    auto request = co_await withMainWindowParams(QStringLiteral("api/editor/promptList"), true);
    request->addParam(QStringLiteral("tid"), tid);
    request->addParam(QStringLiteral("page"), page);
    co_return co_await BackendCall::post<PromptWordList>(request, &PromptWordList::fromJson);
}

QCoro::Task<BaseResponse<PromptWordList>> PromptApis::searchPrompt(QString search, qint64 page)
{
    auto request = co_await withMainWindowParams(QStringLiteral("api/editor/promptSearch"), true);
    request->addParam(QStringLiteral("search"), search.toStdString());
    request->addParam(QStringLiteral("page"), page);
    co_return co_await BackendCall::post<PromptWordList>(request, &PromptWordList::fromJson);
}

QCoro::Task<BaseResponse<PromptTranslate>> PromptApis::translatePrompt(QString text)
{
    static const QRegularExpression chinese(QStringLiteral("[一-龥]"));
    auto request = co_await withMainWindowParams(QStringLiteral("api/user/translate"), false);
    request->addParam(QStringLiteral("text"), text.toStdString());
    request->addParam(QStringLiteral("target_lang"), text.contains(chinese) ? "en" : "zh");
    co_return co_await BackendCall::post<PromptTranslate>(request, &PromptTranslate::fromJson);
}
