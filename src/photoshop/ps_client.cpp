#include "photoshop/ps_client.h"

#include "core/app_paths.h"
#include "core/constants.h"
#include "core/log_x.h"
#include "core/service_registry.h"
#include "core/string_extensions.h"
#include "core/timer_service.h"
#include "model/export_folder.h"
#include "photoshop/callback_file_watcher.h"
#include "photoshop/https_script_fetcher.h"
#include "photoshop/i_script_base_info_source.h"
#include "photoshop/jsx_client.h"
#include "photoshop/jsx_script_filler.h"
#include "photoshop/photoshop_settings.h"
#include "photoshop/ps_cmd_entity.h"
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

PSClient::PSClient() = default;

PSClient::PSClient(std::shared_ptr<IScriptBaseInfoSource> baseInfo, std::shared_ptr<IScriptFetcher> fetcher,
                   std::shared_ptr<JsxClient> jsx)
    : m_baseInfo(std::move(baseInfo))
    , m_fetcher(std::move(fetcher))
    , m_jsx(std::move(jsx))
{
}

PSClient::~PSClient() = default;

std::shared_ptr<IScriptBaseInfoSource> PSClient::baseInfoSource() const
{
    if (m_baseInfo)
        return m_baseInfo;
    auto &registry = ServiceRegistry::instance();
    return registry.has<IScriptBaseInfoSource>() ? registry.of<IScriptBaseInfoSource>() : nullptr;
}

std::shared_ptr<IScriptFetcher> PSClient::fetcher()
{
    if (!m_fetcher) {
        auto &registry = ServiceRegistry::instance();
        m_fetcher = registry.has<IScriptFetcher>() ? registry.of<IScriptFetcher>()
                                                   : std::make_shared<HttpsScriptFetcher>();
    }
    return m_fetcher;
}

std::shared_ptr<JsxClient> PSClient::jsx() const
{
    return m_jsx ? m_jsx : ServiceRegistry::instance().of<JsxClient>();
}

QString PSClient::mainLibraryName() const
{
    return Constants::isReleaseMode() ? md5(mainLibraryFile) : mainLibraryFile;
}

QStringList PSClient::getJSXFiles() const
{
    if (!Constants::isReleaseMode())
        return {QStringLiteral("json2.js"), QStringLiteral("ps.jsx"), QStringLiteral("pixvane.jsx"),
                QStringLiteral("utils.js"), QStringLiteral("run.jsx")};
    QStringList names;
    const auto source = baseInfoSource();
    for (const QString &name : source ? source->baseInfo().jsxList : QStringList())
        names.append(md5(name));
    return names;
}

QString PSClient::getIncludeFolder() const
{
    QString support = m_supportPath.isEmpty() ? AppPaths::applicationSupportDir() : m_supportPath;
    support.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const auto source = baseInfoSource();
    const int version = source ? source->baseInfo().versionJsx : 0;
    return support + QStringLiteral("/files/bin") + QString::number(version)
        + (Constants::isReleaseMode() ? QString() : QStringLiteral("_debug")) + QLatin1Char('/');
}

QCoro::Task<bool> PSClient::checkEnvAndDownload()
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
    m_scriptsReady = ready;
    m_fetching = false;
    for (const UiCompletion<bool> &waiter : std::exchange(m_fetchWaiters, {}))
        waiter.complete(ready);
    co_return ready;
}

