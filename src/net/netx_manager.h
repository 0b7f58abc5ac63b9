#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AccountManager;

// The common parameters that identify this client to the backend, added to every backend POST
// that asks for them. Each window holds its own map.
//
// It reads the account's token once, when the map is filled; later tokens come from the account's
// token listener (AccountManager::setTokenListener), which the start-up points at updateToken. The
// account knows nothing of this class.
class NetXManager {
public:
    static constexpr const char *serviceName = "NetXManager";

    // `account` gives the token of the map (none: an empty token). `currentLanguage` answers the
    // window's language code ("zh_CN", "zh_HK", "en_US"); without one the stored "lang"
    // preference is read the way the language tables read it.
    explicit NetXManager(std::shared_ptr<AccountManager> account, std::function<QString()> currentLanguage = {});

    // Fills the map: "appversion", "version_name", "platform", "os", "lang", "token", in that order.
    QCoro::Task<> initParams();

    // A null token leaves the entry unchanged.
    void updateToken(const std::optional<QString> &token);

    const Json &commonParams() const { return m_commonParams; }

private:
    std::shared_ptr<AccountManager> m_account;
    std::function<QString()> m_currentLanguage;
    Json m_commonParams = Json::object();
};
