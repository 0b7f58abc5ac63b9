/*
 * Holds the login state in two layers: m_data, the full login data given to setLoginData(), and
 * m_userInfo, the smaller record that saveUserInfo() writes and getUserInfo() reads back when
 * needed. Several getters prefer m_data and fall back to the preferences. Tokens are split off
 * before the JSON is stored and live in the secret store, from which getUserInfo() and
 * getQiniuToken() put them back. The forbidden words follow their own path: loadMinGanCiKu() uses
 * the local file or spawns getNetForbidden(), both hand their words to setForbiddenWords(), and
 * checkMinGanCi() filters text with the result.
 */
#include "net/account_manager.h"

#include "core/constants.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "core/redactor.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "core/string_extensions.h"
#include "core/timer_service.h"
#include "net/assets_manager.h"
#include "net/net_settings.h"
#include "net/secret_store.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Throws on text that does not parse, so damaged preferences surface as an exception in the
// getters that read them and not as an empty login.
Json parseStored(const QString &text)
{
    const Json value = JsonReader::readText(text.toUtf8()).value;
    if (value.is_discarded())
        throw JsonDecodeError("the stored login data is not JSON");
    return value;
}

// The word lists hold no empty entry: an empty text is no forbidden word.
QStringList withoutEmpty(QStringList words)
{
    words.removeAll(QString());
    return words;
}

} // namespace

AccountManager::AccountManager(std::shared_ptr<SecretStore> secrets, std::shared_ptr<const AssetsManager> assets)
    : m_secrets(std::move(secrets))
    , m_assets(std::move(assets))
{
}

QString AccountManager::packagedForbiddenListPath()
{
    return QStringLiteral(":/assets/json/SenserWords.txt");
}

void AccountManager::setMixTypeListener(std::function<void(const QList<MixType> &)> listener)
{
    m_mixTypeListener = std::move(listener);
}

void AccountManager::setTokenListener(std::function<void(const QString &)> listener)
{
    m_tokenListener = std::move(listener);
}

