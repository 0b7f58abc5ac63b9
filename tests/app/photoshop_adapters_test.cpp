// The adapters through which the Photoshop link reads the window's account, request parameters,
// usage log, prompt history and window host: a main window's event service answering from the
// real services, and the script client's login data.
#include "http_double_server.h"
#include "log_sink_double.h"
#include "support/test_support.h"

#include "app/account_login_data.h"
#include "app/account_script_base_info.h"
#include "app/ali_log_sink.h"
#include "app/fleet_open_windows.h"
#include "app/netx_common_params.h"
#include "app/prompt_manager_history.h"
#include "core/constants.h"
#include "core/sp.h"
#include "fleet/fleet_endpoint.h"
#include "fusion/art_style_manager.h"
#include "model/prompt_manager.h"
#include "net/account_manager.h"
#include "net/assets_manager.h"
#include "net/ali_log.h"
#include "net/file_secret_store.h"
#include "net/login_entity.h"
#include "net/netx_manager.h"
#include "photoshop/ps_event_providers.h"
#include "photoshop/ps_event_service.h"

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// The expected values in the tests below repeat this data: the version 23, the script names, the
// CDN domain, the token and the categories. Change both sides together. The empty font_type is
// what the empty artFontMoreList answer rests on.
const char *loginData = R"json({
  "baseInfo": {"version_jsx": 23, "jsx_list": ["json2.js", "ps.jsx"], "cmds": {"getImage": "RunGetImage()"}},
  "qiniu_token": {"token": "cdn-token-1", "expired": 0, "domain": "https://cdn.example.test/pixvane/"},
  "server_time": 0,
  "group_config": {"type": "private", "name": "group", "host": "http://group.example.test"},
  "userInfo": {"token": "login-token-1", "uuid": "u-1", "code": "c", "create_time": 1},
  "mix_type": [{"name": "水墨", "id": 3}],
  "font_type": [],
  "prompt_type": [{"id": 1, "name": "人物", "sub": [{"id": 11, "name": "脸"}]}]
})json";

// A main window's account, request layer, usage log and prompt history, and its event service
// answering from them through the adapters.
class PhotoshopAdaptersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The server listens before its address is read, and the address is in the environment
        // before the constants are reset and the log is built.
        ASSERT_TRUE(logServer.listen());
        qputenv("PIXVANE_LOG_URL", logServer.baseUrl().toUtf8());
        Constants::resetForTests();
        PromptManager::resetForTests();
        SP::init();
        secrets = std::make_shared<FileSecretStore>();
        account = std::make_shared<AccountManager>(secrets, std::make_shared<AssetsManager>());
        // The language given here is the "lang" that the common parameters are later expected to
        // carry.
        netx = std::make_shared<NetXManager>(account, [] { return QStringLiteral("zh_CN"); });
        runTask(netx->initParams());
        log = std::make_shared<AliLog>(account);
        runTask(log->UpdateAppInfo());

        // The service was given this same shared object when the fixture was constructed, so
        // filling its fields here is enough to reach it. Assigning a new PsEventProviders instead
        // would leave the service with the old, empty one.
        providers->account = std::make_shared<AccountLoginData>(account);
        // The style categories as the main window keeps them: its style store follows the login.
        styles = std::make_shared<ArtStyleManager>(ArtStyleManager::Collaborators{});
        // The listener holds its own reference to the store instead of going through the fixture.
        // It is registered before any login, so the list that arrives with logIn() reaches the
        // store.
        account->setMixTypeListener([store = styles](const QList<MixType> &list) { store->replaceMixStyleList(list); });
        providers->styleCategories = styles;
        providers->commonParams = std::make_shared<NetXCommonParams>(netx);
        providers->usageLog = std::make_shared<AliLogSink>(log);
        providers->promptHistory = std::make_shared<PromptManagerHistory>(PromptManager::instance());
        providers->openWindows = std::make_shared<FleetOpenWindows>(FleetEndpoint::create(0));
    }
    void TearDown() override
    {
        // The history adapter holds the window's store: it goes first.
        providers.reset();
        // The service shares ownership of the providers, so dropping the fixture's pointer alone
        // does not release the history adapter. Both go before the prompt store is reset.
        service.reset();
        PromptManager::resetForTests();
    }

    // The account and the request layer are told separately: the first takes the whole login data,
    // the second only the token, which has to equal userInfo.token above.
    void logIn()
    {
        account->setLoginData(LoginEntity::fromJson(Json::parse(loginData)));
        netx->updateToken(QStringLiteral("login-token-1"));
    }

    // Runs the event to its end and returns the answer text. An exception thrown while answering
    // comes out of this call, which the test without a login relies on.
    QString ask(const QString &name, const QString &data = {})
    {
        return runTask(service->onEvent(name, data));
    }

    HttpDoubleServer logServer;
    // Built on logServer, so it must stay declared after it; members are initialised in the order
    // of their declaration.
    LogSinkDouble logSink{logServer};
    std::shared_ptr<FileSecretStore> secrets;
    std::shared_ptr<AccountManager> account;
    std::shared_ptr<NetXManager> netx;
    std::shared_ptr<AliLog> log;
    std::shared_ptr<ArtStyleManager> styles;
    // Must stay declared before the service, whose initialiser copies this pointer.
    std::shared_ptr<PsEventProviders> providers = std::make_shared<PsEventProviders>();
    // Started half a second ago: a close is confirmed at once.
    std::unique_ptr<PsEventService> service = std::make_unique<PsEventService>(0, "secret", providers);
};

} // namespace

