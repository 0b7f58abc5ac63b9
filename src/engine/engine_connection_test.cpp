/*
 * Tests the current engine and writes progress straight into the page's state, which may be
 * replaced or vanish during each wait. A run cancels the previous token, reads the entry, makes
 * the engine and awaits its tryConnect; after each wait it asks fields() again and leaves with an
 * empty verdict once the page is gone. onFocus wraps such a run and adds whether the result ends
 * the running generation.
 */
#include "engine/engine_connection_test.h"

#include "core/log_x.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/generation_driver.h"
#include "net/cancel_token.h"

#include <exception>
#include <stdexcept>

QCoro::Task<EngineConnectionTest::Verdict> EngineConnectionTest::run(
    std::shared_ptr<AIEngineManager> engines, std::shared_ptr<AIFactory> factory, FieldsOf fields,
    std::function<void(const std::optional<AIEngineItemEntity> &)> taken)
{
    if (const std::optional<Fields> now = fields(); now && now->connCancelToken)
        now->connCancelToken->cancel();
    try {
        const std::optional<AIEngineItemEntity> entry = co_await engines->getCurrent();
        if (const std::optional<Fields> taking = fields())
            taking->curEngineCfg = entry;
        else
            co_return Verdict{};
        if (taken)
            taken(entry);
        // Asked again: the listener may have redrawn the page.
        const std::optional<Fields> now = fields();
        if (!now)
            co_return Verdict{};
        if (!entry) {
            now->connState = AIConnState::disconnected;
            co_return Verdict{Outcome::noEngine, AIResultCode::suc, entry};
        }
        // Stored in the page's state before the engine is asked, so that a later run finds it and
        // can cancel this attempt.
        auto token = std::make_shared<CancelToken>();
        now->connCancelToken = token;
        const std::shared_ptr<AbsAIEngine> engine = factory->obtainEngine(*entry);
        now->aiEngine = engine;
        if (!engine)
            throw std::runtime_error("no engine for the entry's kind");
        const AITaskResult result = co_await engine->tryConnect(token);
        const std::optional<Fields> after = fields();
        if (!after)
            co_return Verdict{};
        // A newer test may have stored its own token during the wait; clearing that one would
        // leave the newer test impossible to cancel.
        if (after->connCancelToken == token)
            after->connCancelToken.reset();
        if (result.isSuc()) {
            after->connState = AIConnState::connected;
            co_return Verdict{Outcome::connected, result.code, entry};
        }
        if (result.code == AIResultCode::cancel) {
            after->connState = AIConnState::connecting;
            co_return Verdict{Outcome::replaced, result.code, entry};
        }
        after->connState = AIConnState::disconnected;
        // The verdict carries the local copy of the entry, which still names the tested engine if
        // a newer run has changed curEngineCfg meanwhile.
        co_return Verdict{Outcome::failed, result.code, entry};
    } catch (const std::exception &error) {
        if (const std::optional<Fields> now = fields()) {
            LogX::e(QStringLiteral("引擎连接检查异常：") + QString::fromUtf8(error.what()));
            now->connCancelToken.reset();
        }
    }
    co_return Verdict{};
}

QCoro::Task<EngineConnectionTest::Verdict> EngineConnectionTest::onFocus(
    std::shared_ptr<AIEngineManager> engines, std::shared_ptr<AIFactory> factory, FieldsOf fields,
    const GenerationDriver &driver, RunEnding rule, std::function<void(const std::optional<AIEngineItemEntity> &)> taken)
{
    // Awaited from a named task: GCC 12 destroys the temporaries of an awaited call twice.
    auto testing = run(std::move(engines), std::move(factory), fields, std::move(taken));
    Verdict verdict = co_await testing;
    // The page owns the driver, so this check has to come before the driver is asked anything.
    if (verdict.outcome == Outcome::none || !fields())
        co_return verdict;
    verdict.endsRun = endsRun(verdict, rule, driver.runsOnAnotherEngine(verdict.entry));
    co_return verdict;
}

bool EngineConnectionTest::endsRun(const Verdict &verdict, RunEnding rule, bool runsOnAnotherEngine)
{
    if (verdict.outcome != Outcome::failed || runsOnAnotherEngine)
        return false;
    // For a failure with a code other than AIResultCode::fail, anyFailure gives true and
    // plainFailure gives false.
    return rule == RunEnding::anyFailure || verdict.code == AIResultCode::fail;
}
