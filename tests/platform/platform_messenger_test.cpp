/*
 * Plays the native side of the bridge against PlatformMessenger over in-memory channels. A test
 * sends an operation, takes the generated callback id from pendingCallbacks(), then calls the
 * method channel with "id#text" and checks what arrives. The messenger has to exist before that
 * call, because constructing it installs the channel's handler. A virtual clock makes the time
 * inside the ids predictable, and a recording caller shows which calls were taken as named events
 * instead of replies.
 */
#include "fake_native_channels.h"
#include "platform/abs_bridge_caller.h"
#include "platform/empty_result.h"
#include "platform/platform_messenger.h"
#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

namespace {

// Takes the one named event "onBackPressed" and records what it got.
class RecordingCaller : public AbsBridgeCaller {
public:
    // A false answer leaves the call to the messenger, so "reply" can still reach its callback; a
    // true answer ends it here even if the text looks like a reply.
    bool hasCaller(const QString &method, const QString &text) override
    {
        if (method != QLatin1String("onBackPressed"))
            return false;
        handleResp(method, text);
        return true;
    }
    void handleResp(const QString &method, const QString &text) override { events << method + QLatin1Char('|') + text; }
    QStringList events;
};

constexpr qint64 startMs = 1'700'000'000'000;

struct MessengerTest : testing::Test {
    // Installed before a test body constructs its messenger, so the ids take their time from this
    // clock and not from the real one.
    MessengerTest() { clock.install(); }

    std::shared_ptr<FakeMethodChannel> incoming() { return channels.method(QStringLiteral("BRIDGE_METHOD_CHANNEL")); }
    // The reply the native side sends for `id`.
    Json reply(const QString &id, const QString &text)
    {
        return incoming()->callFromNative(QStringLiteral("reply"), asArgument(id + QLatin1Char('#') + text));
    }
    // A null QString turns into the JSON text "", not JSON null, so asArgument(QString()) still
    // counts as a text argument.
    static Json asArgument(const QString &text) { return Json(text.toStdString()); }

    VirtualTimerService clock{startMs};
    FakeNativeChannels channels;
    std::shared_ptr<RecordingCaller> caller = std::make_shared<RecordingCaller>();
};

} // namespace

