// The backend's cloud task routes as the cloud engine and its drivers meet them: a submission
// that queues a task, polls that see the queue count down on the backend's clock until a machine
// is assigned, deletion, and the refusals of a real backend (token, fields, unknown task).
#include "backend_double.h"
#include "task_double_client.h"

#include <gtest/gtest.h>

namespace {

using Client = TaskDoubleClient;
using Pairs = RecordedRequest::Pairs;

// The clock is handed to the backend by pointer, so it is declared first and outlives it; the
// tests move time through it.
class BackendTaskRoutesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // The envelope of a POST with the window's common parameters after the route's own fields.
    Json post(const QString &endpoint, Pairs fields, const QString &token = BackendDouble::demoUser().token)
    {
        fields += Pairs{{"appversion", "12"}, {"version_name", "0.4.0"}, {"platform", "mac"}, {"os", "mac"}, {"lang", "zh_CN"}};
        // A null token leaves the parameter out altogether, while an empty but non-null one would
        // still be sent. The "no token" case relies on this.
        if (!token.isNull())
            fields.append({QStringLiteral("token"), token});
        const Client::Reply reply = client.postForm(server.baseUrl() + QStringLiteral("/pixvane/") + endpoint, fields);
        // Refusals come with status 200 as well; what went wrong is in the envelope's "code" and
        // "msg".
        EXPECT_EQ(reply.status, 200);
        return reply.json();
    }
    // The descriptor's own "type" is "fast"; the form field beside it names the kind of task.
    Json submit(const QString &type = QStringLiteral("pixvane_txt2img"), const Json &descriptor = descriptorOf())
    {
        return post(QStringLiteral("api/aiTask/submit"), {{"type", type}, {"data", Client::base64JsonText(descriptor)}});
    }
    Json poll(const Pairs &query) { return post(QStringLiteral("api/aiTask/taskInfo"), query); }
    // Static because it serves as a default argument of submit, where a non-static member could
    // not be called.
    static Json descriptorOf() { return Json{{"type", "fast"}, {"prompt", "a cat"}, {"width", 512}, {"height", 512}}; }

    HttpDoubleServer server;
    DoubleClock clock;
    BackendDouble backend{server, &clock};
    Client client;
};

// Follows one task through the queue on a clock moved by hand, comparing the whole detail at each
// step.
TEST_F(BackendTaskRoutesTest, aTaskWaitsInTheQueueUntilAMachineIsAssigned)
{
    // Polls must not move time here, or the advances in the steps below would not add up.
    clock.setStepPerPollMs(0);
    backend.setQueue(3, 4);
    backend.setMachineBase(QStringLiteral("http://127.0.0.1:9/machine"));
    const Json submitted = submit();
    ASSERT_EQ(submitted["code"], 1) << submitted.dump();
    const std::string id = submitted["data"]["task_id"];
    EXPECT_EQ(submitted["data"]["output_name"], id + ".png");
    // Looks behind the routes to see that the descriptor survived base64 and parsing unchanged.
    const BackendDouble::CloudTask *task = backend.task(QString::fromStdString(id));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->descriptor, descriptorOf());
    EXPECT_EQ(task->type, "pixvane_txt2img");

    struct Step {
        qint64 advanceMs;
        int waitCount;
        int time;
        int progress;
        bool assigned;
    };
    // Three places at four seconds each make 12 seconds. After 4 there are 8 left and two places;
    // after 7.5 there are 4.5 left, shown as 5, still two places; at 12 the queue is empty and a
    // machine is assigned. A minute later nothing has changed.
    const Step steps[] = {{0, 3, 12, 0, false}, {4000, 2, 8, 0, false}, {3500, 2, 5, 0, false},
                          {4500, 0, 0, 1, true}, {60'000, 0, 0, 1, true}};
    // The first poll goes without the last_ fields, the later ones with them, so both forms are
    // covered.
    Pairs query{{"task_id", QString::fromStdString(id)}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.advanceMs);
        clock.advance(step.advanceMs);
        const Json reply = poll(query);
        ASSERT_EQ(reply["code"], 1) << reply.dump();
        const Json &detail = reply["data"];
        EXPECT_EQ(detail["total"], 4);
        EXPECT_EQ(detail["wait_count"], step.waitCount);
        // "sort" repeats the wait count at every step.
        EXPECT_EQ(detail["sort"], step.waitCount);
        EXPECT_EQ(detail["time"], step.time);
        // Progress goes to 1 on assignment and stays there, and the output stays empty: in these
        // steps the backend reports nothing of the machine's own progress.
        EXPECT_EQ(detail["progress"], step.progress);
        EXPECT_EQ(detail["output"], "");
        EXPECT_EQ(detail["al_api"], step.assigned ? "http://127.0.0.1:9/machine" : "");
        EXPECT_EQ(detail["al_token"], step.assigned ? "mach-secret-0b9e4d71c2" : "");
        // The next poll carries this detail back, as the drivers send it.
        query = {{"task_id", QString::fromStdString(id)},
                 {"last_total", QString::number(detail["total"].get<int>())},
                 {"last_time", QString::number(detail["time"].get<int>())},
                 {"last_wait_count", QString::number(detail["wait_count"].get<int>())}};
    }
}

