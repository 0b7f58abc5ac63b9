// Every reader of outside JSON against a value nested far deeper than any real document: each
// fails as its other bad input does (a failed request, a damaged file set aside and the built-in
// value used, a refused message or launch), and the window lives on to take the next one.
#include "net/net_fixture.h"

#include "app/entry_arguments.h"
#include "core/json.h"
#include "expand/extend_image_manager.h"
#include "fleet/frame_codec.h"
#include "hotkey/hotkey_configuration.h"
#include "hotkey/hotkey_setting_manager.h"
#include "net/backend_call.h"
#include "net/get_request.h"
#include "net/post_request.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_providers.h"
#include "photoshop/ps_event_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

using TestSupport::runTask;

namespace {

// Deep enough to exhaust a thread's stack in any walk that recurses once per level.
constexpr int levels = 200000;

// 200000 opening brackets and as many closing ones, 400000 bytes in all. The brackets balance, so
// the text is well-formed JSON and depth is the one thing a reader can object to.
QByteArray nested()
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

class DeepJsonTest : public NetFixture {
protected:
    // A failed ASSERT returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop their own row too.
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Matches by pattern because the name of a damaged file set aside goes on after ".bad-".
    QStringList setAside(const QString &name) const { return QDir(folder.path()).entryList({name + ".bad-*"}); }

    QTemporaryDir folder;
};

} // namespace

// Runs one row per reader in a single process. A reader that overflowed the stack would end the
// whole test program, so reaching the last row is itself part of the check.
TEST_F(DeepJsonTest, everyReaderRefusesAValueNestedFarDeeperThanAnyDocument)
{
    const QByteArray deep = nested();
    server.setFallback([&](const RecordedRequest &request) {
        HttpDoubleServer::Answer answer;
        // A path ending in "/envelope" gets a good envelope whose data is the deep value; other
        // paths get the deep value bare, for the reader that expects no envelope.
        answer.body = request.path.endsWith("/envelope") ? R"({"code":1,"msg":"ok","data":)" + deep + "}" : deep;
        return answer;
    });

    struct Row {
        const char *reader;
        std::function<void()> refuses;
    };
    const Row rows[] = {
        {"a backend answer",
         [&] {
             auto request = std::make_shared<PostRequest>(QStringLiteral("api/deep/envelope"),
                                                          QString::fromLatin1(PostRequest::formContentType), false);
             const BaseResponse<Json> response = drive(BackendCall::post(netx, request));
             EXPECT_EQ(response.code, Envelope::badAnswerCode);
             EXPECT_FALSE(response.data.has_value());
         }},
        {"an answer to a GET (the web service's connection test reads this way)",
         [&] {
             const NetXResponse<Json> response =
                 drive(netx.send(std::make_shared<GetRequest>(server.baseUrl() + "/sdapi/v1/options"), false));
             EXPECT_FALSE(response.data.has_value());
             // The code is still set although the data is missing: the server did answer, and what
             // failed is reading the body.
             EXPECT_TRUE(response.code.has_value());
         }},
        {"the hot key file",
         [&] {
             const QString path = folder.path() + "/hotkey_cfg2.json";
             ASSERT_NO_FATAL_FAILURE(write(path, R"({"list":)" + deep + "}"));
             HotkeySettingManager hotkeys(path);
             runTask(hotkeys.initConfig());
             // The file holds nothing but the deep list, so a list as long as the default one
             // shows that the built-in keys were put in its place.
             EXPECT_EQ(hotkeys.hotkeyList.list.size(), HotkeyConfiguration::getDefault().list.size());
         }},
        {"a value inside an item of a result history",
         [&] {
             const QString path = ExtendImageManager::filePathIn(folder.path());
             // The deep value sits in extra_data of an otherwise ordinary item, below the levels
             // that the history itself names. One such item costs the whole file: the list comes
             // back empty and one copy is set aside.
             ASSERT_NO_FATAL_FAILURE(write(
                 path, R"({"list":[{"params":{},"pid":"1","isHover":false,"psConfig":{"extra_data":{"a":)" + deep + "}}}]}"));
             ExtendImageManager history([path] { return path; });
             EXPECT_TRUE(history.getHistoryList().isEmpty());
             EXPECT_EQ(setAside("extends_history.json").size(), 1);
         }},
        {"a message of another window",
         [&] {
             // In CBOR 0x81 opens an array of one item and 0xf6 is null, so this is 200000 arrays
             // inside one another around a null. It takes 200001 bytes, far below the codec's
             // limit of 64 MiB, so size cannot be the reason for the refusal.
             const QByteArray cbor = QByteArray(levels, char(0x81)) + char(0xf6);
             QByteArray frame(4, Qt::Uninitialized);
             // A frame is the payload's length as four big-endian bytes, then the payload. The
             // length given here is correct, so the codec sees a complete frame.
             qToBigEndian<quint32>(quint32(cbor.size()), frame.data());
             FrameCodec codec(64 * 1024 * 1024);
             EXPECT_TRUE(codec.feed(frame + cbor).empty());
             EXPECT_TRUE(codec.failed());
         }},
        {"a payload of the plug-in's or a tool window's event",
         [&] {
             const QByteArray secret = "run-secret-0123456789";
             GrpcServer grpc;
             ASSERT_TRUE(grpc.start({std::make_shared<PsEventService>(0, secret, std::make_shared<PsEventProviders>())},
                                    QStringLiteral("127.0.0.1"), 0));
             // The server was started on port 0, which lets the system choose a free one, so the
             // client has to ask for the port after the start.
             PsEvent client(NewGrpcChannel(QStringLiteral("127.0.0.1"), grpc.port()), secret);
             const QString payload = QString::fromLatin1(R"({"e":)" + deep + "}");
             EXPECT_FALSE(runTask(client.onEvent(QStringLiteral("sendAliLog"), payload)).has_value());
             // The same event with a shallow payload gets its answer afterwards, which ties the
             // refusal to the payload and shows the server still serving.
             EXPECT_TRUE(runTask(client.onEvent(QStringLiteral("sendAliLog"), QStringLiteral(R"({"e":"x"})"))).has_value());
             grpc.shutdown();
         }},
        {"a tool window's launch arguments",
         [&] {
             const QString text = QString::fromLatin1(R"({"windowName":"x","args":)" + deep + "}");
             const EntryArguments entry = EntryArguments::parse({QStringLiteral("multi_window"), QStringLiteral("60"), text});
             EXPECT_EQ(entry.mode, EntryArguments::Mode::Invalid);
         }},
    };
    for (const Row &row : rows) {
        // Names the row in a failure's message, since the checks inside the lambdas do not say
        // which reader they belong to.
        SCOPED_TRACE(row.reader);
        row.refuses();
    }
}
