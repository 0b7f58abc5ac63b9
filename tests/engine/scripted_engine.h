#pragma once

#include "engine/abs_ai_engine.h"
#include "engine/i_ai_machine.h"

#include <QList>

#include <deque>
#include <functional>

class HttpDoubleServer;

// A task server in the test process: each call of the generation interface answers with the next
// scripted reply after its delay on the window's clock (a virtual one in tests), and records what
// it was asked. An empty script repeats its last reply; a reply may also throw.
class ScriptedEngine : public AbsAIEngine, public IAIMachine {
public:
    struct Reply {
        AITaskResult result;
        int delayMs = 0;
        bool throws = false;
    };
    struct Script {
        std::deque<Reply> replies;
        Reply last;
        int calls = 0;
        QList<Json> asked;
    };

    ScriptedEngine(AIEngineKind kind, AIEngineContext context);

    AIEngineKind kind() const override { return m_kind; }
    QCoro::Task<AITaskResult> tryConnect(std::shared_ptr<CancelToken> cancelToken) override;
    QCoro::Task<AITaskResult> setModelOption(AIOperateKey operation) override;
    QCoro::Task<AIResult<QString>> getCurModel() override;
    void setHost(const QString &host) override;
    QCoro::Task<AITaskResult> aiProgress(Json query) override;
    QCoro::Task<AITaskResult> aiMachineFunc(AIOperateKey operation, Json body, Json request) override;
    QCoro::Task<AITaskResult> aiMachineProgress(Json query, Json body, Json request) override;

    Script submit;
    Script progress;
    Script machineSubmit;
    Script machineProgress;
    AITaskResult connectResult;

    static AITaskResult taskInfo(const QString &taskId);
    static AITaskResult cloudDetail(qint64 progress, qint64 waitSeconds = 0, qint64 waitCount = 0,
                                    const QString &alApi = {}, const QString &alToken = {});
    static AITaskResult privateDetail(qint64 progress, const QString &output = {}, qint64 waitSeconds = 0);
    static AITaskResult machine(qint64 progress);
    static AITaskResult failed(AIResultCode code = AIResultCode::fail, const QString &msg = QStringLiteral("refused"));

    // The download route of a machine at `server`'s address (what cloudDetail names as "al_api"):
    // a 300 x 200 PNG, or no picture with the status `status` gives when that is not 200.
    static void serveDownloads(HttpDoubleServer &server, std::function<int()> status);

protected:
    QCoro::Task<AITaskResult> runOperation(AIOperateKey operation, Json kept, QString settingsKey) override;

private:
    static QCoro::Task<AITaskResult> answer(Script &script, Json asked);

    AIEngineKind m_kind;
};
