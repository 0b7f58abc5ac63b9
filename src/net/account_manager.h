#pragma once

#include "net/base_info.h"
#include "net/index_apis.h"
#include "net/local_user_info.h"
#include "net/login_entity.h"
#include "net/qiniu_token.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AssetsManager;
class SecretStore;

// The window's login state: the login data (main window only), the stored user record (every
// window) and the forbidden-word list. The login token and the CDN token are kept in the secret
// store; the preferences hold the rest of the login data and the user record with an empty token.
// Whoever follows the token (the common request parameters) listens to it: the account depends on
// none of them.
class AccountManager : public std::enable_shared_from_this<AccountManager> {
public:
    static constexpr const char *serviceName = "AccountManager";

    // `assets` gives the user folder, where the forbidden-word list is kept; it is read when the
    // list is loaded, so it may still be waiting for its init() now.
    AccountManager(std::shared_ptr<SecretStore> secrets, std::shared_ptr<const AssetsManager> assets);

    // Holds the login data, tells the token listener the new token, and stores it (tokens to the
    // secret store); then points the private engine at the local engine address.
    void setLoginData(std::optional<LoginEntity> entity);
    void saveUserInfo(const std::optional<UserInfo> &info);
    // Forgets the user: the token leaves memory, the secret store and the preferences; the token
    // listener is told the empty token.
    void signOut();

    std::optional<LocalUserInfo> getUserInfo();
    std::optional<QString> getToken();
    QString getUUID();
    // From the login data, else from the stored login data (empty when nothing is stored).
    BaseInfo getBaseInfo();
    // From the login data, else from the stored login data. Throws JsonDecodeError when nothing
    // is stored, so a tool window falls back to its built-in CDN base.
    QiniuToken getQiniuToken();
    QString getExtPath();
    // The web site of the login data, or the built-in one while none is held or it names none.
    QString getWebHost();
    QList<PromptTypeItem> getPromptType() const;
    QList<ArtFontType> getArtFontStyleList() const;
    QList<MixType> getMixStyleList() const;
    // The list version of the login data, or the clock in microseconds without one.
    qint64 getForbiddenVersion() const;

    const std::optional<LoginEntity> &data() const { return m_data; }

    // Loads the forbidden-word list: the stored file when its version is current, else a fresh
    // download through `index` (falling back to the packaged list). Returns before a download
    // finishes. The endpoint is the caller's because the request layer is built after the account:
    // its common parameters carry the account's token.
    QCoro::Task<> loadMinGanCiKu(IndexApis index);
    // Downloads the list into `path`; the version is stored only once the file was written.
    QCoro::Task<> getNetForbidden(IndexApis index, QString path, std::optional<qint64> version = std::nullopt);
    bool containsMinGan(const QString &word) const;
    // The text with every comma-separated segment that is a listed word emptied.
    QString checkMinGanCi(const QString &text) const;
    // Nothing until the first load completed.
    const std::optional<QStringList> &forbiddenWords() const { return m_minGanCi; }

    // Told the style categories of every login (the art-fusion style manager listens).
    void setMixTypeListener(std::function<void(const QList<MixType> &)> listener);
    // Told the token of every login, and the empty token on sign-out (the common request
    // parameters listen).
    void setTokenListener(std::function<void(const QString &)> listener);

    static QString packagedForbiddenListPath();

private:
    std::optional<QString> storedText(const char *key) const;
    std::optional<LoginEntity> storedLoginEntity() const;
    std::optional<QString> secret(const char *key) const;
    void setForbiddenWords(const QStringList &words);

    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<const AssetsManager> m_assets;
    std::optional<LocalUserInfo> m_userInfo;
    std::optional<LoginEntity> m_data;
    std::optional<QStringList> m_minGanCi;
    std::function<void(const QList<MixType> &)> m_mixTypeListener;
    std::function<void(const QString &)> m_tokenListener;
};