std::optional<QString> AccountManager::storedText(const char *name) const
{
    const QString text = SP::getString(key(name));
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> AccountManager::secret(const char *name) const
{
    std::optional<QString> value = m_secrets->read(key(name));
    // Registered before the value is handed out, so the redactor knows it before a caller can log
    // it.
    if (value)
        Redactor::addSecret(*value);
    return value;
}

void AccountManager::setLoginData(std::optional<LoginEntity> entity)
{
    m_data = std::move(entity);
    // An empty entity only clears the data in memory: the preferences, the secret store and the
    // listeners are left untouched.
    if (!m_data)
        return;
    Json promptTypes = Json::array();
    for (const PromptTypeItem &item : m_data->promptType)
        promptTypes.push_back(item.toJson());
    LogX::d(QStringLiteral("=>prompt_type: ") + QString::fromStdString(promptTypes.dump()));

    const QString token = m_data->userInfo.token;
    const QString cdnToken = m_data->qiniuToken.token;
    Redactor::addSecret(token);
    Redactor::addSecret(cdnToken);
    if (m_tokenListener)
        m_tokenListener(token);
    if (m_mixTypeListener)
        m_mixTypeListener(m_data->mixType);

    // The stored copy keeps everything but the two tokens, which go to the secret store.
    Json stored = m_data->toJson();
    // Only the JSON copy is blanked; m_data keeps both tokens for the getters.
    stored["userInfo"]["token"] = "";
    stored["qiniu_token"]["token"] = "";
    SP::set(key(SpKeys::loginEntity), QString::fromStdString(stored.dump()));
    // Removing on empty keeps an earlier login's token from being read back by getQiniuToken().
    if (cdnToken.isEmpty())
        m_secrets->remove(key(SecretStore::cdnTokenKey));
    else
        m_secrets->write(key(SecretStore::cdnTokenKey), cdnToken);
    saveUserInfo(m_data->userInfo);

    // Set after the stored copy was made, so this local address is not saved with the login data.
    m_data->groupConfig = GroupConfig{QStringLiteral("stable_diffusion"), QStringLiteral("局域引擎"),
                                      NetSettings::localEngineAddress()};
    Constants::privateHost = m_data->groupConfig.host;
}

void AccountManager::saveUserInfo(const std::optional<UserInfo> &info)
{
    // Without `info` this is a record of empty texts and time 0, and the empty token then removes
    // the stored one.
    LocalUserInfo user{info ? info->token : QString(), info ? info->uuid : QString(),
                       info ? info->createTime : 0};
    // Copied before the token is blanked below: memory keeps the real token while the preferences
    // get an empty one.
    m_userInfo = user;
    if (user.token->isEmpty())
        m_secrets->remove(key(SecretStore::loginTokenKey));
    else
        m_secrets->write(key(SecretStore::loginTokenKey), *user.token);
    user.token = QString();
    SP::set(key(SpKeys::keyUserInfo), QString::fromStdString(user.toJson().dump()));
    sendEvent(UpdateUserInfo{});
}

void AccountManager::signOut()
{
    if (m_data) {
        m_data->userInfo.token.clear();
        m_data->qiniuToken.token.clear();
    }
    m_data.reset();
    m_userInfo.reset();
    m_secrets->remove(key(SecretStore::loginTokenKey));
    m_secrets->remove(key(SecretStore::cdnTokenKey));
    // The stored login data stays in the preferences, so getBaseInfo() and getExtPath() can still
    // answer from it after sign-out.
    SP::remove(key(SpKeys::keyUserInfo));
    if (m_tokenListener)
        m_tokenListener(QString());
}

std::optional<LocalUserInfo> AccountManager::getUserInfo()
{
    if (m_userInfo)
        return m_userInfo;
    const std::optional<QString> text = storedText(SpKeys::keyUserInfo);
    if (!text)
        return std::nullopt;
    LocalUserInfo user = LocalUserInfo::fromJson(parseStored(*text));
    if (user.token && !user.token->isEmpty()) {
        // Written by a build that kept the token in the preferences: move it to the secret store.
        Redactor::addSecret(*user.token);
        // The preferences copy is blanked only once the secret store has taken the token; after a
        // failed write it stays there, and the next start tries the move again.
        if (m_secrets->write(key(SecretStore::loginTokenKey), *user.token)) {
            LocalUserInfo cleared = user;
            cleared.token = QString();
            SP::set(key(SpKeys::keyUserInfo), QString::fromStdString(cleared.toJson().dump()));
        }
    } else {
        // May give nothing, in which case getToken() gives nothing too.
        user.token = secret(SecretStore::loginTokenKey);
    }
    m_userInfo = user;
    return m_userInfo;
}

std::optional<QString> AccountManager::getToken()
{
    if (m_data)
        return m_data->userInfo.token;
    if (const auto user = getUserInfo())
        return user->token;
    return std::nullopt;
}

QString AccountManager::getUUID()
{
    if (m_data)
        return m_data->userInfo.uuid;
    if (const auto user = getUserInfo())
        return user->uuid.value_or(QString());
    return {};
}

// Tokens are blank in what setLoginData() stores, so getQiniuToken() fetches its own from the
// secret store instead of relying on this record.
std::optional<LoginEntity> AccountManager::storedLoginEntity() const
{
    const std::optional<QString> text = storedText(SpKeys::loginEntity);
    if (!text)
        return std::nullopt;
    const Json json = parseStored(*text);
    if (json.is_object() && json.empty())
        return LoginEntity{};
    return LoginEntity::fromJson(json);
}

BaseInfo AccountManager::getBaseInfo()
{
    if (m_data)
        return m_data->baseInfo;
    return storedLoginEntity().value_or(LoginEntity{}).baseInfo;
}

QiniuToken AccountManager::getQiniuToken()
{
    if (m_data)
        return m_data->qiniuToken;
    const std::optional<QString> text = storedText(SpKeys::loginEntity);
    if (!text)
        throw JsonDecodeError("no login data is stored");
    const Json json = parseStored(*text);
    // An empty object gives a default token at once, without asking the secret store.
    if (json.is_object() && json.empty())
        return QiniuToken{};
    QiniuToken token = LoginEntity::fromJson(json).qiniuToken;
    token.token = secret(SecretStore::cdnTokenKey).value_or(QString());
    return token;
}

QString AccountManager::getExtPath()
{
    if (m_data)
        return m_data->baseInfo.downloadExtUrl.windows.value_or(QString());
    const std::optional<LoginEntity> stored = storedLoginEntity();
    return stored ? stored->baseInfo.downloadExtUrl.windows.value_or(QString()) : QString();
}

QString AccountManager::getWebHost()
{
    // A login whose data names no web site would make every page of the site (about us, the
    // invitation link) an address without a host, which no browser opens.
    const QString named = m_data ? m_data->baseInfo.webUrl.trimmed() : QString();
    return named.isEmpty() ? Constants::webUrl() : named;
}

QList<PromptTypeItem> AccountManager::getPromptType() const
{
    return m_data ? m_data->promptType : QList<PromptTypeItem>{};
}

QList<ArtFontType> AccountManager::getArtFontStyleList() const
{
    return m_data ? m_data->fontType : QList<ArtFontType>{};
}

QList<MixType> AccountManager::getMixStyleList() const
{
    return m_data ? m_data->mixType : QList<MixType>{};
}

qint64 AccountManager::getForbiddenVersion() const
{
    return m_data ? m_data->baseInfo.forbiddenWordV : TimerService::instance().nowMs() * 1000;
}

QCoro::Task<> AccountManager::loadMinGanCiKu(IndexApis index)
{
    const qint64 local = SP::get<qint64>(key(SpKeys::forbiddenWordVersion), TimerService::instance().nowMs() * 1000);
    const qint64 online = getForbiddenVersion();
    const QString path = m_assets->usrPath() + QStringLiteral("/forbidden.txt");
    bool download = true;
    // Without login data the online version is only a reading of the clock: never current.
    if (m_data && local == online) {
        LogX::d(QStringLiteral("敏感词版本没有更新 本地版本%1, 线上版本%2").arg(local).arg(online));
        if (QFileInfo(path).isFile()) {
            LogX::d(QStringLiteral("本地已有敏感词文本，无需下载"));
            // Undoes the join with '\n' that getNetForbidden() used to write the file.
            setForbiddenWords(StringExtensions::readFromFileAsString(path).split(QLatin1Char('\n')));
            download = false;
        } else {
            LogX::d(QStringLiteral("本地没有敏感词文本，需要重新下载"));
        }
    } else {
        LogX::d(QStringLiteral("敏感词版本有更新 本地版本%1, 线上版本%2").arg(local).arg(online));
    }
    if (download) {
        // The spawned download is not awaited and may outlast the caller; `self` keeps the manager
        // alive until it ends. shared_from_this() needs the manager to be owned by a shared_ptr,
        // or it throws.
        auto self = shared_from_this();
        ErrorGuard::spawn("forbidden words",
                          [self, index, path, online]() { return self->getNetForbidden(index, path, online); });
    }
    co_return;
}

QCoro::Task<> AccountManager::getNetForbidden(IndexApis index, QString path, std::optional<qint64> version)
{
    const BaseResponse<ForbiddenWord> response = co_await index.getForbiddenWord();
    if (response.isOK() && response.data) {
        setForbiddenWords(response.data->word);
        // The version is stored only with the list it belongs to: a failed write must make the
        // next start download again rather than trust a file that is not there.
        if (StringExtensions::writeFile(path, response.data->word.join(QLatin1Char('\n'))) && version)
            SP::set(key(SpKeys::forbiddenWordVersion), *version);
        co_return;
    }
    // Reached on a failed answer or one without data. The file and the stored version are left
    // alone, so a later load does not take the packaged words for a current download.
    QFile packaged(packagedForbiddenListPath());
    QString text;
    if (packaged.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(packaged.readAll());
    else
        LogX::e(QStringLiteral("文件读取失败：") + packaged.fileName() + QStringLiteral(" | e = ") + packaged.errorString());
    // "a\r\nb" splits into "a", "" and "b", and setForbiddenWords() drops the empty piece. If the
    // file did not open, the result is an empty list, which still counts as loaded.
    setForbiddenWords(text.split(QRegularExpression(QStringLiteral("[\r\n]"))));
}

void AccountManager::setForbiddenWords(const QStringList &words)
{
    m_minGanCi = withoutEmpty(words);
}

bool AccountManager::containsMinGan(const QString &word) const
{
    // Compares the whole word, not parts of it; before the first load it is false.
    return m_minGanCi && m_minGanCi->contains(word);
}

// With "dog" listed, "cat，,dog" splits into "cat" and "dog" and comes back as "cat,". A run of
// commas, full-width or not, becomes one ASCII comma even when no word is hit, and segments are
// compared with their spaces, so " dog" stays.
QString AccountManager::checkMinGanCi(const QString &text) const
{
    static const QRegularExpression commas(QStringLiteral("[，,]+"));
    QStringList segments = text.split(commas);
    for (QString &segment : segments) {
        if (containsMinGan(segment))
            segment.clear();
    }
    return segments.join(QLatin1Char(','));
}
