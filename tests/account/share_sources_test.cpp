// The share dialog on a main window's real account and usage log: the invitation code of the
// login data, and the copy reported on the wire.
#include "http_double_server.h"
#include "log_sink_double.h"
#include "support/test_support.h"

#include "account/share_sources.h"
#include "core/constants.h"
#include "core/sp.h"
#include "net/account_manager.h"
#include "net/ali_log.h"
#include "net/assets_manager.h"
#include "net/file_secret_store.h"
#include "net/login_entity.h"

#include <gtest/gtest.h>

using TestSupport::runTask;

// Follows one copy from the dialog's sources to a local log server, then repeats the calls with
// neither account nor log.
TEST(ShareSources, theCodeComesFromTheLoginData_andACopyIsReportedAsShareCode)
{
    HttpDoubleServer logServer;
    LogSinkDouble logSink{logServer};
    // The server has to listen before its address is put into the environment.
    ASSERT_TRUE(logServer.listen());
    // The address is set before the constants are reset, so that the log address in use afterwards
    // is the local server's.
    qputenv("PIXVANE_LOG_URL", logServer.baseUrl().toUtf8());
    Constants::resetForTests();
    SP::init();
    auto account = std::make_shared<AccountManager>(std::make_shared<FileSecretStore>(), std::make_shared<AssetsManager>());
    auto log = std::make_shared<AliLog>(account);
    runTask(log->UpdateAppInfo());
    // Made before the login data exists. The same object answers with an empty code first and with
    // the real one later, which shows that the code is looked up at each call.
    const ShareDialog::Sources sources = ShareSources::of(account, log);

    EXPECT_EQ(sources.invitationCode(), QString());
    account->setLoginData(LoginEntity::fromJson(Json::parse(R"json({
      "baseInfo": {}, "qiniu_token": {"token": "t", "expired": 0, "domain": "https://cdn.example.test/"},
      "server_time": 0, "group_config": {},
      "userInfo": {"token": "login-token-1", "uuid": "u-1", "code": "PX7Q2K", "create_time": 1},
      "mix_type": [], "font_type": [], "prompt_type": []})json")));
    EXPECT_EQ(sources.invitationCode(), QStringLiteral("PX7Q2K"));

    sources.reportCopy(sources.invitationCode());
    // The report reaches the server over HTTP, so the event loop has to run until it arrives.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !logSink.events().isEmpty(); }));
    const RecordedRequest::Pairs event = logSink.events().first();
    // Stops the test here if the event is too short, because the next lines index its last two
    // pairs.
    ASSERT_GE(event.size(), 2);
    EXPECT_EQ(event[event.size() - 2], qMakePair(QStringLiteral("e"), QStringLiteral("share_code")));
    EXPECT_EQ(event.last(), qMakePair(QStringLiteral("ev"), QStringLiteral("PX7Q2K")));

    // Without an account or a log the dialog still works: no code, nothing reported.
    const ShareDialog::Sources none = ShareSources::of(nullptr, nullptr);
    // Null pointers are accepted: the code is empty and reportCopy simply returns.
    EXPECT_EQ(none.invitationCode(), QString());
    none.reportCopy(QString());
    log.reset();
    account.reset();
    SP::closeForTests();
}
