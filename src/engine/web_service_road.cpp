// WebServiceRoad: a generation run against a Stable Diffusion web service the user runs.

#include "engine/web_service_road.h"

#include "core/log_x.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_utils.h"
#include "net/cancel_token.h"

#include <exception>

WebServiceRoad::WebServiceRoad(IRunControls &controls)
    : m_controls(controls)
{
}

QCoro::Task<> WebServiceRoad::drive(std::shared_ptr<Run> run, Json map)
{
    AITaskResult result;
    auto token = std::make_shared<CancelToken>();
    run->cancelToken = token;
    m_controls.startFakeProgress(run);
    try {
        const std::shared_ptr<AbsAIEngine> engine = run->requireEngine();
        result = co_await engine->aiFunc(run->params.type, std::move(map), token);
        if (!run->controlsAlive())
            co_return;
        if (run->isOver()) {
            // The user's cancel ended the run; the request it cut short is reported as failed.
            if (run->cancelled && result.code == AIResultCode::cancel)
                m_controls.report(UsagePoint::webError, run, result.msg);
            co_return;
        }
        if (result.isSuc() && !co_await AIUtils::cropImage(run->params, run->config))
            result.code = AIResultCode::crop_fail;
    } catch (const std::exception &error) {
        if (!run->controlsAlive())
            co_return;
        const QString text = QString::fromUtf8(error.what());
        m_controls.report(UsagePoint::webError, run, text);
        LogX::e(QStringLiteral("执行本机 AI 服务异常：") + text);
        result = AITaskResult();
    }
    // Either end stops the simulated progress and lets the token go.
    if (run->isOver())
        co_return;
    if (result.isSuc()) {
        m_controls.finishSuccess(run);
        co_return;
    }
    m_controls.report(UsagePoint::webFailed, run, result.msg);
    QString message;
    switch (result.code) {
    case AIResultCode::cancel:
        break;
    case AIResultCode::no_controlnet:
    case AIResultCode::no_controlnet_model:
        m_controls.showNoControlNetDialog();
        break;
    default:
        message = m_controls.failText();
        break;
    }
    m_controls.fail(run, message, {});
}
