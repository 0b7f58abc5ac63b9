/*
 * Exercises the path of a request from its common parameters to the envelope read from its answer.
 * A NetXManager holds the parameters shared by its requests, a PostRequest carries the caller's
 * own and says whether it wants the shared ones, and the two are merged when NetX sends it. The
 * server double records what arrived, so the cases compare paths and form fields as they went over
 * the wire. BaseResponse and Envelope are then fed good, bad, oversized and cancelled bodies.
 * Tokens, environment and backend address are set before the call that should see them.
 */
#include "net_fixture.h"

#include "core/cancel_flag.h"
#include "core/constants.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "net/account_manager.h"
#include "net/backend_call.h"
#include "net/base_response.h"
#include "net/cancel_token.h"
#include "net/netx.h"
#include "net/netx_manager.h"
#include "net/post_request.h"
#include "raw_answer_peer.h"

namespace {

using Pairs = RecordedRequest::Pairs;

class RequestLayerTest : public NetFixture {
};

TEST_F(RequestLayerTest, commonParametersIdentifyTheClientInOrder)
{
    // Comparing the dumped text rather than single keys pins the order as well. Preferences and
    // secrets start empty, so the language is the default zh_CN and the token is an empty string,
    // not a missing key.
    EXPECT_EQ(netxManager->commonParams().dump(),
              R"({"appversion":12,"version_name":"0.4.0","platform":"mac","os":"mac","lang":"zh_CN","token":""})");

    // Both values are stored before `later` exists. The fixture's token listener feeds only its
    // own manager, so `later` has to pick the token up from the account.
    SP::set(QString::fromLatin1(SpKeys::lang), "en_US");
    account->saveUserInfo(UserInfo{QStringLiteral("tok-stored-123456"), QStringLiteral("u1"), {}, 5});
    NetXManager later(account);
    TestSupport::runTask(later.initParams());
    EXPECT_EQ(later.commonParams()["lang"], "en_US");
    EXPECT_EQ(later.commonParams()["token"], "tok-stored-123456");

    // The language callback wins over the preference: en_US is still stored here, yet zh_HK comes
    // out.
    NetXManager withLanguage(account, [] { return QStringLiteral("zh_HK"); });
    TestSupport::runTask(withLanguage.initParams());
    EXPECT_EQ(withLanguage.commonParams()["lang"], "zh_HK");

    // No token means "leave it as it is", so the stored one survives; a string replaces it.
    later.updateToken(std::nullopt);
    EXPECT_EQ(later.commonParams()["token"], "tok-stored-123456");
    later.updateToken(QStringLiteral("fresh"));
    EXPECT_EQ(later.commonParams()["token"], "fresh");
}

// Checks path and form together, since one send yields both: the debug environment changes only
// the prefix, and the request's own flag decides whether common parameters join the form.
TEST_F(RequestLayerTest, postGoesUnderTheEnvironmentPrefixWithItsCommonParameters)
{
    netxManager->updateToken(QStringLiteral("tok-common-000111"));
    struct Case {
        bool debugEnv;
        bool needPublicParams;
        QString path;
        Pairs form;
    };
    // Holds only the pairs that stand between the caller's fields and the token. The language is
    // left out because the caller also sends one: the common value overwrites "mine" but keeps its
    // first place, giving lang=zh_CN, code=C, these four, then the token. Without common
    // parameters, "mine" goes out untouched.
    const Pairs common{{"appversion", "12"}, {"version_name", "0.4.0"}, {"platform", "mac"}, {"os", "mac"}};
    const Case cases[] = {
        {false, true, "/pixvane/api/user/bindCode",
         Pairs{{"lang", "zh_CN"}, {"code", "C"}} + common + Pairs{{"token", "tok-common-000111"}}},
        {true, true, "/pixvane_test/api/user/bindCode",
         Pairs{{"lang", "zh_CN"}, {"code", "C"}} + common + Pairs{{"token", "tok-common-000111"}}},
        {false, false, "/pixvane/api/user/bindCode", Pairs{{"lang", "mine"}, {"code", "C"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.needPublicParams ? " with common" : " without common"));
        // Each round looks at the first recorded request, so those of the round before must go.
        server.clearRequests();
        Constants::setDebugEnvForTests(c.debugEnv);
        auto request = std::make_shared<PostRequest>(QStringLiteral("api/user/bindCode"),
                                                     QString::fromLatin1(PostRequest::formContentType), c.needPublicParams);
        request->addParam(QStringLiteral("lang"), "mine");
        request->addParam(QStringLiteral("code"), "C");
        drive(netx.sendText(request));
        // Stops the case before `first()` is called on an empty list.
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().first().path, c.path);
        EXPECT_EQ(server.requests().first().form(), c.form);
    }
}

// A request is a plain value: the common parameters it carries are those of the sender it goes
// through, read when it is sent. A sender without any refuses a request that asks for them before
// it leaves, and sends the others.
TEST_F(RequestLayerTest, theCommonParametersAreTheSendersOwn)
{
    // One object goes out through both senders, so any difference in language or token comes from
    // the sender.
    auto request = std::make_shared<PostRequest>(QStringLiteral("api/user/bindCode"));
    request->addParam(QStringLiteral("code"), "C");
    auto otherWindow = std::make_shared<NetXManager>(account, [] { return QStringLiteral("zh_HK"); });
    TestSupport::runTask(otherWindow->initParams());
    // Reaches this manager only. The other window's manager keeps its empty token although both
    // share one account.
    netxManager->updateToken(QStringLiteral("tok-sent-445566"));

    drive(NetX(otherWindow, toaster).sendText(request));
    drive(netx.sendText(request));

    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].formValue(QStringLiteral("lang")), QStringLiteral("zh_HK"));
    EXPECT_EQ(server.requests()[0].formValue(QStringLiteral("token")), QString());
    EXPECT_EQ(server.requests()[1].formValue(QStringLiteral("lang")), QStringLiteral("zh_CN"));
    EXPECT_EQ(server.requests()[1].formValue(QStringLiteral("token")), QStringLiteral("tok-sent-445566"));

    const NetX bare;
    // The exception must leave `sendText` itself. One raised inside the awaited task would stay in
    // the waiter of `drive`, which would run to its one-minute guard and throw a runtime_error
    // instead.
    EXPECT_THROW(drive(bare.sendText(std::make_shared<PostRequest>(QStringLiteral("api/user/bindCode")))),
                 std::logic_error);
    const auto plain = std::make_shared<PostRequest>(QStringLiteral("api/user/bindCode"),
                                                     QString::fromLatin1(PostRequest::formContentType), false);
    EXPECT_EQ(drive(bare.sendText(plain)).code, 200);
    // Two earlier sends and this one make three, which shows that the refused request never
    // reached the server.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests()[2].form(), Pairs{});

    // Nor has it a toast service: a failure only gives its code.
    backend->setFault({}, BackendDouble::Fault::status500);
    EXPECT_EQ(drive(bare.sendText(plain)).code, NetX::serverErrorCode);
    EXPECT_TRUE(toaster->keys.isEmpty());
}

