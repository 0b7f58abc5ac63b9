/*
 * Keeps the map of parameters that identify the client: initParams builds it whole, and
 * updateToken later replaces just the token.
 */
#include "net/netx_manager.h"

#include "core/constants.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "net/account_manager.h"
#include "net/net_settings.h"

namespace {

QString storedLanguage()
{
    // Preferences that are not open, or that hold no language, both give "zh_CN".
    const QString code = SP::isOpen() ? SP::getString(QString::fromLatin1(SpKeys::lang)) : QString();
    return code.isEmpty() ? QStringLiteral("zh_CN") : code;
}

} // namespace

NetXManager::NetXManager(std::shared_ptr<AccountManager> account, std::function<QString()> currentLanguage)
    : m_account(std::move(account))
    , m_currentLanguage(std::move(currentLanguage))
{
}

// Nothing is awaited, and QCoro starts a task at once, so the map is full when the call returns.
// It starts from an empty object, so a repeated call discards a token set through updateToken.
QCoro::Task<> NetXManager::initParams()
{
    const std::optional<QString> token = m_account ? m_account->getToken() : std::nullopt;
    const QString platform = NetSettings::platformName();
    m_commonParams = Json::object();
    m_commonParams["appversion"] = Constants::buildNumber;
    m_commonParams["version_name"] = Constants::versionName;
    m_commonParams["platform"] = platform.toStdString();
    m_commonParams["os"] = platform.toStdString();
    m_commonParams["lang"] = (m_currentLanguage ? m_currentLanguage() : storedLanguage()).toStdString();
    m_commonParams["token"] = token.value_or(QString()).toStdString();
    co_return;
}

void NetXManager::updateToken(const std::optional<QString> &token)
{
    if (token)
        m_commonParams["token"] = token->toStdString();
}
