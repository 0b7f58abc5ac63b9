#pragma once

#include "photoshop/i_script_base_info_source.h"
#include "photoshop/jsx_client.h"
#include "photoshop/enum_ps_cmd.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_cmd_entity.h"
#include "photoshop/ps_cmd_response_entity.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Login data as the account state would give it.
struct FakeBaseInfo : IScriptBaseInfoSource {
    BaseInfo info;
    QString domain;
    bool stored = true;
    BaseInfo baseInfo() const override { return info; }
    QString cdnDomain() const override
    {
        if (!stored)
            throw std::runtime_error("no login data stored");
        return domain;
    }
};

class VirtualTimerService;

// A PSClient of this test process pointed at a plug-in on `port`, with login data the test sets,
// and commands in real export folders of the test's data folder.
class PSClientFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // `answerLimitMs`: how long each command waits for the plug-in's answer (the program's 35 s
    // unless a test of the largest pictures raises it); `sendLimitMs`: how long the plug-in has to
    // take the script.
    std::unique_ptr<PSClient> makeClient(int pluginPort, int answerLimitMs = CallbackWaiter::answerTimeoutMs,
                                         int sendLimitMs = JsxClient::defaultSendLimitMs);
    static PSCmdEntity command(EnumPSCmd cmd, const QString &pid = QStringLiteral("1700000000001"));
    static PSClient::Outcome run(PSClient &client, PSCmdEntity cmd, int timeoutMs = 20000,
                                 std::shared_ptr<CancelToken> cancel = {});
    static QString readText(const QString &path);
    // Whether `commands` commands wait for their answers on `clock`, which has not moved since they
    // began: each polls the callback file, which it begins once the plug-in has taken its script.
    static bool awaitingAnswers(const VirtualTimerService &clock, int commands);
    // Whether nothing of the commands runs on `clock`, which has not moved since they began, but the
    // limit of their sends: once the sends have ended it is left to fall due, and finds nothing then.
    static bool onlySendLimitRuns(const VirtualTimerService &clock, int sendLimitMs = JsxClient::defaultSendLimitMs);

    std::shared_ptr<FakeBaseInfo> baseInfo = std::make_shared<FakeBaseInfo>();
    // Null: the client fetches over HTTPS.
    std::shared_ptr<IScriptFetcher> fetcher;
};
