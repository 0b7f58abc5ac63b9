/*
 * Answers each question from the account manager at the moment of the call and keeps no copy, so
 * the answers follow the account's current state. The manager must not be null.
 */
#include "app/account_login_data.h"

#include "model/typed_json.h"
#include "net/account_manager.h"

AccountLoginData::AccountLoginData(std::shared_ptr<AccountManager> account)
    : m_account(std::move(account))
{
}

Json AccountLoginData::artFontStyleList() const
{
    return TypedJson::toJsonList(m_account->getArtFontStyleList());
}

Json AccountLoginData::promptTypeList() const
{
    return TypedJson::toJsonList(m_account->getPromptType());
}

QString AccountLoginData::qiniuDomain() const
{
    return m_account->getQiniuToken().domain;
}

QString AccountLoginData::privateHost() const
{
    const auto &data = m_account->data();
    // Before login there is no data, and the host is an empty string.
    return data ? data->groupConfig.host : QString();
}
