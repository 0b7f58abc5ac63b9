/*
 * Serves texts and picture paths in the chosen language from JSON assets. initCurrentLang() picks
 * the language from the preferences, LoadLangCfg() then reads the tables for it, and the look-ups
 * work on those tables in memory. A text missing in the current language falls back to zh_CN and
 * then to its own key. setLang() and reloadLang() switch the language, reload the tables and post
 * UpdateLang; of the two, only setLang() stores the choice.
 */
#include "core/i18n.h"

#include "core/asset_x.h"
#include "core/constants.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/json.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "core/qt_translations.h"
#include "core/sp.h"
#include "core/sp_keys.h"

#include <QFile>

#include <stdexcept>

namespace {

// Throws when the asset cannot be opened or is no JSON object; from LoadLangCfg() the exception
// reaches whoever awaits it.
Json readJsonAsset(const QString &root, const QString &assetPath)
{
    QFile file(root + assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("language file unreadable: " + assetPath.toStdString());
    const QByteArray bytes = file.readAll();
    Json value = JsonReader::parse(bytes);
    if (value.is_discarded() || !value.is_object())
        throw std::runtime_error("language file damaged: " + assetPath.toStdString());
    return value;
}

// A flag of the picture table: 1 means set, any other value (or none) means not set.
bool flag(const Json &entry, const char *name)
{
    const auto it = entry.find(name);
    return it != entry.end() && it->is_number_integer() && it->get<long long>() == 1;
}

std::optional<QString> lookUp(const std::shared_ptr<const QHash<QString, QString>> &table, const QString &key)
{
    // No table exists before the first LoadLangCfg(); a look-up then finds nothing instead of
    // failing.
    if (!table)
        return std::nullopt;
    const auto it = table->constFind(key);
    if (it == table->constEnd())
        return std::nullopt;
    return *it;
}

QString textOf(const Json &entry, const char *name)
{
    const auto it = entry.find(name);
    return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

I18N::I18N(std::shared_ptr<SP> preferences, QString assetRoot)
    : m_preferences(std::move(preferences))
    , m_assetRoot(std::move(assetRoot))
{
    // Asset paths are appended directly, so a root "data" becomes "data/"; an empty root stays
    // empty and leaves the paths relative.
    if (!m_assetRoot.isEmpty() && !m_assetRoot.endsWith(QLatin1Char('/')))
        m_assetRoot += QLatin1Char('/');
}

QString I18N::bundledAssetRoot()
{
    return QStringLiteral(":/");
}

void I18N::initCurrentLang()
{
    // An unset or unknown language gives zh_CN, without writing that back to the preferences.
    const QString stored = m_preferences->getString(QString::fromLatin1(SpKeys::lang));
    if (stored.isEmpty()) {
        m_currentLang = Lang::zh_CN;
        return;
    }
    const std::optional<Lang> lang = langFromCode(stored);
    if (!lang)
        LogX::w(QStringLiteral("未知的语言设置：") + stored + QStringLiteral("，改用 zh_CN"));
    m_currentLang = lang.value_or(Lang::zh_CN);
}

QCoro::Task<> I18N::LoadLangCfg()
{
    m_images = readImages();
    m_defaultTexts = readTexts(Lang::zh_CN);
    // zh_CN shares the default table, so its file is read once per load.
    m_currentTexts = m_currentLang == Lang::zh_CN ? m_defaultTexts : readTexts(m_currentLang);
    // Qt's own dialogs (the save dialog) speak the same language, and switch with it.
    QtTranslations::follow(m_currentLang);
    co_return;
}

std::shared_ptr<const I18N::TextTable> I18N::readTexts(Lang lang) const
{
    const Json object = readJsonAsset(m_assetRoot, AssetX::jsonPath(QStringLiteral("lang/") + langCode(lang) + QStringLiteral(".json")));
    auto table = std::make_shared<TextTable>();
    table->reserve(int(object.size()));
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Values that are not strings are left out, so their keys count as undefined.
        if (it->is_string())
            table->insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
    }
    return table;
}

QHash<QString, I18N::ImageEntry> I18N::readImages() const
{
    const Json object = readJsonAsset(m_assetRoot, AssetX::jsonPath(QStringLiteral("lang/img.json")));
    QHash<QString, ImageEntry> images;
    images.reserve(int(object.size()));
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->is_object())
            continue;
        images.insert(QString::fromStdString(it.key()),
                      ImageEntry{textOf(*it, "name"), textOf(*it, "ext"), flag(*it, "lang"), flag(*it, "platform"),
                                 flag(*it, "env")});
    }
    return images;
}