TEST_F(BackendTaskRoutesTest, byDefaultEachPollStandsForFiveSecondsAndTheSecondFindsAMachine)
{
    HttpDoubleServer other;
    ASSERT_TRUE(other.listen());
    // Built without a clock, so the backend's default timing applies; the address and token of the
    // machine are defaults too.
    BackendDouble plain(other);
    const QString url = other.baseUrl() + QStringLiteral("/pixvane/api/aiTask/");
    // The window's common parameters are left out here, and the submission is still taken.
    const Json submitted = client.postForm(url + QStringLiteral("submit"),
                                           {{"type", "pixvane_upscale"}, {"data", Client::base64JsonText(descriptorOf())},
                                            {"token", BackendDouble::demoUser().token}})
                               .json();
    const Pairs query{{"task_id", QString::fromStdString(submitted["data"]["task_id"])}, {"token", BackendDouble::demoUser().token}};
    const Json first = client.postForm(url + QStringLiteral("taskInfo"), query).json();
    // The first poll finds one place left; five seconds later the queue is empty.
    EXPECT_EQ(first["data"]["wait_count"], 1);
    EXPECT_EQ(first["data"]["al_api"], "");
    const Json second = client.postForm(url + QStringLiteral("taskInfo"), query).json();
    EXPECT_EQ(second["data"]["al_api"], (other.baseUrl() + QStringLiteral("/machine")).toStdString());
    EXPECT_EQ(second["data"]["al_token"], plain.machineToken().toStdString());
}

TEST_F(BackendTaskRoutesTest, aFailingTaskReportsProgressMinusOneOnceItLeavesTheQueue)
{
    // Set before the submission, so the task is made under this outcome.
    backend.setTaskOutcome(BackendDouble::TaskOutcome::fails);
    const std::string id = submit()["data"]["task_id"];
    // Still in the queue, where a task that will fail looks like any other. The fixture's clock
    // keeps its default step here, so the next poll is past the queue.
    EXPECT_EQ(poll({{"task_id", QString::fromStdString(id)}})["data"]["progress"], 0);
    const Json failed = poll({{"task_id", QString::fromStdString(id)}})["data"];
    EXPECT_EQ(failed["progress"], -1);
    // No machine is given to a failed task, so a client has nothing to hand it over to.
    EXPECT_EQ(failed["al_api"], "");
    EXPECT_EQ(failed["al_token"], "");
}

