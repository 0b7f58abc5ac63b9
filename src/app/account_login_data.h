#pragma once

#include "photoshop/i_account_data_source.h"

#include <memory>

class AccountManager;

// The main window's login data as its event service hands it to tool windows.
class AccountLoginData : public IAccountDataSource {
public:
    explicit AccountLoginData(std::shared_ptr<AccountManager> account);

    Json artFontStyleList() const override;
    Json promptTypeList() const override;
    QString qiniuDomain() const override;
    QString privateHost() const override;

private:
    std::shared_ptr<AccountManager> m_account;
};