// One request object is asked three times while the variable changes, so the address must be put
// together on each call to `url()`. A trailing slash does not double up, and a bare host gets
// https. Nothing is sent, and `SetUp` sets the variable again for the next case.
TEST_F(RequestLayerTest, theBackendIsReachedOverHttpsUnlessTheSettingSaysHttp)
{
    PostRequest request(QStringLiteral("api/user/login"), QString::fromLatin1(PostRequest::formContentType), false);
    EXPECT_EQ(request.url(), server.baseUrl() + QStringLiteral("/pixvane/api/user/login"));
    qputenv("PIXVANE_BACKEND_URL", "https://api.pixvane.example/");
    EXPECT_EQ(request.url(), QStringLiteral("https://api.pixvane.example/pixvane/api/user/login"));
    qputenv("PIXVANE_BACKEND_URL", "api.pixvane.example");
    EXPECT_EQ(request.url(), QStringLiteral("https://api.pixvane.example/pixvane/api/user/login"));
}

TEST_F(RequestLayerTest, envelopeReadingNeverFailsOnABadBody)
{
    struct Case {
        const char *name;
        // Absent and empty are separate inputs with the same outcome.
        std::optional<QByteArray> body;
        std::optional<int> code;
        std::optional<QString> msg;
        bool isOK;
        bool isDataOK;
    };
    // A missing or empty body gives -11111, and one that does not fit the envelope gives -11112. A
    // missing code is no misfit: it stays unset and the message is kept. `isOK` holds for code 1,
    // while `isDataOK` also needs data that is neither null nor the text "null".
    const Case cases[] = {
        {"absent", std::nullopt, -11111, "res is null", false, false},
        {"empty", QByteArray(), -11111, "res is null", false, false},
        {"data", R"({"code":1,"msg":"ok","data":{"a":1}})", 1, "ok", true, true},
        {"data null", R"({"code":1,"msg":"ok","data":null})", 1, "ok", true, false},
        {"data text null", R"({"code":1,"msg":"ok","data":"null"})", 1, "ok", true, false},
        {"refused", R"({"code":1002,"msg":"登录已过期"})", 1002, "登录已过期", false, false},
        {"no code", R"({"msg":"?","data":1})", std::nullopt, "?", false, false},
        {"not json", "<html>oops</html>", -11112, "res is invalid", false, false},
        {"not an object", "[1,2]", -11112, "res is invalid", false, false},
        {"code as text", R"({"code":"1","msg":"ok"})", -11112, "res is invalid", false, false},
        {"msg as number", R"({"code":1,"msg":5})", -11112, "res is invalid", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BaseResponse<Json> response = BaseResponse<Json>::fromJson(c.body);
        EXPECT_EQ(response.code, c.code);
        EXPECT_EQ(response.msg, c.msg);
        EXPECT_EQ(response.isOK(), c.isOK);
        EXPECT_EQ(response.isDataOK(), c.isDataOK);
    }

    // A reader that throws must not let its exception out: the code 1 of the body gives way to
    // -11112 and no data is left.
    const auto failingReader = [](const Json &) -> int { throw std::runtime_error("wrong type"); };
    const BaseResponse<int> misfit = BaseResponse<int>::fromJson(R"({"code":1,"data":{}})", failingReader);
    EXPECT_EQ(misfit.code, -11112);
    EXPECT_FALSE(misfit.data.has_value());
}

// An envelope within the cap whose data is 900,000 empty objects would take some seventy MB once
// read: beside a cap of 4 MB it is a bad answer, toasted, its reason in the log; beside a cap of 64
// MB there is room for it.
TEST_F(RequestLayerTest, anEnvelopeWhoseValuesOutgrowWhatTheCapLeaves_isABadAnswerWithItsReason)
{
    const qint64 MB = qint64(1) << 20;
    const QByteArray unit = "{},";
    // 900,000 units of 3 bytes are 2,700,000 bytes, which fits under either cap, so only the size
    // of the values once read can cause the refusal.
    const qint64 fill = 900000 * unit.size();
    const QByteArray head = R"({"code":1,"msg":"ok","data":[)";
    // The last object has no comma after it, which closes the list properly after the repeated
    // "{},". It also makes the count 900,001.
    const QByteArray tail = "{}]}";
    // The length must count the body alone: `head` travels in the same block as the HTTP headers
    // but belongs to the body. The repeated block is 60,000 bytes, so 45 of them make up `fill`
    // without cutting a unit.
    RawAnswerPeer peer({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                            + QByteArray::number(head.size() + fill + tail.size()) + "\r\n\r\n" + head,
                        {}, unit.repeated(20000), fill, tail});
    ASSERT_TRUE(peer.listen());
    const auto post = [&](qint64 cap) {
        auto request = std::make_shared<PostRequest>(peer.url(QStringLiteral("/pixvane/api/user/login")),
                                                     QString::fromLatin1(PostRequest::formContentType), false, false, true);
        request->maxReplyBytes = cap;
        return drive(BackendCall::post<Json>(netx, request));
    };

    const BaseResponse<Json> refused = post(4 * MB);
    EXPECT_TRUE(refused.isBadAnswer());
    EXPECT_EQ(refused.msg, QStringLiteral("res is invalid"));
    EXPECT_TRUE(refused.failureToasted);
    // Compares the whole list, so a second toast for the same failure would fail here too.
    EXPECT_EQ(toaster->keys, QStringList{QString::fromLatin1(NetX::serverErrorToast)});
    EXPECT_TRUE(capturedLog().contains(QStringLiteral("its values would take more than 65 MB"))) << capturedLog().right(2000).toStdString();

    const BaseResponse<Json> taken = post(64 * MB);
    // Has to stop the case on failure, as the next line dereferences the data.
    ASSERT_TRUE(taken.isDataOK()) << taken.msg.value_or(QString()).toStdString();
    EXPECT_EQ(taken.data->size(), 900001u);
}

// The reading of an answer ends with its request's cancel: the answer brings no envelope, as a
// request cancelled on the way does, small or large.
TEST_F(RequestLayerTest, anEnvelopeWhoseRequestIsCancelled_isNoAnswer)
{
    CancelToken token;
    // Cancelled before any reading starts, so the outcome does not depend on timing.
    token.cancel(QStringLiteral("user cancel"));
    ASSERT_TRUE(token.flag()->isCancelled());
    EXPECT_EQ(token.flag()->reason().toStdString(), "user cancel");
    const QByteArray small = R"({"code":1,"msg":"ok","data":[1]})";
    // About 600,000 bytes, far below the 64 MB passed as the cap, so the cap plays no part in the
    // result.
    const QByteArray large = R"({"code":1,"msg":"ok","data":[)" + QByteArray("1,").repeated(300000) + "1]}";
    for (const QByteArray &body : {small, large}) {
        const Envelope::Parsed parsed = drive(Envelope::read(body, qint64(64) << 20, token.flag()));
        EXPECT_EQ(parsed.code, Envelope::noAnswerCode);
        EXPECT_FALSE(parsed.data.has_value());
        // The same body read without the flag gives code 1, which proves that the cancel, not the
        // content, took the answer away.
        const Envelope::Parsed uncancelled = drive(Envelope::read(body, qint64(64) << 20));
        EXPECT_EQ(uncancelled.code, 1);
    }
}

} // namespace
