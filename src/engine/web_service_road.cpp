// WebServiceRoad: a generation run against a Stable Diffusion web service the user runs.

#include "engine/web_service_road.h"

#include "core/log_x.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_panel_manager.h"
#include "engine/ai_utils.h"
#include "engine/generation_host.h"
#include "net/cancel_token.h"

#include <exception>

WebServiceRoad::WebServiceRoad(GenerationDriver &driver)
    : m_driver(driver)
    , m_c(driver.m_c)
{
}

QCoro::Task<> WebServiceRoad::drive(std::shared_ptr<Run> run, Json map)
{
    AITaskResult result;
    auto token = std::make_shared<CancelToken>();
    run->cancelToken = token;
    m_c.holder->genProgress = 0;
    run->taskTimer.start([this, run] {
        if (!m_driver.isOver(run))
            m_driver.fakeProgressStep();
    }, GenerationDriver::fakeProgressMs);
    const auto alive = m_driver.m_alive;
    try {
        const std::shared_ptr<AbsAIEngine> engine = run->requireEngine();
        result = co_await engine->aiFunc(run->params.type, std::move(map), token);
        if (!*alive)
            co_return;
        if (m_driver.isOver(run)) {
            // The user's cancel ended the run; the request it cut short is reported as failed.
            if (run->cancelled && result.code == AIResultCode::cancel)
                m_driver.report(UsagePoint::webError, run, result.msg);
            co_return;
        }
        if (result.isSuc() && !co_await AIUtils::cropImage(run->params, run->config))
            result.code = AIResultCode::crop_fail;
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        m_driver.report(UsagePoint::webError, run, GenerationDriver::errorText(error));
        LogX::e(QStringLiteral("执行本机 AI 服务异常：") + GenerationDriver::errorText(error));
        result = AITaskResult();
    }
    if (!*alive || m_driver.isOver(run))
        co_return;
    run->cancelToken.reset();
    run->taskTimer.cancel();
    if (result.isSuc()) {
        m_driver.finishSuccess(run);
        co_return;
    }
    m_driver.report(UsagePoint::webFailed, run, result.msg);
    QString message;
    switch (result.code) {
    case AIResultCode::cancel:
        break;
    case AIResultCode::no_controlnet:
    case AIResultCode::no_controlnet_model:
        m_c.host->showNoControlNetDialog();
        break;
    default:
        message = m_driver.failText();
        break;
    }
    run->finished = true;
    m_driver.onGenResult(false, message);
}
