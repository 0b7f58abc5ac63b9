#include "engine/abs_ai_engine.h"

#include "core/json.h"
#include "core/json_file.h"
#include "core/log_x.h"
#include "engine/ai_engine_manager.h"
#include "engine/engine_request_keys.h"
#include "net/assets_cloud_storage.h"
#include "net/cancel_token.h"

AbsAIEngine::AbsAIEngine(AIEngineItemEntity entity, AIEngineContext context)
    : m_entity(std::move(entity))
    , m_context(std::move(context))
{
}

AbsAIEngine::~AbsAIEngine() = default;

QCoro::Task<AITaskResult> AbsAIEngine::aiFunc(AIOperateKey operation, Json request,
                                              std::shared_ptr<CancelToken> cancelToken)
{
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
        const QByteArray bytes = text.toUtf8();
        StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::fromJson(Json::parse(bytes.constBegin(), bytes.constEnd()));
        if (cfg.advanceds.empty())
            cfg.advanceds = defaultConfig().advanceds;
        const std::string artFusion = AIOperateKeyExtension::name(AIOperateKey::art_fusion).toStdString();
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
    if (text && !text->trimmed().isEmpty()) {
        if (std::optional<StableDiffusionGlobalCfg> cfg = decodeCfg(*text)) {
            m_cfg = std::make_shared<StableDiffusionGlobalCfg>(std::move(*cfg));
            co_return loaded();
        }
        // Kept aside, so that the defaults the next flush writes do not destroy what the user had.
        JsonFile::moveAside(*cfgFile());
    }
    if (!m_cfg)
        m_cfg = std::make_shared<StableDiffusionGlobalCfg>(defaultConfig());
    co_return loaded();
}

QCoro::Task<bool> AbsAIEngine::flushConfig()
{
    if (!m_cfg)
        co_return false;
    auto writing = writeCfg(QString::fromStdString(m_cfg->toJson().dump()));
    co_return co_await writing;
}

std::shared_ptr<StableDiffusionGlobalCfg> AbsAIEngine::getConfig() const
{
    return m_cfg ? m_cfg : std::make_shared<StableDiffusionGlobalCfg>(StableDiffusionGlobalCfg::defCfg());
}

QCoro::Task<bool> AbsAIEngine::setAdvanced(AdvanceCfgMap advanceds)
{
    if (!m_cfg)
        co_return false;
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
    if (!path)
        co_return true;
    auto deleting = m_context.storage->deleteFile(*path);
    co_return co_await deleting;
}

bool AbsAIEngine::checkExist(const QString &host) const
{
    return m_context.engines && m_context.engines->checkExist(host);
}
