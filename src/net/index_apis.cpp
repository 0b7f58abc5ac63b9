#include "net/index_apis.h"

#include "net/backend_call.h"
#include "net/post_request.h"

QCoro::Task<BaseResponse<ForbiddenWord>> IndexApis::getForbiddenWord()
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/user/getForbiddenWord"));
    request->printLog = false;
    co_return co_await BackendCall::post<ForbiddenWord>(request, &ForbiddenWord::fromJson);
}