QCoro::Task<std::optional<QString>> PSClient::scriptContent(const QString &name, int versionJsx)
{
    const bool release = Constants::isReleaseMode();
    const QString devDir = PhotoshopSettings::developmentScriptDir();
    if (!release && !devDir.isEmpty()) {
        QFile local(devDir + QLatin1Char('/') + name);
        if (local.exists() && local.open(QIODevice::ReadOnly))
            co_return QString::fromUtf8(local.readAll());
    }
    if (release && versionJsx > builtInScriptVersion) {
        LogX::i(QStringLiteral("JSX->") + name + QStringLiteral(" 使用本地 7牛 脚本"));
        const auto source = baseInfoSource();
        QString domain;
        try {
            domain = source ? source->cdnDomain() : QString();
        } catch (const std::exception &e) {
            LogX::e(QStringLiteral("JSX-> no CDN address: ") + QString::fromUtf8(e.what()));
            co_return std::nullopt;
        }
        const QUrl url(domain + QStringLiteral("jsx/") + (Constants::debugEnv() ? QStringLiteral("debug") : QStringLiteral("release"))
                       + QLatin1Char('/') + QString::number(Constants::buildNumber) + QLatin1Char('/') + name
                       + QStringLiteral("?v=") + QString::number(versionJsx));
        // Scripts come only from the CDN this build is configured with, whatever address the
        // login data names.
        if (!HttpsScriptFetcher::isConfiguredCdn(url)) {
            LogX::e(QStringLiteral("JSX-> refused to fetch scripts from ") + url.toString(QUrl::RemoveQuery));
            co_return std::nullopt;
        }
        const std::optional<QByteArray> body = co_await fetcher()->fetch(url);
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

QCoro::Task<bool> PSClient::downloadJSX()
{
    const auto source = baseInfoSource();
    const int version = source ? source->baseInfo().versionJsx : 0;
    const QString folder = getIncludeFolder();
    const QString target = folder.chopped(1);
    // The library is written beside the include folder and swapped in whole: every window shares
    // the folder, and a fetch that fails half-way must not leave half a library in it.
    const QString staging = target + QStringLiteral(".part-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    const QString mainName = mainLibraryName();
    bool complete = AppPaths::ensureDir(staging);
    for (const QString &name : complete ? getJSXFiles() : QStringList()) {
        std::optional<QString> content = co_await scriptContent(name, version);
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

const QStringList &PSClient::entryFunctions()
{
    // Kept in step with the library of assets/jsx by a test that reads the packaged library.
    static const QStringList names{QStringLiteral("RunGetSelectionConfig"), QStringLiteral("RunGetImage"),
                                   QStringLiteral("RunPushImage")};
    return names;
}

bool PSClient::isEntryCall(const QString &call)
{
    const QString trimmed = call.trimmed();
    return trimmed.endsWith(QLatin1String("()")) && entryFunctions().contains(trimmed.chopped(2));
}

std::optional<QString> PSClient::runJSX(EnumPSCmd cmd)
{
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
    const auto source = baseInfoSource();
    const Json cmds = source ? source->baseInfo().cmds : Json::object();
    const std::string name = EnumPSCmdExtension::name(cmd).toStdString();
    if (cmds.is_object() && cmds.contains(name)) {
        const Json &override = cmds[name];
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
    return m_library + QStringLiteral(" \n ") + call + QStringLiteral(" \n");
}

bool PSClient::isSafeExportTarget(const PSCmdEntity &cmd, const QString &exportRoot)
{
    const Params &params = cmd.params;
    QString folder = params.outputFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty() || !folder.endsWith(QLatin1Char('/')) || QDir::isRelativePath(folder))
        return false;
    if (!ExportFolder::liesInside(folder, exportRoot))
        return false;
    for (const QString &name : {params.callbackFileName, params.config_file_name, params.origin_file_name,
                                params.mask_file_name, params.extend_file_name, params.extend_ori_file_name,
                                params.ai_file_name}) {
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")
            || name == QLatin1String("."))
            return false;
    }
    return true;
}

QString PSClient::nextCallbackTag()
{
    // Two commands of one window started in the same millisecond must not share an answer.
    qint64 now = TimerService::instance().nowMs();
    if (now <= m_lastTagMs)
        now = m_lastTagMs + 1;
    m_lastTagMs = now;
    return QStringLiteral("time_") + QString::number(now);
}

QCoro::Task<std::optional<PSCmdResponseEntity>> PSClient::doCommand(PSCmdEntity &cmd)
{
    // Tasks are awaited from named locals: GCC 12 has mishandled a task awaited inside a condition.
    auto ready = checkEnvAndDownload();
    const bool libraryReady = co_await ready;
    if (!libraryReady)
        co_return PSCmdResponseEntity::local(-2002);
    const QString name = EnumPSCmdExtension::name(cmd.cmd);
    Params &params = cmd.params;
    if (!isSafeExportTarget(cmd, PhotoshopSettings::exportRoot())) {
        LogX::e(QStringLiteral("PS 命令被拒绝: the export folder lies outside the export root: ") + params.outputFolder);
        co_return PSCmdResponseEntity::local(-2003);
    }
    if (cmd.cmd == EnumPSCmd::pushImage
        && (!QFileInfo::exists(params.outputFolder + params.config_file_name)
            || !QFileInfo::exists(params.outputFolder + params.ai_file_name)))
        co_return PSCmdResponseEntity::local(-2003);

    const std::optional<QString> script = runJSX(cmd.cmd);
    if (!script)
        co_return std::nullopt;

    params.includeFolder = getIncludeFolder();
    params.callbackFileName = callbackFileName;
    params.callbackTag = nextCallbackTag();
    Json fill = params.toJson();
    fill["extra_data"] = "{}";
    fill["DEBUG"] = "";
    const QString filled = JsxScriptFiller::fill(*script, fill);

    // The folder is watched for the answer; the plug-in's script would create it anyway.
    AppPaths::ensureDir(params.outputFolder);
    LogX::i(QStringLiteral("PS 导出文件路径: ") + params.outputFolder + QStringLiteral(" 命令：") + name);
    if (Constants::debugEnv() || !Constants::isReleaseMode() || Constants::logConsole()) {
        const QString debugFolder = params.outputFolder + ExportFolder::debugJsxFolder;
        AppPaths::ensureDir(debugFolder);
        StringExtensions::writeFile(debugFolder + QStringLiteral("test_") + name + QLatin1Char('_')
                                        + QString::number(TimerService::instance().nowMs()) + QStringLiteral(".jsx"),
                                    filled);
    }

    auto sending = jsx()->docommand(filled);
    const bool sent = co_await sending;
    if (!sent)
        co_return PSCmdResponseEntity::local(-2000);
    co_return co_await waitForAnswer(params.outputFolder + params.callbackFileName, params.callbackTag);
}

QCoro::Task<std::optional<PSCmdResponseEntity>> PSClient::waitForAnswer(QString callbackPath, QString tag)
{
    using Answer = std::optional<PSCmdResponseEntity>;
    UiCompletion<Answer> done;
    auto finished = std::make_shared<bool>(false);
    auto finish = [done, finished](Answer answer) {
        if (*finished)
            return;
        *finished = true;
        done.complete(std::move(answer));
    };
    const qint64 start = TimerService::instance().nowMs();
    // The poll and the watcher both look through here, so the limit, a half-written file and an
    // older answer are treated alike whichever of them noticed the change.
    auto look = [=] {
        if (*finished)
            return;
        try {
            if (TimerService::instance().nowMs() - start > answerTimeoutMs) {
                finish(PSCmdResponseEntity::local(-2001));
                return;
            }
            QFile file(callbackPath);
            if (!file.exists())
                return;
            if (!file.open(QIODevice::ReadOnly)) {
                LogX::e(QStringLiteral("Error reading file: ") + file.errorString());
                finish(std::nullopt);
                return;
            }
            const QByteArray bytes = file.readAll();
            const Json json = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
            // The plug-in writes the file in place: a text that is not JSON yet is still being
            // written, and the next change or tick reads it again.
            if (json.is_discarded())
                return;
            PSCmdResponseEntity answer = PSCmdResponseEntity::fromJson(json);
            // Another tag is an older answer in the same folder.
            if (answer.callbackTag == tag)
                finish(std::move(answer));
        } catch (...) {
            LogX::e(QStringLiteral("读取ps回调文件异常"));
        }
    };
    // The watcher reads an answer as soon as it is written; the poll stays for the limit and for
    // file systems that report no changes (network shares).
    auto timer = TimerService::instance().start(pollIntervalMs, true, look);
    if (!m_callbackWatcher)
        m_callbackWatcher = std::make_unique<CallbackFileWatcher>();
    const auto watch = m_callbackWatcher->watch(callbackPath, look);
    // Written before the watch began (a fast plug-in answers before its gRPC reply arrives).
    look();
    Answer answer = co_await done;
    timer->stop();
    co_return answer;
}

QString PSClient::getOutputFolder(const QString &pid) const
{
    return ExportFolder::getOutputFolder(pid);
}

std::optional<PSConfig> PSClient::getPSConfig(const QString &path) const
{
    ExportFolder::ConfigRead read = ExportFolder::getPSConfig(path);
    if (read.failed())
        throw std::runtime_error(read.error.toStdString());
    return read.config;
}

void PSClient::saveConfig(const QString &path, const PSConfig &config) const
{
    ExportFolder::saveConfig(path, config);
}

void RegisterPSClient()
{
    ServiceRegistry::instance().registerInstance<PSClient>(std::make_shared<PSClient>());
}
