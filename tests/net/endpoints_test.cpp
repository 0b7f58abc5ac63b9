/*
 * Runs a table of backend calls through the real client against a local double and checks both
 * what was posted and what comes back. Each row from endpoints() holds the expected path and form
 * together with a lambda that makes the call, and outcome() reduces the differently typed replies
 * to one shape. EndpointTest first drives a row with no fault, then drives the same row again
 * under a list of faults, building fresh endpoint objects for each call. The token set in SetUp,
 * the one in commonParams() and the one in the table have to stay equal. EndpointEdgeTest holds
 * the cases that do not fit a row.
 */
#include "net_fixture.h"

#include "core/constants.h"
#include "net/ai_apis.h"
#include "net/auth_apis.h"
#include "net/i_main_window_params.h"
#include "net/index_apis.h"
#include "net/netx_manager.h"
#include "net/prompt_apis.h"

namespace {

using Pairs = RecordedRequest::Pairs;

// What a test reads of any endpoint's envelope.
struct Outcome {
    std::optional<int> code;
    std::optional<QString> msg;
    bool hasData = false;
};

// Drops the payload type, so calls with different T fit in one table of functions. The task is
// taken by value and so lives in this coroutine's frame until it has been awaited.
template<typename T>
QCoro::Task<Outcome> outcome(QCoro::Task<BaseResponse<T>> call)
{
    const BaseResponse<T> response = co_await call;
    co_return Outcome{response.code, response.msg, response.data.has_value()};
}

// The main window's common parameters as the window channel hands them to a tool window.
class MainWindowParams : public IMainWindowParams {
public:
    QCoro::Task<Json> getCommonParams() override
    {
        // The version, language and token differ from the window's own, so the expected form shows
        // whose value won: translatePrompt expects 99 and en_US, while the list requests expect 12
        // and zh_CN under the same names.
        co_return Json{{"appversion", "99"}, {"lang", "en_US"}, {"token", "main-token-abc123"}, {"from_main", "1"}};
    }
};

// The endpoint objects a page builds from the window's sender; the prompt calls as a tool window
// makes them, with its channel to the main window.
struct Apis {
    AuthApis auth;
    IndexApis index;
    PromptApis prompt;
    AIApis ai;
};

struct Endpoint {
    const char *name;
    QString path;            // as the double sees it
    Pairs params;            // the endpoint's own, in order, before the common ones
    // False also for rows that spell the common values out in params because they stand in another
    // order, as getPromptList does.
    bool common;             // the window's common parameters follow
    bool toasts;             // network failures show a toast
    // False where success is code 1 with no data, as for checkInvitation and delAITaskTrial.
    bool dataOnSuccess;
    // Gets the endpoint objects by reference, so they must outlive the task it returns.
    std::function<QCoro::Task<Outcome>(const Apis &)> call;
};

// The order counts, because the form is compared as an ordered list. The token must be the one
// SetUp gives the manager.
const Pairs &commonParams()
{
    static const Pairs pairs{{"appversion", "12"}, {"version_name", "0.4.0"}, {"platform", "mac"},
                             {"os", "mac"},        {"lang", "zh_CN"},        {"token", "tok-window-778899"}};
    return pairs;
}

// GoogleTest calls this while it registers the tests, before any SetUp, so the rows may not use
// the fixture. The lambdas copy the demo user because they outlive this function.
std::vector<Endpoint> endpoints()
{
    const BackendDouble::User user = BackendDouble::demoUser();
    // The list requests start from the main window's map; the window's own values then replace
    // the entries of the same names where they stand.
    const Pairs mainThenOwn{{"appversion", "12"}, {"lang", "zh_CN"}, {"token", "tok-window-778899"}, {"from_main", "1"}};
    // The request must encode exactly these bytes: prompt before steps, and no spaces between the
    // tokens.
    const QByteArray job = QByteArray(R"({"prompt":"cat","steps":20})").toBase64();
    return {
        {"tokenLogin", "/pixvane/api/user/login", {{"login_type", "999"}, {"token", user.token}}, false, true, true,
         [=](const Apis &apis) { return outcome(apis.auth.login(EnumLoginType::Default, {}, {}, user.token)); }},
        {"accountLogin", "/pixvane/api/user/login",
         {{"login_type", "1"}, {"account", user.account}, {"password", user.password}}, false, true, true,
         [=](const Apis &apis) { return outcome(apis.auth.accountLogin(user.account, user.password)); }},
        {"checkInvitation", "/pixvane/api/user/bindCode", {{"code", "WELCOME"}}, true, true, false,
         [](const Apis &apis) { return outcome(apis.auth.checkInvitation(QStringLiteral("WELCOME"))); }},
        {"checkVersion", "/pixvane/api/user/checkVersion", {{"is_user", "1"}}, true, true, true,
         [](const Apis &apis) { return outcome(apis.index.checkVersion(true)); }},
        {"getForbiddenWord", "/pixvane/api/user/getForbiddenWord", {}, true, true, true,
         [](const Apis &apis) { return outcome(apis.index.getForbiddenWord()); }},
        {"getMixStyleList", "/pixvane/api/editor/mixStyleList", {{"tid", "5"}, {"page", "1"}}, true, true, true,
         [](const Apis &apis) { return outcome(apis.index.getMixStyleList(5)); }},
        {"getPromptList", "/pixvane/api/editor/promptList",
         mainThenOwn + Pairs{{"tid", "3"}, {"page", "2"}, {"version_name", "0.4.0"}, {"platform", "mac"}, {"os", "mac"}},
         false, true, true, [](const Apis &apis) { return outcome(apis.prompt.getPromptList(3, 2)); }},
        {"searchPrompt", "/pixvane/api/editor/promptSearch",
         mainThenOwn + Pairs{{"search", "girl & boy"}, {"page", "1"}, {"version_name", "0.4.0"}, {"platform", "mac"}, {"os", "mac"}},
         false, true, true,
         [](const Apis &apis) { return outcome(apis.prompt.searchPrompt(QStringLiteral("girl & boy"), 1)); }},
        {"translatePrompt", "/pixvane/api/user/translate",
         {{"appversion", "99"}, {"lang", "en_US"}, {"token", "main-token-abc123"}, {"from_main", "1"},
          {"text", "一只猫"}, {"target_lang", "en"}},
         false, true, true,
         [](const Apis &apis) { return outcome(apis.prompt.translatePrompt(QStringLiteral("一只猫"))); }},
        {"delAITaskTrial", "/pixvane/api/aiTask/taskDel", {{"task_id", "task-9"}}, true, false, false,
         [](const Apis &apis) { return outcome(apis.ai.delAITaskTrial(QStringLiteral("task-9"))); }},
        {"submitTask", "/pixvane/api/aiTask/submit",
         {{"type", "pixvane_txt2img"}, {"data", QString::fromLatin1(job)}}, true, false, true,
         [](const Apis &apis) {
             return outcome(
                 apis.ai.submitTask(QStringLiteral("pixvane_txt2img"), Json{{"prompt", "cat"}, {"steps", 20}}));
         }},
        {"taskInfo", "/pixvane/api/aiTask/taskInfo",
         {{"task_id", "task-1"}, {"last_total", "100"}, {"last_time", "3"}, {"last_wait_count", "0"}}, true, false, true,
         [](const Apis &apis) {
             // The numbers go in as JSON integers and are expected in the form as plain text: 100
             // becomes "100".
             return outcome(apis.ai.taskInfo(
                 Json{{"task_id", "task-1"}, {"last_total", 100}, {"last_time", 3}, {"last_wait_count", 0}}));
         }},
    };
}

class EndpointTest : public NetFixture, public ::testing::WithParamInterface<Endpoint> {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        netxManager->updateToken(QStringLiteral("tok-window-778899"));
        // The backend answers task calls only for a logged-in user's token, about tasks it holds.
        BackendDouble::User user = BackendDouble::demoUser();
        // The demo user takes the window's token, so that the task submitted below and the
        // requests under test belong to the same user.
        user.token = QStringLiteral("tok-window-778899");
        backend->addUser(user);
        backend->submitTask(QStringLiteral("pixvane_txt2img"), Json{{"type", "fast"}}, user.token);
    }

