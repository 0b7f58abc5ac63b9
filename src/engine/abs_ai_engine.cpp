/*
 * Runs AI operations for one engine entry and keeps its configuration in step with a file that
 * other windows also write. aiFunc stores the token, filters the request and hands the rest to the
 * subclass's runOperation. loadConfig fills m_cfg, which callers edit, and m_stored, the state
 * last seen in the file. flushConfig measures one against the other under the file's lock, merges
 * the changes into the newest file and then updates both. Loading must come first: without m_cfg,
 * flushConfig and setAdvanced return false.
 */
#include "engine/abs_ai_engine.h"

#include "core/json.h"
#include "core/json_file.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "core/store_lock.h"
#include "engine/ai_engine_manager.h"
#include "engine/engine_config_merge.h"
#include "engine/engine_request_keys.h"
#include "net/assets_cloud_storage.h"
#include "net/cancel_token.h"

#include <QDir>

AbsAIEngine::AbsAIEngine(AIEngineItemEntity entity, AIEngineContext context)
    : m_entity(std::move(entity))
    , m_context(std::move(context))
{
}

AbsAIEngine::~AbsAIEngine() = default;

QCoro::Task<AITaskResult> AbsAIEngine::aiFunc(AIOperateKey operation, Json request,
                                              std::shared_ptr<CancelToken> cancelToken)
{
    // Replaces the token of the previous call, so cancelToken() gives the one of the latest
    // aiFunc.
    m_cancelToken = std::move(cancelToken);
    std::optional<Json> kept = EngineRequestKeys::filter(kind(), operation, request);
    if (!kept)
        co_return AITaskResult{};
    // Tasks are awaited by name: GCC mishandles temporaries inside a co_await expression.
    auto running = runOperation(operation, std::move(*kept), AIOperateKeyExtension::name(operation));
    co_return co_await running;
}

std::shared_ptr<StableDiffusionGlobalCfg> AbsAIEngine::loaded() const
{
    return m_cfg;
}

StableDiffusionGlobalCfg AbsAIEngine::defaultConfig() const
{
    return StableDiffusionGlobalCfg::defCfg();
}

