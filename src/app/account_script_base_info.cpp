/*
 * Reads the script data from the account manager anew on each call.
 */
#include "app/account_script_base_info.h"

#include "net/account_manager.h"

AccountScriptBaseInfo::AccountScriptBaseInfo(std::shared_ptr<AccountManager> account)
    : m_account(std::move(account))
{
}

IScriptBaseInfoSource::BaseInfo AccountScriptBaseInfo::baseInfo() const
{
    // The leading :: names the global type; plain BaseInfo here is the interface's nested one.
    const ::BaseInfo info = m_account->getBaseInfo();
    return BaseInfo{static_cast<int>(info.versionJsx), info.jsxList, info.cmds};
}

QString AccountScriptBaseInfo::cdnDomain() const
{
    return m_account->getQiniuToken().domain;
}
