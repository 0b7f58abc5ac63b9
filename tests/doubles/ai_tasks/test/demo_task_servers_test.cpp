// The demo's backend program also serves the generation machine the backend assigns and the
// private task server the login data names, so both engines work against it in the demo.
#include "backend_double.h"
#include "task_double_client.h"

#include "support/test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using Client = TaskDoubleClient;

// Starts the real program as a child process and talks to it over HTTP, so the routes are checked
// as the demo wires them. The steps build on each other: the login yields the private host, the
// submission to the backend yields the id that is polled, and the private submission yields its
// own id.
TEST(DemoTaskServersTest, theBackendProgramServesTheMachineAndThePrivateTaskServer)
{
    QProcess program;
    // Port 0 lets the system choose a free port, so every address below is built from the base
    // that startDouble returns.
    const QString base = TestSupport::startDouble(program, QStringLiteral(PIXVANE_BACKEND_DOUBLE_PROGRAM),
                                                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--queue"),
                                                   QStringLiteral("3"), QStringLiteral("--private-outcome"), QStringLiteral("fails")});
    ASSERT_FALSE(base.isEmpty());
    const BackendDouble::User user = BackendDouble::demoUser();

    Client client;
    const Json login = client.postForm(base + QStringLiteral("/pixvane/api/user/login"),
                                       {{"login_type", "1"}, {"account", user.account}, {"password", user.password}})
                           .json();
    EXPECT_EQ(login["data"]["group_config"]["host"], (base + QStringLiteral("/private")).toStdString());

    const Json submitted = client.postForm(base + QStringLiteral("/pixvane/api/aiTask/submit"),
                                           {{"type", "pixvane_txt2img"},
                                            {"data", Client::base64JsonText(Json{{"type", "fast"}, {"prompt", "x"}})},
                                            {"token", user.token}})
                               .json();
    // Stop here on a refusal, because its data is null and there would be no task id to poll with.
    ASSERT_EQ(submitted["code"], 1) << submitted.dump();
    // The queue runs in real time: the task still waits, and the machine does not know it yet.
    const Json detail = client.postForm(base + QStringLiteral("/pixvane/api/aiTask/taskInfo"),
                                        {{"task_id", QString::fromStdString(submitted["data"]["task_id"])}, {"token", user.token}})
                            .json();
    EXPECT_EQ(detail["data"]["wait_count"], 3);
    // The machine reports an unknown task inside a JSON answer, as task_id -1, so the body is
    // checked and not the HTTP status.
    EXPECT_EQ(client.postJson(base + QStringLiteral("/machine/api/aiTask/taskInfo"), Json{{"task_id", "task-1"}}).json()["task_id"], -1);

    // The private server takes its submission without a token, and a txt2img descriptor needs no
    // picture.
    const Client::Reply accepted = client.postForm(
        base + QStringLiteral("/private/task/submit"),
        {{"task_type", "pixvane_txt2img"}, {"detail", Client::base64JsonText(Json{{"prompt", "x"}, {"width", 64}, {"height", 64}})}});
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    const Json queued = client.get(base + QStringLiteral("/private/task/info?task_id=")
                                   + QString::fromStdString(accepted.json()["data"]["task_id"]))
                            .json();
    EXPECT_EQ(queued["data"]["progress"], 0);
    EXPECT_EQ(queued["data"]["wait_count"], 3);

    // The server does not end by itself. If an ASSERT above returns early, these lines are skipped
    // and the destructor of QProcess kills the program.
    program.kill();
    program.waitForFinished();
}

TEST(DemoTaskServersTest, anUnknownOutcomeStopsTheProgram)
{
    QProcess program;
    program.start(QStringLiteral(PIXVANE_BACKEND_DOUBLE_PROGRAM), {QStringLiteral("--machine-outcome"), QStringLiteral("explodes")});
    // The exit code means something only after the process has ended. The ten seconds bound the
    // case where the program accepts the outcome and goes on serving.
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 2);
}

} // namespace
