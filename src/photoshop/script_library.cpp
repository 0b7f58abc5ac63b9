/*
 * Fetches the Photoshop script files, installs them as one folder and builds the script text for a
 * command. checkEnvAndDownload lets one fetch run at a time and drives downloadJSX, which asks
 * scriptContent for each file, writes a staging folder and renames it into place. runJSX reads the
 * main library from that folder, so the folder has to be installed first. Release mode changes
 * file names, sources and decoding, and the writing and reading sides must agree on it.
 */
#include "photoshop/script_library.h"

#include "core/app_paths.h"
#include "core/constants.h"
#include "core/log_x.h"
#include "core/string_extensions.h"
#include "photoshop/https_script_fetcher.h"
#include "photoshop/i_script_base_info_source.h"
#include "photoshop/photoshop_settings.h"
#include "photoshop/script_cipher.h"
#include "photoshop/ui_completion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

namespace {

QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString defaultCall(EnumPSCmd cmd)
{
    switch (cmd) {
    case EnumPSCmd::getConfig:
        return QStringLiteral("RunGetSelectionConfig()");
    case EnumPSCmd::getImage:
        return QStringLiteral("RunGetImage()");
    case EnumPSCmd::pushImage:
        return QStringLiteral("RunPushImage()");
    }
    return {};
}

} // namespace

ScriptLibrary::ScriptLibrary(std::shared_ptr<IScriptBaseInfoSource> baseInfo, std::shared_ptr<IScriptFetcher> fetcher)
    : m_baseInfo(std::move(baseInfo))
    , m_fetcher(std::move(fetcher))
{
}

ScriptLibrary::~ScriptLibrary() = default;

IScriptFetcher &ScriptLibrary::fetcher()
{
    if (!m_fetcher)
        m_fetcher = std::make_shared<HttpsScriptFetcher>();
    return *m_fetcher;
}

QString ScriptLibrary::mainLibraryName() const
{
    return Constants::isReleaseMode() ? md5(mainLibraryFile) : mainLibraryFile;
}

QStringList ScriptLibrary::getJSXFiles() const
{
    if (!Constants::isReleaseMode())
        return {QStringLiteral("json2.js"), QStringLiteral("ps.jsx"), QStringLiteral("pixvane.jsx"),
                QStringLiteral("utils.js"), QStringLiteral("run.jsx")};
    QStringList names;
    // runJSX opens the hash of "ps.jsx", so the login data's list has to contain exactly that name
    // for the main library to be written.
    for (const QString &name : m_baseInfo ? m_baseInfo->baseInfo().jsxList : QStringList())
        names.append(md5(name));
    return names;
}

QString ScriptLibrary::getIncludeFolder() const
{
    QString support = m_supportPath.isEmpty() ? AppPaths::applicationSupportDir() : m_supportPath;
    support.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int version = m_baseInfo ? m_baseInfo->baseInfo().versionJsx : 0;
    // Version 23 gives files/bin23/ in release mode and files/bin23_debug/ otherwise. Callers rely
    // on the final slash: downloadJSX cuts one character off, and runJSX appends the file name
    // directly.
    return support + QStringLiteral("/files/bin") + QString::number(version)
        + (Constants::isReleaseMode() ? QString() : QStringLiteral("_debug")) + QLatin1Char('/');
}

QCoro::Task<bool> ScriptLibrary::checkEnvAndDownload()
{
    m_supportPath = AppPaths::applicationSupportDir();
    if (m_scriptsReady)
        co_return true;
    if (m_fetching) {
        // A second fetch beside a running one would swap in one library while the other is read.
        UiCompletion<bool> waiter;
        m_fetchWaiters.append(waiter);
        co_return co_await waiter;
    }
    m_fetching = true;
    const bool ready = co_await downloadJSX();
    // Both flags are settled and the waiter list is emptied before a waiter is completed. A waiter
    // that calls again after a failure can then start a new fetch instead of joining a finished
    // one, and cannot alter the list being walked.
    m_scriptsReady = ready;
    m_fetching = false;
    for (const UiCompletion<bool> &waiter : std::exchange(m_fetchWaiters, {}))
        waiter.complete(ready);
    co_return ready;
}

QCoro::Task<std::optional<QString>> ScriptLibrary::scriptContent(QString name, int versionJsx)
{
    const bool release = Constants::isReleaseMode();
    const QString devDir = PhotoshopSettings::developmentScriptDir();
    // A file that is absent or unreadable in the development folder falls through to the packaged
    // library, since the CDN branch needs release mode.
    if (!release && !devDir.isEmpty()) {
        QFile local(devDir + QLatin1Char('/') + name);
        if (local.exists() && local.open(QIODevice::ReadOnly))
            co_return QString::fromUtf8(local.readAll());
    }
    // Only a version above the built-in one is fetched: 22 uses the packaged copy, 23 goes to the
    // CDN.
    if (release && versionJsx > builtInScriptVersion) {
        LogX::i(QStringLiteral("JSX->") + name + QStringLiteral(" 使用本地 7牛 脚本"));
        QString domain;
        try {
            domain = m_baseInfo ? m_baseInfo->cdnDomain() : QString();
        } catch (const std::exception &e) {
            LogX::e(QStringLiteral("JSX-> no CDN address: ") + QString::fromUtf8(e.what()));
            co_return std::nullopt;
        }
        // The domain has to bring its own trailing slash. After it, version 23 in a release
        // environment gives jsx/release/, the build number, the file name and ?v=23.
        const QUrl url(domain + QStringLiteral("jsx/") + (Constants::debugEnv() ? QStringLiteral("debug") : QStringLiteral("release"))
                       + QLatin1Char('/') + QString::number(Constants::buildNumber) + QLatin1Char('/') + name
                       + QStringLiteral("?v=") + QString::number(versionJsx));
        // Scripts come only from the CDN this build is configured with, whatever address the
        // login data names.
        if (!HttpsScriptFetcher::isConfiguredCdn(url)) {
            LogX::e(QStringLiteral("JSX-> refused to fetch scripts from ") + url.toString(QUrl::RemoveQuery));
            co_return std::nullopt;
        }
        const std::optional<QByteArray> body = co_await fetcher().fetch(url);
        // An empty body counts as a failure, so it cannot replace a working library with an empty
        // file.
        if (!body || body->isEmpty())
            co_return std::nullopt;
        co_return QString::fromUtf8(*body);
    }
    LogX::i(QStringLiteral("JSX->") + name + QStringLiteral(" 使用本地 Assets 脚本"));
    QFile asset(QStringLiteral(":/assets/text/") + mainLibraryName());
    if (!asset.open(QIODevice::ReadOnly)) {
        LogX::e(QStringLiteral("JSX-> the packaged script library is missing"));
        co_return std::nullopt;
    }
    co_return QString::fromUtf8(asset.readAll());
}

