/*
 * Carries a command to Photoshop as a filled script and waits for the answer the script leaves in
 * a file. doCommand() runs in a fixed order: get the script library ready, check the export folder
 * and its files, fill the script, send it through m_jsx, then wait on the callback file. A step
 * that fails ends the command early with a local response code, or with no response when the
 * library has no script for it. The remaining methods pass through to the script library and to
 * ExportFolder.
 */
#include "photoshop/ps_client.h"

#include "core/app_paths.h"
#include "core/constants.h"
#include "core/log_x.h"
#include "core/string_extensions.h"
#include "core/timer_service.h"
#include "model/export_folder.h"
#include "photoshop/jsx_client.h"
#include "photoshop/jsx_script_filler.h"
#include "photoshop/photoshop_settings.h"

#include <QDir>
#include <QFileInfo>

PSClient::PSClient(std::shared_ptr<IScriptBaseInfoSource> baseInfo, std::shared_ptr<IScriptFetcher> fetcher,
                   std::shared_ptr<JsxClient> jsx, int answerLimitMs)
    : m_library(std::move(baseInfo), std::move(fetcher))
    , m_jsx(std::move(jsx))
    , m_waiter(answerLimitMs)
{
}

PSClient::~PSClient() = default;

QCoro::Task<bool> PSClient::checkEnvAndDownload()
{
    return m_library.checkEnvAndDownload();
}

QCoro::Task<bool> PSClient::downloadJSX()
{
    return m_library.downloadJSX();
}

std::optional<QString> PSClient::runJSX(EnumPSCmd cmd)
{
    return m_library.runJSX(cmd);
}

// The file names are checked as well as the folder because they are appended to it: a name such as
// "../x.png" would lead out of a folder that passed. Backslashes are turned into "/" first, so
// both spellings meet the same tests.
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
    // A clock that stands still or steps back still gives a new tag: with 1000 used last and the
    // clock at 1000, the tag is "time_1001".
    if (now <= m_lastTagMs)
        now = m_lastTagMs + 1;
    m_lastTagMs = now;
    return QStringLiteral("time_") + QString::number(now);
}

QCoro::Task<PSClient::Outcome> PSClient::doCommand(PSCmdEntity cmd, std::shared_ptr<CancelToken> cancel)
{
    Outcome outcome{std::move(cmd), std::nullopt};
    // This moves outcome away, so it may be called only as the last act before co_return; params,
    // which refers into outcome, must not be used afterwards.
    const auto ended = [&outcome](std::optional<PSCmdResponseEntity> response) {
        outcome.response = std::move(response);
        return std::move(outcome);
    };
    // Tasks are awaited from named locals: GCC 12 has mishandled a task awaited inside a condition.
    auto ready = m_library.checkEnvAndDownload();
    const bool libraryReady = co_await ready;
    if (!libraryReady)
        co_return ended(PSCmdResponseEntity::local(-2002));
    const EnumPSCmd kind = outcome.cmd.cmd;
    const QString name = EnumPSCmdExtension::name(kind);
    Params &params = outcome.cmd.params;
    if (!isSafeExportTarget(outcome.cmd, PhotoshopSettings::exportRoot())) {
        LogX::e(QStringLiteral("PS 命令被拒绝: the export folder lies outside the export root: ") + params.outputFolder);
        co_return ended(PSCmdResponseEntity::local(-2003));
    }
    // Pushing an image hands over files that must already be on disk, so a missing one ends the
    // command before a script is sent.
    if (kind == EnumPSCmd::pushImage
        && (!QFileInfo::exists(params.outputFolder + params.config_file_name)
            || !QFileInfo::exists(params.outputFolder + params.ai_file_name)))
        co_return ended(PSCmdResponseEntity::local(-2003));

    const std::optional<QString> script = m_library.runJSX(kind);
    if (!script)
        co_return ended(std::nullopt);

    // params refers into outcome.cmd, so the caller gets these values back with the outcome. They
    // have to be set before toJson(), or the script would be filled without them.
    params.includeFolder = m_library.getIncludeFolder();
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

    auto sending = m_jsx->docommand(filled, cancel);
    const bool sent = co_await sending;
    if (!sent)
        co_return ended(PSCmdResponseEntity::local(-2000));
    // The file and tag are the ones filled into the script, which lets the waiter tell this
    // command's answer from an earlier one in the same folder. The cancel token was copied into
    // the sending step and is given up here, so it covers both.
    auto waiting = m_waiter.wait(params.outputFolder + params.callbackFileName, params.callbackTag, std::move(cancel));
    co_return ended(co_await waiting);
}

QString PSClient::getOutputFolder(const QString &pid) const
{
    return ExportFolder::getOutputFolder(pid);
}

std::optional<PSConfig> PSClient::getPSConfig(const QString &path) const
{
    ExportFolder::ConfigRead read = ExportFolder::getPSConfig(path);
    // A failed read becomes an exception, so an empty optional returned from here means there was
    // no config and no read error.
    if (read.failed())
        throw std::runtime_error(read.error.toStdString());
    return read.config;
}

void PSClient::saveConfig(const QString &path, const PSConfig &config) const
{
    ExportFolder::saveConfig(path, config);
}
