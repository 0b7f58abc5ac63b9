#include "photoshop_test_support.h"
#include "ps_client_fixture.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include "core/constants.h"
#include "model/export_folder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>

using PhotoshopTestSupport::SimProcess;

namespace {

Json readJson(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

} // namespace

// The script client against the plug-in simulator program over loopback, in real time.
class PsSimEndToEnd : public PSClientFixture {
protected:
    QTemporaryDir record;
};

TEST_F(PsSimEndToEnd, getConfigGetImageAndPushImageRoundTrip)
{
    SimProcess sim({QStringLiteral("--document"), QStringLiteral("800x600"), QStringLiteral("--selection"),
                    QStringLiteral("100,120,500,420"), QStringLiteral("--record"), record.path()});
    ASSERT_GT(sim.port(), 0);
    auto client = makeClient(sim.port());

    PSCmdEntity config = command(EnumPSCmd::getConfig);
    ASSERT_EQ(run(*client, config).response->code, 1);
    const auto geometry = client->getPSConfig(config.params.outputFolder + config.params.config_file_name);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->bounds, (QList<double>{100, 120, 500, 420}));
    EXPECT_EQ(geometry->doc_size, (QList<double>{800, 600}));
    EXPECT_EQ(geometry->size, (QList<double>{412, 312}));
    EXPECT_EQ(geometry->padding, 6.0);

    PSCmdEntity image = command(EnumPSCmd::getImage);
    ASSERT_EQ(run(*client, image).response->code, 1);
    const QImage picture(image.params.outputFolder + ExportFolder::originFile);
    const QImage mask(image.params.outputFolder + ExportFolder::maskFile);
    EXPECT_EQ(picture.size(), QSize(412, 312));
    ASSERT_EQ(mask.size(), QSize(412, 312));
    EXPECT_GT(qGray(mask.pixel(206, 156)), 200);  // inside the selection
    EXPECT_LT(qGray(mask.pixel(2, 2)), 50);       // in the padding around it

    QImage result(412, 312, QImage::Format_RGB32);
    result.fill(Qt::red);
    ASSERT_TRUE(result.save(image.params.outputFolder + ExportFolder::aiFile, "PNG"));
    ASSERT_EQ(run(*client, command(EnumPSCmd::pushImage)).response->code, 1);
    // The program's "Photoshop" now holds the result as a new layer over the selection. The
    // simulator records its documents once the script has ended, which may be just after the
    // script's answer was read.
    Json state;
    TestSupport::waitUntil([&] {
        state = readJson(record.filePath(QStringLiteral("state.json")));
        return state.is_object() && state["documents"][0]["layers"].size() == 2u;
    });
    ASSERT_TRUE(state.is_object());
    const Json &layers = state["documents"][0]["layers"];
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]["name"], "Pixvane 1700000000001");
    EXPECT_EQ(layers[0]["bounds"], Json::parse("[100, 120, 500, 420]"));
    // The user's selection outlasts the placement: the next generation reads it again.
    EXPECT_EQ(state["documents"][0]["selection"], Json::parse("[100, 120, 500, 420]"));

    // The demo's user selects another rectangle, then nothing, from the command line.
    const std::pair<const char *, Json> selections[] = {{"10,20,110,220", Json::parse("[10, 20, 110, 220]")},
                                                        {"none", Json()}};
    for (const auto &[bounds, expected] : selections) {
        SCOPED_TRACE(bounds);
        EXPECT_EQ(sim.command({QStringLiteral("--select"), QLatin1String(bounds)}), 0);
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            state = readJson(record.filePath(QStringLiteral("state.json")));
            return state.is_object() && state["documents"][0]["selection"] == expected;
        })) << state["documents"][0]["selection"].dump();
    }
    // The user's ruler unit, centimetres, is left as it was.
    EXPECT_EQ(readJson(record.filePath(QStringLiteral("state.json")))["rulerUnits"], 3);
}

// An upscale opens its result as a document of its own, in front; the demo's user brings their
// own document back to the front from the command line, by the id its picture file is named by,
// and the next operation exports that document's selection again. An id no document has is
// refused, and the open ones are named.
TEST_F(PsSimEndToEnd, theDocumentNamedByItsIdComesToTheFront_andTheNextExportIsItsSelection)
{
    const Json scene{{"rulerUnits", "px"},
                     {"active", 1},
                     {"documents",
                      Json::array({{{"name", "photo.psd"}, {"size", {800, 600}}, {"selection", {100, 120, 500, 420}}},
                                   {{"name", "upscaled.png"}, {"size", {1600, 1200}}}})}};
    const QString sceneFile = record.filePath(QStringLiteral("scene.json"));
    QFile file(sceneFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(scene.dump()));
    file.close();
    SimProcess sim({QStringLiteral("--scene"), sceneFile, QStringLiteral("--record"), record.path()});
    ASSERT_GT(sim.port(), 0);

    // The simulator records its documents once the script has ended, which may be just after the
    // command has its answer.
    const auto front = [&](int id) {
        return TestSupport::waitUntil([&] {
            const Json state = readJson(record.filePath(QStringLiteral("state.json")));
            return state.is_object() && state["active"] == id;
        }, 30000);
    };
    EXPECT_EQ(sim.command({QStringLiteral("--front"), QStringLiteral("1")}), 0);
    EXPECT_TRUE(front(1));
    auto client = makeClient(sim.port());
    PSCmdEntity config = command(EnumPSCmd::getConfig);
    ASSERT_EQ(run(*client, config).response->code, 1);
    const auto geometry = client->getPSConfig(config.params.outputFolder + config.params.config_file_name);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->doc_size, (QList<double>{800, 600}));
    EXPECT_EQ(geometry->bounds, (QList<double>{100, 120, 500, 420}));

    EXPECT_EQ(sim.command({QStringLiteral("--front"), QStringLiteral("2")}), 0);
    EXPECT_TRUE(front(2));
    EXPECT_EQ(sim.command({QStringLiteral("--front"), QStringLiteral("7")}), 1);
    EXPECT_EQ(sim.command({QStringLiteral("--front"), QStringLiteral("x")}), 2);
    EXPECT_TRUE(front(2));
}