TEST_F(MessengerTest, send_namesTheCallbackByOperationTimeAndCount_andSendsTheMessage)
{
    PlatformMessenger messenger(channels, caller);
    EXPECT_EQ(channels.messageChannelNames, QStringList{QStringLiteral("BRIDGE_MESSAGE_CHANNEL")});
    EXPECT_TRUE(incoming()->hasHandler());

    messenger.send(QStringLiteral("launchSystemH5"), QStringLiteral(R"({"url":"https://a.test/x?q=1"})"), {});
    // Five milliseconds change the time part while the count goes on from 1 to 2, giving
    // launchSystemH5_1700000000005_2.
    clock.advance(5);
    messenger.send(QStringLiteral("launchSystemH5"), QStringLiteral("{}"), {});

    EXPECT_EQ(messenger.pendingCallbacks(),
              (QStringList{"launchSystemH5_1700000000000_1", "launchSystemH5_1700000000005_2"}));
    ASSERT_EQ(channels.messages->sent.size(), 2);
    // The comparison is on the exact text, so key order and spacing matter. callParams is itself
    // JSON carried as a string, hence the escaped quotes.
    EXPECT_EQ(channels.messages->sent[0],
              QStringLiteral(R"({"callNativeMethod":"launchSystemH5","callParams":"{\"url\":\"https://a.test/x?q=1\"}",)"
                             R"("nativeCallbackMethod":["launchSystemH5_1700000000000_1"],"urlEncoder":false})"));
}

TEST_F(MessengerTest, reply_reachesItsCallbackOnce_nullBeingTheEmptyText)
{
    PlatformMessenger messenger(channels, caller);
    QStringList replies;
    messenger.send(QStringLiteral("launchSystemH5"), QStringLiteral("{}"), [&](const QString &text) { replies << text; });
    messenger.send(QStringLiteral("other"), QStringLiteral("{}"), [&](const QString &text) { replies << text; });
    const QString first = messenger.pendingCallbacks().filter(QStringLiteral("launchSystemH5")).front();

    reply(first, QStringLiteral("null"));
    reply(first, QStringLiteral("null"));
    // One entry after two identical replies: the first one used up the id. QString() compares
    // equal to an empty text, so this does not tell null from empty.
    EXPECT_EQ(replies, QStringList{QString()});
    EXPECT_EQ(messenger.pendingCallbacks().size(), 1);

    // Only the first "#" divides; the reply is unescaped.
    const QString second = messenger.pendingCallbacks().front();
    reply(second, QStringLiteral(R"({"a":"x#y"}\u4e2d\/)"));
    EXPECT_EQ(replies, (QStringList{QString(), QStringLiteral(R"({"a":"x#y"}中/)")}));
    EXPECT_TRUE(messenger.pendingCallbacks().isEmpty());
}

TEST_F(MessengerTest, callsThatAreNoReply_areIgnored_andLeaveTheCallbacksWaiting)
{
    PlatformMessenger messenger(channels, caller);
    int called = 0;
    messenger.send(QStringLiteral("op"), QStringLiteral("{}"), [&](const QString &) { ++called; });
    const QString id = messenger.pendingCallbacks().front();

    // In turn: an empty text, an id without "#", an id nobody waits for, and an empty id before
    // the "#".
    for (const QString &argument : {QString(), id, QStringLiteral("op_1_9#late"), QStringLiteral("#") + id})
        incoming()->callFromNative(QStringLiteral("reply"), asArgument(argument));
    EXPECT_EQ(called, 0);
    EXPECT_EQ(messenger.pendingCallbacks(), QStringList{id});

    // An argument that is not a text fails the call back to the native side and handles nothing.
    for (const Json &argument : {Json(), Json(7), Json::array({id.toStdString() + "#x"}), Json{{"id", "x"}}}) {
        try {
            // The caller would take this method, so its empty event list shows that the type is
            // checked before the caller gets the call.
            incoming()->callFromNative(QStringLiteral("onBackPressed"), argument);
            ADD_FAILURE() << argument.dump();
        } catch (const MethodChannelError &error) {
            EXPECT_EQ(error.code(), QStringLiteral("type_error"));
        }
    }
    EXPECT_TRUE(caller->events.isEmpty());
    EXPECT_EQ(called, 0);
}

TEST_F(MessengerTest, namedEvents_goToTheCallerFirst_withTheTextUnescaped)
{
    PlatformMessenger messenger(channels, caller);
    int called = 0;
    messenger.send(QStringLiteral("op"), QStringLiteral("{}"), [&](const QString &) { ++called; });
    const QString id = messenger.pendingCallbacks().front();

    // The argument has the shape of a valid reply to a waiting id. It is still passed on whole, id
    // and "#" included, because the caller takes the method.
    incoming()->callFromNative(QStringLiteral("onBackPressed"), asArgument(id + QStringLiteral(R"(#\"x\")")));
    EXPECT_EQ(caller->events, QStringList{QStringLiteral("onBackPressed|") + id + QStringLiteral(R"(#"x")")});
    EXPECT_EQ(called, 0);
}

TEST_F(MessengerTest, withoutAMessageChannel_nothingIsSent_butTheCallbackWaitsForItsReply)
{
    FakeNativeChannels silent(false);
    PlatformMessenger messenger(silent, caller);
    QStringList replies;
    messenger.send(QStringLiteral("op"), QStringLiteral("{}"), [&](const QString &text) { replies << text; });
    silent.method(QStringLiteral("BRIDGE_METHOD_CHANNEL"))
        ->callFromNative(QStringLiteral("reply"), asArgument(messenger.pendingCallbacks().front() + QStringLiteral("#ok")));
    EXPECT_EQ(replies, QStringList{QStringLiteral("ok")});
}

TEST_F(MessengerTest, aMessengerGone_takesItsHandlerOffTheChannel)
{
    {
        // The block ends the messenger while the channels live on, so the handler can be looked
        // for afterwards.
        PlatformMessenger messenger(channels, caller);
    }
    EXPECT_FALSE(incoming()->hasHandler());
}

TEST(PlatformMessenger, unescape_undoesTheNativeSidesEscapes_leftToRight)
{
    const std::vector<std::pair<QString, QString>> cases{
        {R"(\u4e2d\u4E2D)", QStringLiteral("中中")},
        {R"(a\/b)", QStringLiteral("a/b")},
        {R"(\"q\")", QStringLiteral("\"q\"")},
        {R"(\n\r\t)", QStringLiteral("\n\r\t")},
        {R"(\\u4e2d)", QStringLiteral(R"(\u4e2d)")},
        {R"(\\\\)", QStringLiteral(R"(\\)")},
        {R"(\x\u12\u12g4)", QStringLiteral(R"(\x\u12\u12g4)")},
        {R"(end\)", QStringLiteral(R"(end\)")},
        {R"(\ud83d\ude00)", QStringLiteral("😀")},
    };
    for (const auto &[escaped, text] : cases)
        EXPECT_EQ(PlatformMessenger::unescape(escaped), text) << escaped.toStdString();
}

TEST(EmptyResult, readsLeniently_andWritesItsKeysInOrder)
{
    const EmptyResult full = EmptyResult::fromJson(Json::parse(R"({"msg":"ok","data":{"a":[1]},"code":200})"));
    EXPECT_EQ(full.code, QStringLiteral("200"));
    EXPECT_EQ(full.msg, QStringLiteral("ok"));
    // The number 200 was read into a text, so it is written back in quotes; the keys come out
    // alphabetically although msg stood first in the input.
    EXPECT_EQ(full.toJson().dump(), R"({"code":"200","data":{"a":[1]},"msg":"ok"})");

    // A JSON null, an array and an explicit null field are all accepted: code and msg stay unset,
    // and the three keys are still written, with null values.
    for (const Json &json : {Json(), Json::array(), Json::parse(R"({"code":null})")}) {
        const EmptyResult empty = EmptyResult::fromJson(json);
        EXPECT_FALSE(empty.code) << json.dump();
        EXPECT_FALSE(empty.msg) << json.dump();
        EXPECT_EQ(empty.toJson().dump(), R"({"code":null,"data":null,"msg":null})") << json.dump();
    }
}