TEST_F(PhotoshopAdaptersTest, toolWindowsGetTheLoginDataAndRequestParametersOfTheMainWindow)
{
    logIn();
    const Json common = Json::parse(ask(QStringLiteral("commonParams")).toStdString())["commonParams"];
    // Compared as parsed JSON, so the order of keys does not matter here, unlike in the text
    // comparisons below.
    EXPECT_EQ(common, netx->commonParams());
    EXPECT_EQ(common["token"], "login-token-1");
    EXPECT_EQ(common["lang"], "zh_CN");
    // These answers are compared as exact text, so spacing and key order count: "name" comes
    // before "id" in a mix style, as in the login data. The domain is a bare string, while the
    // lists are wrapped in an object.
    const std::pair<const char *, QString> cases[] = {
        {"getQiniuDomain", QStringLiteral("https://cdn.example.test/pixvane/")},
        {"getMixStyleList", QStringLiteral(R"({"mixStyleList":[{"name":"水墨","id":3}]})")},
        {"getArtFontStyleList", QStringLiteral(R"({"artFontMoreList":[]})")},
        {"promptTypeList", QStringLiteral(R"({"promptTypeList":[{"id":1,"name":"人物","sub":[{"id":11,"name":"脸"}]}]})")},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(ask(QString::fromLatin1(name)), expected) << name;
    // The group's host as the account keeps it (pointed at the local engine).
    EXPECT_FALSE(account->data()->groupConfig.host.isEmpty());
    // The check before this one keeps two empty strings from passing as a match, since the event
    // answers with an empty string when there is no login.
    EXPECT_EQ(ask(QStringLiteral("getPrivateHost")), account->data()->groupConfig.host);
}

TEST_F(PhotoshopAdaptersTest, beforeAnyLoginTheCdnDomainFailsAndTheRestIsEmpty)
{
    EXPECT_THROW(ask(QStringLiteral("getQiniuDomain")), std::exception);
    EXPECT_EQ(ask(QStringLiteral("getPrivateHost")), QString());
    // No login has triggered the listener, so the style store is still empty; the answer is a
    // valid empty list and not a failure.
    EXPECT_EQ(ask(QStringLiteral("getMixStyleList")), QStringLiteral(R"({"mixStyleList":[]})"));
    // The default makes a missing token and an empty one both pass.
    EXPECT_EQ(Json::parse(ask(QStringLiteral("commonParams")).toStdString())["commonParams"].value("token", ""), "");
}

// Words decide, not the name: the first prompt has a word and no name and is kept, the second has
// a name but two empty word lists and is left out.
TEST_F(PhotoshopAdaptersTest, promptsGoIntoTheMainWindowsHistoryWhenTheyHaveWords)
{
    ask(QStringLiteral("saveSubWindowPrompt"),
        QStringLiteral(R"({"promptArr":[{"key":"cat","value":"猫"}],"name":"","time":"1700000000456","negativePromptArr":[]})"));
    ask(QStringLiteral("saveSubWindowPrompt"),
        QStringLiteral(R"({"promptArr":[],"name":"empty","time":"1700000000789","negativePromptArr":[]})"));
    const QList<HistoryListItem> history = PromptManager::instance().getList();
    ASSERT_EQ(history.size(), 1);
    // The time tells which of the two prompts was kept.
    EXPECT_EQ(history[0].time, QStringLiteral("1700000000456"));
}

TEST_F(PhotoshopAdaptersTest, usageEventsOfToolWindowsGoOutThroughTheMainWindowsLog)
{
    EXPECT_EQ(ask(QStringLiteral("sendAliLog"), QStringLiteral(R"({"e":"fusion","ev":"start"})")), QStringLiteral("success"));
    // The answer "success" does not show that the event has arrived, so the test waits until the
    // log server has recorded one.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !logSink.events().isEmpty(); }));
    const RecordedRequest::Pairs event = logSink.events().first();
    ASSERT_GE(event.size(), 2);
    // The tool window's own fields are looked for at the end, in the order they were sent, so
    // whatever the log puts before them does not matter. The size check above keeps this index
    // from going negative.
    EXPECT_EQ(event[event.size() - 2], qMakePair(QStringLiteral("e"), QStringLiteral("fusion")));
    EXPECT_EQ(event.last(), qMakePair(QStringLiteral("ev"), QStringLiteral("start")));
}

TEST_F(PhotoshopAdaptersTest, withoutAWindowHostNoCloseIsConfirmed)
{
    // The fixture's window adapter stands on an endpoint created with 0, and the empty answer
    // means that the close of window 40 is not confirmed. The adapter below has no endpoint at all
    // and still answers with an empty list.
    EXPECT_EQ(ask(QStringLiteral("closeSubWindowWindowId"), QStringLiteral("40")), QString());
    FleetOpenWindows none(nullptr);
    EXPECT_TRUE(runTask(none.openSubWindowIds()).isEmpty());
}

TEST_F(PhotoshopAdaptersTest, scriptClientReadsTheLoginDataHeldOrStored)
{
    // Built before the login and asked again after it, so the test also shows that the adapter
    // reads the account at each call and keeps no copy from its construction.
    AccountScriptBaseInfo mainWindow(account);
    // Nothing stored yet: the packaged library, and no CDN to fetch from.
    EXPECT_EQ(mainWindow.baseInfo().versionJsx, 0);
    EXPECT_THROW(mainWindow.cdnDomain(), std::exception);

    logIn();
    const IScriptBaseInfoSource::BaseInfo held = mainWindow.baseInfo();
    EXPECT_EQ(held.versionJsx, 23);
    EXPECT_EQ(held.jsxList, (QStringList{QStringLiteral("json2.js"), QStringLiteral("ps.jsx")}));
    EXPECT_EQ(held.cmds, (Json{{"getImage", "RunGetImage()"}}));
    EXPECT_EQ(mainWindow.cdnDomain(), QStringLiteral("https://cdn.example.test/pixvane/"));

    // A tool window holds no login data: it reads what the main window stored.
    AccountScriptBaseInfo toolWindow(std::make_shared<AccountManager>(secrets, std::make_shared<AssetsManager>()));
    // This second account never logs in and shares only the secret store with the first, so the 23
    // can have come only through what logIn() stored.
    EXPECT_EQ(toolWindow.baseInfo().versionJsx, 23);
    EXPECT_EQ(toolWindow.baseInfo().jsxList, held.jsxList);
    EXPECT_EQ(toolWindow.cdnDomain(), QStringLiteral("https://cdn.example.test/pixvane/"));
}