TEST_F(PsSimEndToEnd, eachPluginBehaviourGivesItsResult)
{
    struct Case {
        const char *fault;
        int code;
        const char *msg;
    };
    const Case cases[] = {
        {"slow", 1, "success"},
        {"stale-tag", 1, "success"},
        {"partial-write", 1, "success"},
        {"code-1002", -1002, "no selection"},
        {"code-1999", -1999, "Photoshop 说: the layer is locked"},
    };
    for (const Case &c : cases) {
        SimProcess sim({QStringLiteral("--fault"), QLatin1String(c.fault), QStringLiteral("--delay-ms"),
                        QStringLiteral("450"), QStringLiteral("--message"), QStringLiteral("Photoshop 说: the layer is locked")});
        ASSERT_GT(sim.port(), 0) << c.fault;
        auto client = makeClient(sim.port());
        const auto [cmd, answer] = run(*client, command(EnumPSCmd::getConfig, QStringLiteral("17000000%1").arg(c.code + 5000)));
        ASSERT_TRUE(answer.has_value()) << c.fault;
        EXPECT_EQ(answer->code, c.code) << c.fault;
        EXPECT_EQ(answer->msg, QString::fromUtf8(c.msg)) << c.fault;
        EXPECT_EQ(answer->callbackTag, cmd.params.callbackTag) << c.fault;
    }
}

TEST_F(PsSimEndToEnd, aPluginThatNeverAnswersTimesOut)
{
    VirtualTimerService clock;
    clock.install();
    SimProcess sim({QStringLiteral("--fault"), QStringLiteral("no-answer")});
    auto client = makeClient(sim.port());
    const PSCmdEntity cmd = command(EnumPSCmd::getImage);
    std::optional<PSCmdResponseEntity> answer;
    bool done = false;
    auto running = [](PSClient &c, PSCmdEntity command, std::optional<PSCmdResponseEntity> &out, bool &finished) -> QCoro::Task<> {
        out = (co_await c.doCommand(std::move(command))).response;
        finished = true;
    }(*client, cmd, answer, done);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return awaitingAnswers(clock, 1); }, 10000));
    // The plug-in did its work; only the answer is missing.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(cmd.params.outputFolder + ExportFolder::maskFile); }, 10000));
    clock.advance(35000);
    TestSupport::drainEvents();
    EXPECT_FALSE(done);
    clock.advance(200);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }, 30000));
    EXPECT_EQ(answer, PSCmdResponseEntity::local(-2001));
}

// The plug-in's own port may be held by Photoshop, by a demo or by the simulator of a test running
// beside this one: a test's simulator takes a free port of its own.
TEST_F(PsSimEndToEnd, simulatorStartsWhileThePluginPortIsTaken)
{
    QTcpServer plugin;
    // Should another program hold the port already, it is just as taken.
    plugin.listen(QHostAddress::LocalHost, quint16(Constants::psPort()));
    SimProcess sim({});
    ASSERT_GT(sim.port(), 0);
    EXPECT_NE(sim.port(), Constants::psPort());
    auto client = makeClient(sim.port());
    EXPECT_EQ(run(*client, command(EnumPSCmd::getConfig)).response->code, 1);
}

TEST_F(PsSimEndToEnd, noPluginGivesNotSentAtOnce)
{
    VirtualTimerService clock;
    clock.install();
    SimProcess sim({QStringLiteral("--fault"), QStringLiteral("not-listening")});
    ASSERT_GT(sim.port(), 0);
    auto client = makeClient(sim.port());
    EXPECT_EQ(run(*client, command(EnumPSCmd::getConfig)).response, PSCmdResponseEntity::local(-2000));
}

// A path is data: quotes, backslashes, line breaks and placeholder-like text in it reach the
// plug-in as the same text, and the files land in exactly that folder.
TEST_F(PsSimEndToEnd, awkwardPathsReachThePluginAsTheyAre)
{
    SimProcess sim({QStringLiteral("--record"), record.path()});
    auto client = makeClient(sim.port());
    const QString pid = QStringLiteral("gen \"quoted\" \\back\\slash 'single' ${DEBUG} */ </x>\nline two 山水");
    PSCmdEntity cmd = command(EnumPSCmd::getImage, pid);
    ASSERT_TRUE(cmd.params.outputFolder.contains(pid));
    const auto answer = run(*client, cmd).response;
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->code, 1);
    EXPECT_TRUE(QFile::exists(cmd.params.outputFolder + ExportFolder::originFile));
    EXPECT_TRUE(QFile::exists(cmd.params.outputFolder + ExportFolder::maskFile));
    const Json config = readJson(cmd.params.outputFolder + ExportFolder::configFile);
    EXPECT_EQ(config["extra_data"]["pid"], pid.toStdString());
}
