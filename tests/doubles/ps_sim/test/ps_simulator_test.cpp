// The simulator as the program meets it: a JsxCommand server that checks each command the way the
// plug-in does before it runs anything.
#include "ps_simulator.h"

#include "photoshop_bridge_services.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>

#include <gtest/gtest.h>

namespace {

// Sends one command over a channel of its own and waits for the answer. A failed call is noted as
// a test failure, yet the response is still returned, so the caller carries on.
DoCommandResponse send(int port, const std::string &cmd, const std::string &content, const std::string &parameter)
{
    auto stub = JsxCommand::NewStub(grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
    grpc::ClientContext context;
    // gRPC takes a point in time, not a duration. Without it a server that does not answer would
    // hang the test.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    DoCommandRequest request;
    request.set_cmd(cmd);
    request.set_content(content);
    request.set_parameter(parameter);
    DoCommandResponse response;
    EXPECT_TRUE(stub->DoCommand(&context, request, &response).ok());
    return response;
}

// A file that cannot be opened gives an empty array, so the caller's comparison fails instead of
// the test stopping here.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a simulator that records into `recordDir` until it has run `scripts`, then ends it.
void recordRun(const QString &recordDir, const std::vector<std::string> &scripts)
{
    // The simulator lives only inside this function, so a second call with the same folder starts
    // a new one after the first is gone. The ASSERT macros return from this helper alone, and the
    // calling test goes on.
    PsSimulator::Options options;
    options.recordDir = recordDir;
    PsSimulator sim(options);
    ASSERT_TRUE(sim.start(0));
    for (const std::string &script : scripts)
        ASSERT_EQ(send(sim.port(), "jsx", script, "").result(), 0);
    // A result of 0 says that the script was accepted, not that it has run, so the queue must
    // drain before the simulator is destroyed.
    ASSERT_TRUE(sim.waitIdle(10000));
}

} // namespace

TEST(PsSimulator, refusesCommandsThePluginDoesNotRun)
{
    PsSimulator sim({});
    ASSERT_TRUE(sim.start(0));
    const std::string script = "app.activeDocument.selection.deselect();";
    struct Case {
        const char *cmd;
        const char *parameter;
        int result;
    };
    // The command name is matched with its case, and even an empty JSON object as parameter is
    // refused. The accepted case is there to show that the script itself was not the reason.
    const Case cases[] = {
        {"js", "", PsSimulator::refusedCode},
        {"JSX", "", PsSimulator::refusedCode},
        {"jsx", "{}", PsSimulator::refusedCode},
        {"jsx", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(send(sim.port(), c.cmd, script, c.parameter).result(), c.result) << c.cmd << " " << c.parameter;
    ASSERT_TRUE(sim.waitIdle(10000));
    // Only the accepted command ran.
    EXPECT_EQ(sim.scripts().size(), 1);
    ASSERT_EQ(sim.runs().size(), 1);
    EXPECT_TRUE(sim.runs()[0].completed);
    EXPECT_TRUE(sim.snapshot().active()->selection().isNull());
}

TEST(PsSimulator, runsScriptsOneAtATimeInTheOrderTheyCame)
{
    PsSimulator sim({});
    ASSERT_TRUE(sim.start(0));
    // Each send() waits for its answer, so the scripts arrive in the order of the loop.
    for (int i = 0; i < 5; ++i)
        send(sim.port(), "jsx", "$.writeln(" + std::to_string(i) + ");", "");
    // A script started from inside the process joins the same queue and must not overtake those
    // that came over the network.
    sim.runScript(QStringLiteral("$.writeln('user');"));
    ASSERT_TRUE(sim.waitIdle(10000));
    // The comma at the end comes from the empty piece that the console keeps after the last line
    // end.
    EXPECT_EQ(sim.snapshot().console.join(QLatin1Char(',')), QStringLiteral("0,1,2,3,4,user,"));
}

// The demo starts the simulator again into the same record folder once the first one has gone;
// the folder keeps the scripts of both runs.
TEST(PsSimulator, startedAgainIntoItsRecordFolder_numbersOnAndKeepsTheEarlierScripts)
{
    QTemporaryDir record;
    ASSERT_TRUE(record.isValid());
    const QString scripts = record.filePath(QStringLiteral("scripts"));
    // The first run takes numbers 1 and 2. The second finds them in the folder and goes on with 3
    // instead of writing over 0001.jsx.
    recordRun(record.path(), {"$.writeln('first 1');", "$.writeln('first 2');"});
    recordRun(record.path(), {"$.writeln('second 1');"});

    EXPECT_EQ(QDir(scripts).entryList(QDir::Files),
              (QStringList{QStringLiteral("0001.jsx"), QStringLiteral("0002.jsx"), QStringLiteral("0003.jsx")}));
    EXPECT_EQ(contentOf(scripts + QStringLiteral("/0001.jsx")), "$.writeln('first 1');");
    EXPECT_EQ(contentOf(scripts + QStringLiteral("/0002.jsx")), "$.writeln('first 2');");
    EXPECT_EQ(contentOf(scripts + QStringLiteral("/0003.jsx")), "$.writeln('second 1');");
}

// Numbers on from the highest script kept, whatever else the folder holds.
TEST(PsSimulator, recordFolderWithGapsAndOtherFiles_numbersOnFromTheHighestScript)
{
    QTemporaryDir record;
    ASSERT_TRUE(record.isValid());
    const QString scripts = record.filePath(QStringLiteral("scripts"));
    ASSERT_TRUE(QDir().mkpath(scripts));
    // The numbers to count are 2 and 11. The others have no number or do not end in .jsx, so
    // neither 40 nor 50 may be taken for the highest.
    for (const char *name : {"0002.jsx", "0011.jsx", "notes.jsx", "0040.txt", "0050.jsx.bak"}) {
        QFile file(scripts + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    recordRun(record.path(), {"$.writeln('next');"});

    // One more than 11. The gap between 2 and 11 is not filled, so a higher number is a later
    // script.
    EXPECT_EQ(contentOf(scripts + QStringLiteral("/0012.jsx")), "$.writeln('next');");
    EXPECT_EQ(contentOf(scripts + QStringLiteral("/0002.jsx")), "kept");
    EXPECT_EQ(contentOf(scripts + QStringLiteral("/0011.jsx")), "kept");
}
