/*
 * Builds the clients and commands the client tests share, and clears the process-wide settings
 * they touch. A test makes a client for a port, builds a command and runs it to its outcome. The
 * fetcher is handed over when the client is made, so a test that needs another one sets it first.
 */
#include "ps_client_fixture.h"

#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include "core/constants.h"
#include "model/ai_params_entity.h"
#include "model/export_folder.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/jsx_client.h"

#include <QFile>

void PSClientFixture::SetUp()
{
    Constants::resetForTests();
    qunsetenv("PIXVANE_JSX_DIR");
}

void PSClientFixture::TearDown()
{
    Constants::resetForTests();
    qunsetenv("PIXVANE_JSX_DIR");
    qunsetenv("PIXVANE_CDN_URL");
}

std::unique_ptr<PSClient> PSClientFixture::makeClient(int pluginPort, int answerLimitMs, int sendLimitMs)
{
    auto jsx = std::make_shared<JsxClient>(NewGrpcChannel(QStringLiteral("127.0.0.1"), pluginPort), sendLimitMs);
    return std::make_unique<PSClient>(baseInfo, fetcher, jsx, answerLimitMs);
}

PSCmdEntity PSClientFixture::command(EnumPSCmd cmd, const QString &pid)
{
    AIParamsEntity generation;
    generation.pid = pid;
    generation.operateKey = AIOperateKey::repaint;
    generation.selectionSize = {512, 768};
    PSCmdEntity entity;
    entity.cmd = cmd;
    // The folder follows from the pid, so two commands built with the same pid share one export
    // folder and one callback file.
    entity.params = Params::forGeneration(generation, ExportFolder::getOutputFolder(pid));
    return entity;
}

PSClient::Outcome PSClientFixture::run(PSClient &client, PSCmdEntity cmd, int timeoutMs, std::shared_ptr<CancelToken> cancel)
{
    return TestSupport::runTask(client.doCommand(std::move(cmd), std::move(cancel)), timeoutMs);
}

QString PSClientFixture::readText(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

bool PSClientFixture::awaitingAnswers(const VirtualTimerService &clock, int commands)
{
    // The count must match exactly: with two commands expected, one or three timers due at the
    // next poll give false.
    return clock.timersDueAt(clock.nowMs() + CallbackWaiter::pollIntervalMs) == commands;
}

bool PSClientFixture::onlySendLimitRuns(const VirtualTimerService &clock, int sendLimitMs)
{
    // Also true when no timer is active at all, since both counts are then 0.
    return clock.activeTimerCount() == clock.timersDueAt(clock.nowMs() + sendLimitMs);
}
