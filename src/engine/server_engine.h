#pragma once

#include "engine/task_engine.h"
#include "engine/descriptor_pictures.h"
#include "engine/i_ai_machine.h"
#include "net/netx.h"

#include <functional>
#include <memory>

class EngineFileGate;

// The vendor's cloud generation. A job is submitted to the backend as a task descriptor without
// pictures; the backend queues it and, once it has assigned a generation machine, its poll names
// the machine's address and access token. The cloud road then hands the job with its pictures to
// the machine (IAIMachine: aiMachineFunc), polls the machine (aiMachineProgress) and fetches the
// result (downloadResult). The engine keeps no task state: the task id, the machine's address and token
// travel in the submission result's body.
//
// The machine's address comes from the backend at run time, so it is checked (PeerAddress) before
// a picture or the token goes to it, and the token is registered with the log redactor.
class ServerEngine : public TaskEngine, public IAIMachine {
public:
    // The one model of the cloud engine.
    static constexpr const char *modelTitle = "Pixvane";
    static constexpr const char *modelName = "Pixvane-Model";
    // What the user sees when a job cannot be handed to its machine.
    static constexpr const char *handOverToast = "生成中，请稍后切换";
    static constexpr int handOverSendTimeoutMs = 30000;
    // The largest result picture taken from a machine.
    static constexpr qint64 maxResultBytes = 256LL << 20;

    // `netx` sends with the window's common parameters (the backend requests need them); `files`
    // decides which picture files a hand-over may read; `showToast` shows a bottom toast.
    ServerEngine(AIEngineItemEntity entity, AIEngineContext context, NetX netx,
                 std::shared_ptr<const EngineFileGate> files, std::function<void(const QString &)> showToast = {});

    AIEngineKind kind() const override { return AIEngineKind::server; }

    // No network: the configuration, with the one cloud model as its model list (in memory).
    QCoro::Task<AITaskResult> tryConnect(std::shared_ptr<CancelToken> cancelToken = {}) override;
    QCoro::Task<AITaskResult> setModelOption(AIOperateKey operation) override;
    QCoro::Task<AIResult<QString>> getCurModel() override;
    void setHost(const QString &host) override;
    // The backend's state of the task: `query` holds "task_id" and the "last_" values.
    QCoro::Task<AITaskResult> aiProgress(Json query) override;
    // Hands the job to the assigned machine: `body` is the submission's descriptor with "al_api",
    // "al_token" and "task_id" added, `request` the kept request map with the picture paths.
    // Success (data empty) when the machine accepts it with status 200.
    QCoro::Task<AITaskResult> aiMachineFunc(AIOperateKey operation, Json body, Json request) override;
    // The machine's progress of query "task_id"; the machine's "-1" task and its "-2" time-out fail.
    QCoro::Task<AITaskResult> aiMachineProgress(Json query, Json body, Json request) override;

    // Fetches the finished picture of the task in `body` (the hand-over body) from its machine and
    // writes it to `path` once it is a whole PNG or JPEG picture within the size limits; anything
    // else is a failure and leaves `path` untouched. Needs no engine object: the drivers hold an
    // AbsAIEngine, and the download needs no common parameters (`netx` may be a plain NetX()).
    static QCoro::Task<AITaskResult> downloadResult(NetX netx, Json body, QString path);

protected:
    // Sends the descriptor to the backend; the result keeps the request map and the descriptor for
    // the hand-over.
    QCoro::Task<AITaskResult> submit(AIOperateKey operation, Json kept, Json descriptor) override;

private:
    void toast(const QString &text) const;

    NetX m_netx;
    std::shared_ptr<const EngineFileGate> m_files;
    std::function<void(const QString &)> m_showToast;
};