QString I18N::text(LangKey key) const
{
    return textSpecial(langKeyName(key));
}

QString I18N::textSpecial(const QString &key) const
{
    std::optional<QString> found = lookUp(m_currentTexts, key);
    if (!found) {
        LogX::e(QStringLiteral("未定义多语言字符串: ") + key);
        found = lookUp(m_defaultTexts, key);
    }
    QString result = found.value_or(key);
    // Turns a backslash followed by n, still two characters in the table, into a real line break.
    result.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return result;
}

QString I18N::textFormat(LangKey key, const QString &value) const
{
    return text(key).replace(QStringLiteral("%s"), value);
}

QString I18N::img(LangImgKey key) const
{
    const QString name = langImgKeyName(key);
    const auto it = m_images.constFind(name);
    if (it == m_images.constEnd()) {
        LogX::e(QStringLiteral("未定义多语言图片: ") + name);
        return {};
    }
    // The suffixes come in a fixed order before the extension, which is added as it stands and so
    // brings its own dot. Name "logo" and ext ".png" with platform and env set give
    // "platforms/logo_a_g.png", as isIOS is false.
    QString file = it->name;
    if (it->platform)
        file += Constants::isIOS ? QStringLiteral("_i") : QStringLiteral("_a");
    if (it->env)
        file += QStringLiteral("_g");
    file += it->ext;
    if (it->platform || it->env)
        file.prepend(QStringLiteral("platforms/"));
    // A picture without the lang flag gets an empty language folder and is the same in every
    // language.
    return AssetX::imagePath(file, it->lang ? getLangPath() : QString());
}

QString I18N::imgFile(LangImgKey key) const
{
    const QString path = img(key);
    return path.isEmpty() ? QString() : assetFile(path);
}

QString I18N::assetFile(const QString &assetPath) const
{
    return m_assetRoot + assetPath;
}

QString I18N::getLangPath() const
{
    switch (m_currentLang) {
    case Lang::zh_HK:
        return QStringLiteral("cn_traditional");
    case Lang::en_US:
        return QStringLiteral("en");
    case Lang::zh_CN:
        break;
    }
    return QStringLiteral("cn_simplified");
}

QCoro::Task<> I18N::setLang(Lang lang)
{
    // LoadLangCfg() reads m_currentLang, so it is set first. The event and the stored setting come
    // after the load: if a language file cannot be read, the exception skips both.
    m_currentLang = lang;
    co_await LoadLangCfg();
    sendEvent(UpdateLang{});
    m_preferences->set(QString::fromLatin1(SpKeys::lang), langCode(lang));
}

QCoro::Task<> I18N::reloadLang(QString code)
{
    const std::optional<Lang> lang = langFromCode(code);
    // Checked before any state changes: an unknown code throws and the old language stays in use.
    if (!lang)
        throw std::invalid_argument("unknown language code: " + code.toStdString());
    m_currentLang = *lang;
    co_await LoadLangCfg();
    sendEvent(UpdateLang{});
    LogX::d(QStringLiteral("重新加载语言:") + code);
}

std::function<QString(const QString &key)> I18N::lookup() const
{
    // Captures `this`, so the I18N object must outlive the returned function. Each call looks the
    // key up anew and so follows a language switch.
    return [this](const QString &key) { return textSpecial(key); };
}