TEST_F(BackendTaskRoutesTest, aDeletedTaskIsGoneAndDeletingIsRepeatable)
{
    const QString id = QString::fromStdString(submit()["data"]["task_id"]);
    EXPECT_EQ(post(QStringLiteral("api/aiTask/taskDel"), {{"task_id", id}})["code"], 1);
    // The backend keeps the record and only marks it, which is why the pointer can be followed
    // here.
    EXPECT_TRUE(backend.task(id)->deleted);
    // A poll treats the marked task as missing, while a second deletion still answers 1, as does
    // one of an id that never existed.
    EXPECT_EQ(poll({{"task_id", id}})["code"], 0);
    EXPECT_EQ(post(QStringLiteral("api/aiTask/taskDel"), {{"task_id", id}})["code"], 1);
    EXPECT_EQ(post(QStringLiteral("api/aiTask/taskDel"), {{"task_id", "task-404"}})["code"], 1);
}

TEST_F(BackendTaskRoutesTest, refusesWhatTheBackendRefuses)
{
    // One good task supplies a valid id for the poll and delete cases, and shows at the end that
    // none of them touched it.
    const QString id = QString::fromStdString(submit()["data"]["task_id"]);
    const QString data = Client::base64JsonText(descriptorOf());
    struct Case {
        const char *name;
        const char *endpoint;
        Pairs fields;
        QString token;
        int code;
        const char *msg;
    };
    const QString good = BackendDouble::demoUser().token;
    // A bad or missing token gives 1002, which sets it apart from the 0 of the other refusals. The
    // table also covers base64 that is sound but holds an array, and a last_total of "3.5", which
    // is a number but not an integer.
    const Case cases[] = {
        {"submit, wrong token", "submit", {{"type", "pixvane_txt2img"}, {"data", data}}, QStringLiteral("tok-forged"), 1002, "登录已过期"},
        {"submit, no token", "submit", {{"type", "pixvane_txt2img"}, {"data", data}}, QString(), 1002, "登录已过期"},
        {"submit, no type", "submit", {{"data", data}}, good, 0, "参数错误"},
        {"submit, no data", "submit", {{"type", "pixvane_txt2img"}}, good, 0, "参数错误"},
        {"submit, unknown type", "submit", {{"type", "pixvane_matting"}, {"data", data}}, good, 0, "任务类型错误"},
        {"submit, data not base64", "submit", {{"type", "pixvane_txt2img"}, {"data", "{\"prompt\":1}"}}, good, 0, "参数错误"},
        {"submit, data not an object", "submit", {{"type", "pixvane_txt2img"}, {"data", Client::base64JsonText(Json::array())}}, good, 0,
         "参数错误"},
        {"poll, wrong token", "taskInfo", {{"task_id", id}}, QStringLiteral("tok-forged"), 1002, "登录已过期"},
        {"poll, no task id", "taskInfo", {}, good, 0, "参数错误"},
        {"poll, last_total not an integer", "taskInfo", {{"task_id", id}, {"last_total", "3.5"}}, good, 0, "参数错误"},
        {"poll, unknown task", "taskInfo", {{"task_id", "task-404"}}, good, 0, "任务不存在"},
        {"delete, wrong token", "taskDel", {{"task_id", id}}, QStringLiteral("tok-forged"), 1002, "登录已过期"},
        {"delete, no task id", "taskDel", {}, good, 0, "参数错误"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json reply = post(QStringLiteral("api/aiTask/") + QLatin1String(c.endpoint), c.fields, c.token);
        EXPECT_EQ(reply["code"], c.code);
        EXPECT_EQ(reply["msg"], c.msg);
        // A refusal carries null data, so a client must read the code before it reaches into the
        // data.
        EXPECT_TRUE(reply["data"].is_null());
    }
    // The deletion with a wrong token was refused before it could mark the task.
    EXPECT_FALSE(backend.task(id)->deleted);
    EXPECT_EQ(backend.task(QStringLiteral("task-2")), nullptr);
    // Seven refused submissions and the good one at the start: refused requests are recorded as
    // well.
    EXPECT_EQ(backend.requests(QStringLiteral("api/aiTask/submit")).size(), 8);
}

} // namespace
