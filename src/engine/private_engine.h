#pragma once

#include "engine/task_engine.h"
#include "net/netx.h"

#include <functional>
#include <memory>

class AiTaskDetail;
class EngineFileGate;

// The task server of the user's group. A job goes to the server with its pictures; the server's
// poll answers the finished picture as base64 text, which the private road writes with the
// checks of saveOutput. The engine keeps no task state; the server's address is read afresh for
// every request, as it changes with each log-in.
//
// The address comes from the group's settings and the task id from the server, so the address
// is checked (PeerAddress) and a task id must be digits before either goes into a request.
class PrivateEngine : public TaskEngine {
public:
    using HostSource = std::function<QString()>;

    // `netx` sends without common parameters; `files` decides which picture files a job may read
    // and where the request log may be written; `privateHost` gives the server's current address.
    PrivateEngine(AIEngineItemEntity entity, AIEngineContext context, NetX netx,
                  std::shared_ptr<const EngineFileGate> files, HostSource privateHost);

    AIEngineKind kind() const override { return AIEngineKind::private_server; }

    // Keeps the request map's "output" (the generation's export folder) as the request-log folder.
    QCoro::Task<AITaskResult> aiFunc(AIOperateKey operation, Json request,
                                     std::shared_ptr<CancelToken> cancelToken) override;
    // No network: the configuration.
    QCoro::Task<AITaskResult> tryConnect(std::shared_ptr<CancelToken> cancelToken = {}) override;
    QCoro::Task<AITaskResult> setModelOption(AIOperateKey operation) override;
    QCoro::Task<AIResult<QString>> getCurModel() override;
    void setHost(const QString &host) override;
    // The server's state of query "task_id" (digits), with "last_total" and "last_time" when given.
    QCoro::Task<AITaskResult> aiProgress(Json query) override;

    // Writes the finished picture of a poll to `path` once it decodes as a whole PNG or JPEG
    // picture within the size limits; an empty output or anything else is a failure and leaves
    // `path` untouched.
    static QCoro::Task<AITaskResult> saveOutput(AiTaskDetail detail, QString path);

    // Writes the submission's fields to the request-log folder, when the build has the in-app log
    // console and the folder is one of the program's own; a failure is only logged.
    void logSave(const QString &text) const;

    // Whether a task id may go into a request: digits only.
    static bool isTaskId(const QString &id);

protected:
    // Fills the descriptor's pictures, writes the request log and sends the job to the server.
    QCoro::Task<AITaskResult> submit(AIOperateKey operation, Json kept, Json descriptor) override;
    StableDiffusionGlobalCfg defaultConfig() const override;

private:

    NetX m_netx;
    std::shared_ptr<const EngineFileGate> m_files;
    HostSource m_privateHost;
    QString m_logFolder;
};
