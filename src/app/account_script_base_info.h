#pragma once

#include "photoshop/i_script_base_info_source.h"

#include <memory>

class AccountManager;

// The script client's login data, from the window's account state: what it holds in memory, else
// what the preferences store (a tool window's case).
class AccountScriptBaseInfo : public IScriptBaseInfoSource {
public:
    explicit AccountScriptBaseInfo(std::shared_ptr<AccountManager> account);

    BaseInfo baseInfo() const override;
    QString cdnDomain() const override;

private:
    std::shared_ptr<AccountManager> m_account;
};
