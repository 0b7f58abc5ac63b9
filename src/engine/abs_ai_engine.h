#pragma once

#include "core/json_fwd.h"
#include "engine/ai_engine_item_entity.h"
#include "engine/ai_engine_kind.h"
#include "engine/ai_result.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "model/ai_operate_key.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AIEngineManager;
class AssetsCloudStorage;
class CancelToken;

// What every engine of a window shares: the user data folder with the engine configuration
// files, the window's file storage, and the window's engine list (for the duplicate-host check).
// Engines outlive the page that made them in a running generation, so they share ownership.
struct AIEngineContext {
    QString usrPath;
    std::shared_ptr<AssetsCloudStorage> storage;
    std::shared_ptr<const AIEngineManager> engines;
};

// The one interface every AI operation goes through. A window makes an engine object for the
// current engine-list entry (AIFactory) whenever it needs one and keeps it for its generation;
// engine objects are not shared between windows or cached.
//
// Every call ends in an AIResult: cancellation, transport failures and refusals are result codes.
// Only an input file that cannot be read or a reply of the wrong form leaves aiFunc as an
// exception, which the generation drivers catch and count as a failed generation.
//
// The configuration file operations are the same for every engine and live here; the private
// engine only has other defaults (defaultConfig()).
class AbsAIEngine {
public:
    // The receive time-out of the generation requests: 30 minutes.
    static constexpr int generationTimeoutMs = 1800000;

    AbsAIEngine(AIEngineItemEntity entity, AIEngineContext context);
    virtual ~AbsAIEngine();
    AbsAIEngine(const AbsAIEngine &) = delete;
    AbsAIEngine &operator=(const AbsAIEngine &) = delete;

    virtual AIEngineKind kind() const = 0;

    // Keeps `cancelToken` for the generation's requests, cuts the request map to the keys this
    // engine keeps for the operation (EngineRequestKeys) and runs the operation's routine with
    // the operation's name as the key of its settings. An operation without a routine gives a
    // new result (fail, "def").
    virtual QCoro::Task<AITaskResult> aiFunc(AIOperateKey operation, Json request,
                                             std::shared_ptr<CancelToken> cancelToken);
    virtual QCoro::Task<AITaskResult> tryConnect(std::shared_ptr<CancelToken> cancelToken = {}) = 0;

    // Saves the loaded configuration; nothing before the first loadConfig. Under the file's lock
    // the newest file is read again and only what this object changed since it loaded (or last
    // saved) is written over it (EngineConfigMerge), so another window's save in between stays;
    // the loaded configuration then holds what was written. A file that is gone or unreadable
    // gets the whole configuration (an unreadable one is moved aside first). True when written.
    virtual QCoro::Task<bool> flushConfig();
    // The loaded configuration, read from the file on the first call and whenever `force` is set.
    // A file without settings gets the default ones and every file an "art_fusion" entry; a
    // missing, empty or unreadable file gives the defaults, or keeps what was loaded before.
    // Loading never writes; an unreadable file is moved aside so the next flush keeps it.
    virtual QCoro::Task<std::shared_ptr<StableDiffusionGlobalCfg>> loadConfig(bool force = false);
    virtual QCoro::Task<AITaskResult> setModelOption(AIOperateKey operation) = 0;
    // The loaded configuration, or a fresh default that is neither kept nor written.
    virtual std::shared_ptr<StableDiffusionGlobalCfg> getConfig() const;
    virtual QCoro::Task<AIResult<QString>> getCurModel() = 0;
    virtual void setHost(const QString &host) = 0;
    virtual QCoro::Task<AITaskResult> aiProgress(Json query) = 0;
    // Replaces the loaded settings and saves them as flushConfig does; nothing before the first
    // loadConfig.
    virtual QCoro::Task<bool> setAdvanced(AdvanceCfgMap advanceds);

    // The configuration file of the entry in the user data folder; nothing for an entry whose
    // kind or id the program did not make (AIEngineItemEntity::cfgFileName).
    std::optional<QString> cfgFile() const;
    // The file's text; nothing when it is missing, unreadable or the entry names no file.
    QCoro::Task<std::optional<QString>> readCfg();
    // Replaces the file atomically, creating the folder; false (logged) when it cannot.
    QCoro::Task<bool> writeCfg(QString text);
    // Deletes the file; true also when there was none.
    QCoro::Task<bool> delConfig();
    // Whether an entry of the window's engine list connects to the service `host` names; never
    // for "".
    bool checkExist(const QString &host) const;

    int timeout() const { return m_timeout; }
    void setTimeout(int ms) { m_timeout = ms; }
    const std::shared_ptr<CancelToken> &cancelToken() const { return m_cancelToken; }
    const AIEngineItemEntity &entity() const { return m_entity; }

protected:
    // The operation's routine, with the kept request map and the name of its settings entry.
    virtual QCoro::Task<AITaskResult> runOperation(AIOperateKey operation, Json kept, QString settingsKey) = 0;
    // What a configuration file that gives nothing loads as.
    virtual StableDiffusionGlobalCfg defaultConfig() const;

    AIEngineItemEntity m_entity;
    AIEngineContext m_context;
    std::shared_ptr<StableDiffusionGlobalCfg> m_cfg;
    // The configuration as this object last read it from its file or wrote it there: what its
    // changes are measured against when it saves.
    std::optional<StableDiffusionGlobalCfg> m_stored;
    std::shared_ptr<CancelToken> m_cancelToken;
    int m_timeout = generationTimeoutMs;

private:
    // A copy for `co_return`: QCoro's promise moves from a returned lvalue, which would empty m_cfg.
    std::shared_ptr<StableDiffusionGlobalCfg> loaded() const;
    std::optional<StableDiffusionGlobalCfg> decodeCfg(const QString &text) const;
    // What the file holds now, merged with this object's changes; the whole configuration when
    // the file is gone or unreadable. Called under the file's lock.
    QCoro::Task<StableDiffusionGlobalCfg> mergedWithNewest();
};