    Apis apis() const
    {
        return Apis{AuthApis(netx), IndexApis(netx), PromptApis(netx, std::make_shared<MainWindowParams>()),
                    AIApis(netx)};
    }
};

TEST_P(EndpointTest, sendsItsParametersAndMapsEveryFailure)
{
    const Endpoint &endpoint = GetParam();

    // The temporary from apis() lives to the end of this full expression, so the endpoint objects
    // are still there while drive() runs the call.
    const Outcome success = drive(endpoint.call(apis()));
    EXPECT_EQ(success.code, 1);
    EXPECT_EQ(success.hasData, endpoint.dataOnSuccess);
    // Stops the test here if nothing was sent, since first() needs an entry. The later rounds add
    // requests, so the count is checked only now.
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &seen = server.requests().first();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, endpoint.path);
    EXPECT_EQ(seen.form(), endpoint.common ? endpoint.params + commonParams() : endpoint.params);
    EXPECT_TRUE(toaster->keys.isEmpty());

    // What one fault must turn into for every endpoint. A null toast means none is shown, even by
    // endpoints that otherwise show them.
    struct Failure {
        BackendDouble::Fault fault;
        int code;
        const char *msg;
        const char *toast;
        bool stalls;
    };
    // An error status, a stall or an empty body gives -11111; a body that arrives but cannot be
    // used gives -11112. Stalls have a toast of their own.
    const Failure failures[] = {
        {BackendDouble::Fault::status404, -11111, "res is null", "net_error_try4", false},
        {BackendDouble::Fault::status500, -11111, "res is null", "net_error_try4", false},
        {BackendDouble::Fault::stallBeforeHeaders, -11111, "res is null", "net_error_try2", true},
        {BackendDouble::Fault::stallMidBody, -11111, "res is null", "net_error_try2", true},
        {BackendDouble::Fault::notJson, -11112, "res is invalid", "net_error_try4", false},
        {BackendDouble::Fault::wrongType, -11112, "res is invalid", "net_error_try4", false},
        {BackendDouble::Fault::emptyBody, -11111, "res is null", nullptr, false},
    };
    for (const Failure &failure : failures) {
        SCOPED_TRACE(int(failure.fault));
        backend->setFault({}, failure.fault);
        // The toaster keeps its keys between rounds, so without this the second fault would be
        // compared with two toasts.
        toaster->keys.clear();
        // A stalled answer ends only by time-out, so the clock is moved for it; the other faults
        // end by themselves and pass 0.
        const Outcome outcome = drive(endpoint.call(apis()), failure.stalls ? 200 : 0);
        EXPECT_EQ(outcome.code, failure.code);
        EXPECT_EQ(outcome.msg, QString::fromLatin1(failure.msg));
        EXPECT_FALSE(outcome.hasData);
        // For status404, tokenLogin expects net_error_try4 and delAITaskTrial, whose toasts is
        // false, expects an empty list.
        const QStringList toasts = endpoint.toasts && failure.toast ? QStringList{QString::fromLatin1(failure.toast)}
                                                                    : QStringList{};
        EXPECT_EQ(toaster->keys, toasts);
        EXPECT_TRUE(allConnectionsClosed());
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Backend, EndpointTest, ::testing::ValuesIn(endpoints()),
                         [](const ::testing::TestParamInfo<Endpoint> &info) { return std::string(info.param.name); });

