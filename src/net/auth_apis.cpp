/*
 * Builds the form parameters of each account call and hands the request to BackendCall::post,
 * which sends it and reads the envelope. A QCoro task starts running when called, so m_netx is
 * copied into post before the first suspension.
 */
#include "net/auth_apis.h"

#include "core/json.h"
#include "core/redactor.h"
#include "net/backend_call.h"
#include "net/post_request.h"

AuthApis::AuthApis(NetX netx)
    : m_netx(std::move(netx))
{
}

QCoro::Task<BaseResponse<LoginEntity>> AuthApis::login(EnumLoginType type, QString usr, QString pwd,
                                                       QString token) const
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/user/login"),
                                                 QString::fromLatin1(PostRequest::formContentType), false, false);
    // Any type other than Account takes the token branch. Each branch registers its secret with
    // the redactor before the request carries it.
    if (type == EnumLoginType::Account) {
        Redactor::addSecret(pwd);
        request->addParam(QStringLiteral("login_type"), 1);
        request->addParam(QStringLiteral("account"), usr.toStdString());
        request->addParam(QStringLiteral("password"), pwd.toStdString());
    } else {
        Redactor::addSecret(token);
        request->addParam(QStringLiteral("login_type"), 999);
        request->addParam(QStringLiteral("token"), token.toStdString());
    }
    co_return co_await BackendCall::post<LoginEntity>(m_netx, request, &LoginEntity::fromJson);
}

QCoro::Task<BaseResponse<LoginEntity>> AuthApis::accountLogin(QString account, QString password) const
{
    // Both strings are moved into login's own parameters, so nothing here has to outlive the
    // return.
    return login(EnumLoginType::Account, std::move(account), std::move(password));
}

QCoro::Task<BaseResponse<Json>> AuthApis::checkInvitation(QString code) const
{
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/user/bindCode"));
    request->addParam(QStringLiteral("code"), code.toStdString());
    // Without a reader the payload stays plain Json.
    co_return co_await BackendCall::post(m_netx, request);
}
