// The simulator as the program meets it: a JsxCommand server that checks each command the way the
// plug-in does before it runs anything.
#include "ps_simulator.h"

#include "photoshop_bridge_services.h"

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>

#include <gtest/gtest.h>

namespace {

DoCommandResponse send(int port, const std::string &cmd, const std::string &content, const std::string &parameter)
{
    auto stub = JsxCommand::NewStub(grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    DoCommandRequest request;
    request.set_cmd(cmd);
    request.set_content(content);
    request.set_parameter(parameter);
    DoCommandResponse response;
    EXPECT_TRUE(stub->DoCommand(&context, request, &response).ok());
    return response;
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
    for (int i = 0; i < 5; ++i)
        send(sim.port(), "jsx", "$.writeln(" + std::to_string(i) + ");", "");
    sim.runScript(QStringLiteral("$.writeln('user');"));
    ASSERT_TRUE(sim.waitIdle(10000));
    EXPECT_EQ(sim.snapshot().console.join(QLatin1Char(',')), QStringLiteral("0,1,2,3,4,user,"));
}