QCoro::Task<bool> ScriptLibrary::downloadJSX()
{
    const int version = m_baseInfo ? m_baseInfo->baseInfo().versionJsx : 0;
    const QString folder = getIncludeFolder();
    // Without the final slash, the suffixes below name sibling folders rather than ones inside the
    // shared folder, so the swap is a rename within one parent directory.
    const QString target = folder.chopped(1);
    // The library is written beside the include folder and swapped in whole: every window shares
    // the folder, and a fetch that fails half-way must not leave half a library in it.
    const QString staging = target + QStringLiteral(".part-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    const QString mainName = mainLibraryName();
    bool complete = AppPaths::ensureDir(staging);
    for (const QString &name : complete ? getJSXFiles() : QStringList()) {
        std::optional<QString> content = co_await scriptContent(name, version);
        // Points the includes at the final folder, because the staging name is gone after the
        // swap: in plain script text, #include "utils.js" gets the path ending in
        // /files/bin23_debug/ put before utils.js.
        if (content && name == mainName)
            content->replace(QStringLiteral("#include \""), QStringLiteral("#include \"") + folder);
        complete = content && StringExtensions::writeFile(staging + QLatin1Char('/') + name, *content);
        if (!complete)
            break;
    }
    if (!complete) {
        QDir(staging).removeRecursively();
        co_return false;
    }
    const QString aside = target + QStringLiteral(".old-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    // QDir::rename does not replace an existing folder, so the old one has to move aside first.
    // hadOld is true only when that move worked, and only then is there something to delete.
    const bool hadOld = QFileInfo::exists(target) && QDir().rename(target, aside);
    const bool swapped = QDir().rename(staging, target);
    if (hadOld)
        QDir(aside).removeRecursively();
    if (!swapped) {
        // Another window swapped its copy of the same library in first.
        QDir(staging).removeRecursively();
        co_return QFileInfo(target + QLatin1Char('/') + mainName).exists();
    }
    co_return true;
}

const QStringList &ScriptLibrary::entryFunctions()
{
    // Kept in step with the library of assets/jsx by a test that reads the packaged library.
    static const QStringList names{QStringLiteral("RunGetSelectionConfig"), QStringLiteral("RunGetImage"),
                                   QStringLiteral("RunPushImage")};
    return names;
}

bool ScriptLibrary::isEntryCall(const QString &call)
{
    const QString trimmed = call.trimmed();
    // The whole remainder has to equal a listed name: " RunGetImage() " passes, "RunGetImage();"
    // fails on its ending, and "RunGetImage();app.quit()" leaves "RunGetImage();app.quit", which
    // is not in the list.
    return trimmed.endsWith(QLatin1String("()")) && entryFunctions().contains(trimmed.chopped(2));
}

std::optional<QString> ScriptLibrary::runJSX(EnumPSCmd cmd)
{
    // The decoded text is kept for this object's lifetime, so a folder swapped in later is not
    // read again. A failed read leaves it empty and the next call tries once more.
    if (m_library.isEmpty()) {
        const QString path = getIncludeFolder() + mainLibraryName();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            LogX::e(QStringLiteral("cannot read the script library ") + path + QStringLiteral(": ") + file.errorString());
            return std::nullopt;
        }
        const QString text = QString::fromUtf8(file.readAll());
        m_library = Constants::isReleaseMode() ? ScriptCipher::unpack(text, ScriptCipher::key()) : text;
    }
    QString call = defaultCall(cmd);
    const Json cmds = m_baseInfo ? m_baseInfo->baseInfo().cmds : Json::object();
    const std::string name = EnumPSCmdExtension::name(cmd).toStdString();
    if (cmds.is_object() && cmds.contains(name)) {
        const Json &override = cmds[name];
        // A value that is not a string becomes empty text, which isEntryCall rejects, so the
        // built-in call stays in force.
        const QString text = override.is_string() ? QString::fromStdString(override.get<std::string>()) : QString();
        // The login data comes from the network and the script runs with the user's rights in
        // Photoshop, whose objects can quit it or delete files (app.quit(), eval()): only an entry
        // of our own library may replace the built-in call.
        if (isEntryCall(text)) {
            call = text.trimmed();
        } else {
            LogX::w(QStringLiteral("refused the script call override for ") + QString::fromStdString(name)
                    + QStringLiteral(", using ") + call + QStringLiteral(": ")
                    + QString::fromStdString(override.dump()).left(200));
        }
    }
    // The line break before the call keeps it off the library's last line, which would swallow it
    // if that line were a comment.
    return m_library + QStringLiteral(" \n ") + call + QStringLiteral(" \n");
}