std::optional<StableDiffusionGlobalCfg> AbsAIEngine::decodeCfg(const QString &text) const
{
    try {
        const JsonReader::Reading reading = JsonReader::readText(text.toUtf8());
        const Json &json = reading.value;
        // The reader reports bad text through a discarded value; throwing here sends it down the
        // same path as a failure in fromJson, so both are logged and give nullopt.
        if (json.is_discarded())
            throw std::runtime_error(reading.error.toStdString());
        StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::fromJson(json);
        if (cfg.advanceds.empty())
            cfg.advanceds = defaultConfig().advanceds;
        const std::string artFusion = AIOperateKeyExtension::name(AIOperateKey::art_fusion).toStdString();
        // Added only when absent, so a stored entry keeps its values. This lives in memory until a
        // flush writes it.
        if (cfg.advanceds.find(artFusion) == cfg.advanceds.end())
            cfg.advanceds.emplace(artFusion, StableDiffusionAdvanceCfg::defCfg());
        return cfg;
    } catch (const std::exception &e) {
        LogX::w(QStringLiteral("引擎配置无法读取：") + cfgFile().value_or(QString()) + QStringLiteral(" | e = ")
                + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QCoro::Task<std::shared_ptr<StableDiffusionGlobalCfg>> AbsAIEngine::loadConfig(bool force)
{
    if (!force && m_cfg)
        co_return loaded();
    auto reading = readCfg();
    const std::optional<QString> text = co_await reading;
    // Having text means cfgFile() named a path, which is why the unreadable branch below may
    // dereference it unchecked.
    if (text && !text->trimmed().isEmpty()) {
        if (std::optional<StableDiffusionGlobalCfg> cfg = decodeCfg(*text)) {
            // A reload makes a new object: whoever holds the earlier pointer keeps the old one,
            // and later flushes no longer save edits made to it.
            m_cfg = std::make_shared<StableDiffusionGlobalCfg>(std::move(*cfg));
            m_stored.emplace(*m_cfg);
            co_return loaded();
        }
        // Kept aside, so that the defaults the next flush writes do not destroy what the user had.
        JsonFile::moveAside(*cfgFile());
    }
    // Reached when the file gave nothing. A forced reload keeps the present configuration with its
    // unsaved edits; a first load takes the defaults as baseline too, so only departures from them
    // count as changes in a later merge.
    if (!m_cfg) {
        m_cfg = std::make_shared<StableDiffusionGlobalCfg>(defaultConfig());
        m_stored.emplace(*m_cfg);
    }
    co_return loaded();
}

QCoro::Task<StableDiffusionGlobalCfg> AbsAIEngine::mergedWithNewest()
{
    auto reading = readCfg();
    const std::optional<QString> text = co_await reading;
    // A copy, made here: co_return of the object itself would move the engine's settings out of
    // it (QCoro moves from any non-const lvalue it is handed), losing them should the write fail.
    if (!text || text->trimmed().isEmpty())
        co_return StableDiffusionGlobalCfg(*m_cfg);
    std::optional<StableDiffusionGlobalCfg> newest = decodeCfg(*text);
    if (!newest) {
        JsonFile::moveAside(*cfgFile());
        co_return StableDiffusionGlobalCfg(*m_cfg);
    }
    // Three-way merge of the file, the baseline and the current settings. If the baseline has A=1
    // and B=1, this window set A=2 and another saved B=3, the result holds A=2 and B=3.
    co_return EngineConfigMerge::merge(*newest, m_stored.value_or(*m_cfg), *m_cfg);
}

QCoro::Task<bool> AbsAIEngine::flushConfig()
{
    if (!m_cfg)
        co_return false;
    const std::optional<QString> path = cfgFile();
    if (!path) {
        LogX::w(QStringLiteral("引擎条目不能对应配置文件，未保存：") + m_entity.engine + QStringLiteral(" / ") + m_entity.id);
        co_return false;
    }
    // The lock file lies beside the configuration file.
    if (!QDir().mkpath(m_context.usrPath)) {
        LogX::e(QStringLiteral("文件写入失败：") + m_context.usrPath + QStringLiteral(" | e = cannot create the folder"));
        co_return false;
    }
    // Held from reading the newest file to writing the merged one; the object and its
    // configuration stay alive with the caller's await.
    StoreLock lock(*path);
    auto locking = lock.lockAsync();
    // Without the lock nothing is read or written; the edits stay in m_cfg for a later flush.
    if (!co_await locking)
        co_return false;
    auto merging = mergedWithNewest();
    StableDiffusionGlobalCfg merged = co_await merging;
    auto writing = writeCfg(QString::fromStdString(merged.toJson().dump()));
    // A failed write leaves m_stored as it was, so the same edits still count as changes at the
    // next attempt.
    if (!co_await writing)
        co_return false;
    // In place: the settings windows hold this very object. (The settings map can be swapped and
    // copied, not assigned.)
    m_stored.emplace(merged);
    // `merged` is emptied from here on, so the baseline had to be taken from it first.
    m_cfg->stableDiffusion = std::move(merged.stableDiffusion);
    m_cfg->advanceds.swap(merged.advanceds);
    co_return true;
}

std::shared_ptr<StableDiffusionGlobalCfg> AbsAIEngine::getConfig() const
{
    return m_cfg ? m_cfg : std::make_shared<StableDiffusionGlobalCfg>(StableDiffusionGlobalCfg::defCfg());
}

QCoro::Task<bool> AbsAIEngine::setAdvanced(AdvanceCfgMap advanceds)
{
    if (!m_cfg)
        co_return false;
    // Changed in memory before the save: when the flush fails, the new settings stay in use and a
    // later flush tries them again.
    m_cfg->advanceds = std::move(advanceds);
    auto flushing = flushConfig();
    co_return co_await flushing;
}

std::optional<QString> AbsAIEngine::cfgFile() const
{
    const std::optional<QString> name = m_entity.cfgFileName();
    if (!name)
        return std::nullopt;
    return m_context.usrPath + QLatin1Char('/') + *name;
}

QCoro::Task<std::optional<QString>> AbsAIEngine::readCfg()
{
    const std::optional<QString> path = cfgFile();
    if (!path) {
        LogX::w(QStringLiteral("引擎条目不能对应配置文件：") + m_entity.engine + QStringLiteral(" / ") + m_entity.id);
        co_return std::nullopt;
    }
    auto reading = m_context.storage->readFromLocal(*path);
    co_return co_await reading;
}

QCoro::Task<bool> AbsAIEngine::writeCfg(QString text)
{
    const std::optional<QString> name = m_entity.cfgFileName();
    if (!name) {
        LogX::w(QStringLiteral("引擎条目不能对应配置文件，未保存：") + m_entity.engine + QStringLiteral(" / ") + m_entity.id);
        co_return false;
    }
    auto writing = m_context.storage->writeStringToLocal(m_context.usrPath, *name, text);
    co_return co_await writing;
}

QCoro::Task<bool> AbsAIEngine::delConfig()
{
    const std::optional<QString> path = cfgFile();
    // An entry that names no file has nothing to delete, which counts as success.
    if (!path)
        co_return true;
    auto deleting = m_context.storage->deleteFile(*path);
    co_return co_await deleting;
}

bool AbsAIEngine::checkExist(const QString &host) const
{
    // Without an engine list no host counts as a duplicate.
    return m_context.engines && m_context.engines->checkExist(host);
}