class EndpointEdgeTest : public NetFixture {
};

TEST_F(EndpointEdgeTest, deletingAPrivateTaskPostsToThePrivateHostAsIs)
{
    server.route(QStringLiteral("/task/del"), [](const RecordedRequest &) {
        return HttpDoubleServer::Answer{200, "application/json", R"({"code":1,"msg":"ok","data":null})"};
    });
    // The setting is the whole address, path included, and the request must go there with nothing
    // appended. It is static and outlives this test's objects, which is why it is cleared below.
    Constants::privateHost = server.baseUrl() + QStringLiteral("/task/del");

    EXPECT_EQ(drive(AIApis(netx).delAITaskPrivate(QStringLiteral("77"))).code, 1);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, QStringLiteral("/task/del"));
    // Only the task id is sent: the window's common parameters do not go to the private host.
    EXPECT_EQ(server.requests().first().form(), (Pairs{{"task_id", "77"}}));

    // Without a private host the request fails as a transport failure and shows nothing.
    Constants::privateHost.clear();
    const BaseResponse<Json> empty = drive(AIApis(netx).delAITaskPrivate(QStringLiteral("78")));
    EXPECT_EQ(empty.code, -11111);
    EXPECT_TRUE(toaster->keys.isEmpty());
    // Still the one request from before, so the second call never reached the server.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(EndpointEdgeTest, translationAsksForChineseUnlessTheTextHoldsChinese)
{
    // One Chinese character is enough for "en". Full-width letters and the full-width comma do not
    // count as Chinese, and an empty text is still sent, with "zh".
    const std::pair<QString, const char *> cases[] = {
        {QStringLiteral("a cat"), "zh"}, {QString(), "zh"}, {QStringLiteral("cat 猫"), "en"}, {QStringLiteral("ｃａｔ，"), "zh"}};
    for (const auto &[text, target] : cases) {
        SCOPED_TRACE(text.toStdString());
        server.clearRequests();
        // With no channel to the main window the request must still go out; only its target
        // language is checked.
        drive(PromptApis(netx, nullptr).translatePrompt(text));
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().first().formValue(QStringLiteral("target_lang")), QString::fromLatin1(target));
    }
}

} // namespace
