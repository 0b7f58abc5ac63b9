/*
 * Runs the prompt library and translation calls as coroutines. Each one copies the NetX, has a
 * shared helper build a POST holding the cancel token and the main window's parameters, adds its
 * own parameters, and hands the request to BackendCall::post with the parser for its answer.
 * Members are read only before the first wait; after it the coroutine works on its own locals and
 * arguments.
 */
#include "net/prompt_apis.h"

#include "net/backend_call.h"
#include "net/i_main_window_params.h"
#include "net/post_request.h"

#include <QRegularExpression>

namespace {

// The arguments are taken by value because a coroutine keeps references as they are: the frame
// must own the window and path across the wait.
QCoro::Task<std::shared_ptr<PostRequest>> withMainWindowParams(std::shared_ptr<IMainWindowParams> mainWindow,
                                                               QString path, bool needPublicParams,
                                                               std::shared_ptr<CancelToken> cancelToken)
{
    auto request = std::make_shared<PostRequest>(std::move(path), QString::fromLatin1(PostRequest::formContentType),
                                                 needPublicParams);
    request->cancelToken = std::move(cancelToken);
    Json mainParams = Json::object();
    if (mainWindow)
        mainParams = co_await mainWindow->getCommonParams();
    // Parameters that are not a JSON object add nothing, and the call goes on with its own alone.
    if (mainParams.is_object()) {
        for (const auto &[key, value] : mainParams.items())
            request->addParam(QString::fromStdString(key), value);
    }
    co_return request;
}

} // namespace

PromptApis::PromptApis(NetX netx, std::shared_ptr<IMainWindowParams> mainWindow)
    : m_netx(std::move(netx))
    , m_mainWindow(std::move(mainWindow))
{
}

QCoro::Task<BaseResponse<PromptWordList>> PromptApis::getPromptList(qint64 tid, qint64 page,
                                                                     std::shared_ptr<CancelToken> cancelToken) const
{
    // Copied before the first wait, after which this object may be gone.
    const NetX netx = m_netx;
    auto request = co_await withMainWindowParams(m_mainWindow, QStringLiteral("api/editor/promptList"), true,
                                                 std::move(cancelToken));
    request->addParam(QStringLiteral("tid"), tid);
    request->addParam(QStringLiteral("page"), page);
    co_return co_await BackendCall::post<PromptWordList>(netx, request, &PromptWordList::fromJson);
}

QCoro::Task<BaseResponse<PromptWordList>> PromptApis::searchPrompt(QString search, qint64 page,
                                                                    std::shared_ptr<CancelToken> cancelToken) const
{
    // As in getPromptList, the copy must precede the wait; m_mainWindow is copied into the
    // helper's argument at the call.
    const NetX netx = m_netx;
    auto request = co_await withMainWindowParams(m_mainWindow, QStringLiteral("api/editor/promptSearch"), true,
                                                 std::move(cancelToken));
    request->addParam(QStringLiteral("search"), search.toStdString());
    request->addParam(QStringLiteral("page"), page);
    co_return co_await BackendCall::post<PromptWordList>(netx, request, &PromptWordList::fromJson);
}

QCoro::Task<BaseResponse<PromptTranslate>> PromptApis::translatePrompt(QString text,
                                                                        std::shared_ptr<CancelToken> cancelToken) const
{
    // Built once and shared by later calls. The range runs from U+4E00 to U+9FA5, so kana or Latin
    // letters do not match.
    static const QRegularExpression chinese(QStringLiteral("[一-龥]"));
    const NetX netx = m_netx;
    auto request = co_await withMainWindowParams(m_mainWindow, QStringLiteral("api/user/translate"), false,
                                                 std::move(cancelToken));
    request->addParam(QStringLiteral("text"), text.toStdString());
    // One match anywhere decides: "cat 猫" goes to "en", while "cat" or an empty text goes to "zh".
    request->addParam(QStringLiteral("target_lang"), text.contains(chinese) ? "en" : "zh");
    co_return co_await BackendCall::post<PromptTranslate>(netx, request, &PromptTranslate::fromJson);
}
