/*
 * Drives the private engine against a double of its task server, from submission through polling
 * to the saved picture, and checks what must be refused before a request leaves. The double
 * records the requests, and tests set its outcome, route faults or canned answers before the call
 * they are meant for. The poll loop carries figures from one answer into the next query, as the
 * server expects. Changes to the host address or the console switch last until they are set again,
 * so the order of steps within a test matters.
 */
#include "task_engine_fixture.h"

#include "core/constants.h"
#include "net/cancel_token.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Op = AIOperateKey;
using TaskOutcome = PrivateTaskDouble::Outcome;

class PrivateEngineTest : public TaskEngineFixture {
protected:
    // The console switch is global, so it is reset here, where it also happens after a failed
    // assertion; left on, it would make later tests write request logs.
    void TearDown() override
    {
        Constants::setLogConsoleForTests(false);
        TaskEngineFixture::TearDown();
    }

    // Both readers need a result that carries data of the matching type: std::get throws on the
    // other type, and a missing value must not be dereferenced. Check isSuc() first.
    QString taskIdOf(const AITaskResult &result) { return std::get<AiTaskInfo>(*result.data).taskId; }
    AiTaskDetail detailOf(const AITaskResult &result) { return std::get<AiTaskDetail>(*result.data); }

    // Polls as the drivers do, sending back the last state, until the task ends or `limit` polls.
    QList<AITaskResult> pollUntilEnd(const QString &taskId, int limit = 8)
    {
        QList<AITaskResult> polls;
        // The first query holds only the id; last_total and last_time join after the first answer,
        // in the order the address is later checked for.
        Json query{{"task_id", taskId.toLongLong()}};
        for (int poll = 0; poll < limit; ++poll) {
            polls << run(privateEngine->aiProgress(query));
            // The failed answer is already in the list, so the caller finds it with last().
            if (!polls.last().isSuc())
                break;
            const AiTaskDetail detail = detailOf(polls.last());
            // Progress is a percentage here: 100 or more means finished, below 0 means failed.
            // Both arrive as successful polls, so isSuc() alone does not end the loop.
            if (detail.progress >= 100 || detail.progress < 0)
                break;
            query["last_total"] = detail.total;
            query["last_time"] = detail.time;
        }
        return polls;
    }
};

// Takes every operation listed for the private server through its whole life: the form that is
// sent, the polls, and the saved picture compared with the one the double made for that task.
TEST_F(PrivateEngineTest, aTaskLivesFromSubmissionToItsPicture)
{
    for (const OperationCase &c : operationCases(AIEngineKind::private_server)) {
        SCOPED_TRACE(AIOperateKeyExtension::name(c.op).toStdString());
        const AITaskResult submitted = run(privateEngine->aiFunc(c.op, requestMap(), nullptr));
        ASSERT_TRUE(submitted.isSuc()) << submitted.msg.toStdString();
        EXPECT_TRUE(PrivateEngine::isTaskId(taskIdOf(submitted)));
        EXPECT_EQ(std::get<AiTaskInfo>(*submitted.data).outputName, "");
        EXPECT_FALSE(submitted.params);
        EXPECT_FALSE(submitted.body);
        // The double keeps the requests of all operations run so far, so the latest one belongs to
        // this round.
        const RecordedRequest submission = group->requests(PrivateTaskDouble::submitRoute).last();
        EXPECT_EQ(submission.formValue("task_type"), c.type);
        EXPECT_TRUE(submission.header("content-type").startsWith("application/x-www-form-urlencoded"));
        // The job's own fields, no common parameters and no token.
        EXPECT_EQ(submission.form().size(), 2);
        const Json received = group->details().last();
        // The type travels as the form field task_type and must not be repeated inside the job's
        // details.
        EXPECT_FALSE(received.contains("type"));
        // Each slot is a JSON pointer into the details, which lets a picture nested deep in the
        // job be checked like one at the top.
        for (const auto &[slot, picture] : c.filled)
            EXPECT_EQ(received.at(Json::json_pointer(slot)), pictureOf(picture)) << slot;

        const QList<AITaskResult> polls = pollUntilEnd(taskIdOf(submitted));
        // Two polls are the least that show both an unfinished and a finished answer, and only the
        // second one sends last_total and last_time.
        ASSERT_GE(polls.size(), 2);
        EXPECT_LT(detailOf(polls.first()).progress, 1);
        EXPECT_EQ(detailOf(polls.first()).output, "");
        const AiTaskDetail done = detailOf(polls.last());
        ASSERT_GE(done.progress, 100);
        const RecordedRequest lastPoll = group->requests(PrivateTaskDouble::infoRoute).last();
        // value() gives an empty pair when the query is too short, so a missing parameter fails
        // the check instead of crashing the test.
        EXPECT_EQ(lastPoll.query().value(0).first, "task_id");
        EXPECT_EQ(lastPoll.query().value(1).first, "last_total");
        EXPECT_EQ(lastPoll.query().value(2).first, "last_time");

        const QString saved = exportPath("temp_ai.png");
        // All operations save under the same name; without this, the picture of the previous round
        // could pass for this one.
        QFile::remove(saved);
        ASSERT_TRUE(run(PrivateEngine::saveOutput(done, saved)).isSuc());
        // QImage equality also compares the pixel format, so both sides are converted first.
        EXPECT_EQ(QImage(saved).convertToFormat(QImage::Format_ARGB32),
                  PrivateTaskDouble::resultOf(*group->task(taskIdOf(submitted))).convertToFormat(QImage::Format_ARGB32));
    }
}

// Goes through the ways a task can go wrong: finished without a usable picture, reported as
// failed, refused at submission, and a poll that gets no proper answer.
TEST_F(PrivateEngineTest, whatTheTaskServerReportsAsFailedNeverReadsAsSuccess)
{
    group->setOutcome(TaskOutcome::emptyOutput);
    AITaskResult submitted = run(privateEngine->aiFunc(Op::text_to_pic, requestMap(), nullptr));
    ASSERT_TRUE(submitted.isSuc());
    const AiTaskDetail empty = detailOf(pollUntilEnd(taskIdOf(submitted)).last());
    // The task counts as finished although it has no picture, so progress alone does not prove
    // success; saving has to notice.
    EXPECT_GE(empty.progress, 100);
    const QString saved = exportPath("temp_ai.png");
    EXPECT_FALSE(run(PrivateEngine::saveOutput(empty, saved)).isSuc());
    // Keeps the finished state and changes only the output, so the refusal must come from the text
    // not being a usable picture.
    AiTaskDetail broken = empty;
    broken.output = QStringLiteral("iVBORw0KGgo=");
    EXPECT_FALSE(run(PrivateEngine::saveOutput(broken, saved)).isSuc());
    // Neither failed attempt may leave a file behind that a later step could take for the result.
    EXPECT_FALSE(QFile::exists(saved));

    group->setOutcome(TaskOutcome::fails);
    submitted = run(privateEngine->aiFunc(Op::text_to_pic, requestMap(), nullptr));
    ASSERT_TRUE(submitted.isSuc());
    // The poll itself succeeds here; the task's failure is carried by the progress of -1.
    EXPECT_EQ(detailOf(pollUntilEnd(taskIdOf(submitted)).last()).progress, -1);

    for (RouteFault fault : {RouteFault::status500, RouteFault::notJson, RouteFault::closeWithoutAnswer}) {
        group->setFault(PrivateTaskDouble::submitRoute, fault);
        const AITaskResult refused = run(privateEngine->aiFunc(Op::text_to_pic, requestMap(), nullptr));
        EXPECT_EQ(refused.code, AIResultCode::fail) << int(fault);
        EXPECT_FALSE(refused.data) << int(fault);
    }
    // Faults stay until they are replaced, so the submit route is restored before the poll route
    // is broken.
    group->setFault(PrivateTaskDouble::submitRoute, RouteFault::none);
    group->setFault(PrivateTaskDouble::infoRoute, RouteFault::status404);
    EXPECT_EQ(run(privateEngine->aiProgress(Json{{"task_id", 1001}})).msg, "data is null");
}

// The cancellation handle of aiFunc reaches the submission: the cloud reads it as no answer, the
// private engine as cancelled, and neither as a task.
TEST_F(PrivateEngineTest, aCancelledSubmissionIsNoTask)
{
    auto token = std::make_shared<CancelToken>();
    // Cancelled before either call, so both engines must stop before sending, as the empty request
    // lists at the end confirm.
    token->cancel();
    const AITaskResult cancelled = run(privateEngine->aiFunc(Op::text_to_pic, requestMap(), token));
    EXPECT_EQ(cancelled.code, AIResultCode::cancel);
    // The engine holds on to the very token it was given, not a new one.
    EXPECT_EQ(privateEngine->cancelToken(), token);
    const AITaskResult cloudCancelled = run(cloud->aiFunc(Op::text_to_pic, requestMap(), token));
    EXPECT_EQ(cloudCancelled.code, AIResultCode::fail);
    EXPECT_EQ(cloudCancelled.msg, "data is null");
    EXPECT_TRUE(group->requests(PrivateTaskDouble::submitRoute).isEmpty());
    EXPECT_TRUE(backend->requests("api/aiTask/submit").isEmpty());
}

// An operation without a job on this server fails with the message "def" before any request is
// made, and an empty host address passes the connection check without contacting the task server.
TEST_F(PrivateEngineTest, operationsTheServerDoesNotRunSendNothing)
{
    for (Op op : {Op::fix_hd, Op::ai_matting}) {
        const AITaskResult result = run(privateEngine->aiFunc(op, requestMap(), nullptr));
        EXPECT_EQ(result.code, AIResultCode::fail);
        EXPECT_EQ(result.msg, "def");
    }
    EXPECT_TRUE(group->requests(PrivateTaskDouble::submitRoute).isEmpty());
    privateHost.clear();
    EXPECT_TRUE(run(privateEngine->tryConnect()).isSuc());
    // The server also records requests outside the task server's path, so the list need not be
    // empty; only its last entry is checked.
    EXPECT_TRUE(server.requests().isEmpty() || !server.requests().last().path.startsWith("/group"));
}

TEST_F(PrivateEngineTest, onlyDigitTaskIdsAndPlainWebAddressesGoIntoARequest)
{
    // Counted once up front: none of the ids or host addresses tried below may raise it.
    const int before = int(server.requests().size());
    // Extra query text, a path step, a trailing space, an empty text, a negative number, a
    // fraction and null: each would change or break the address if it were pasted in.
    for (const Json &id : {Json("17&last_total=1"), Json("../17"), Json("17 "), Json(""), Json(-3), Json(17.5), Json()}) {
        const AITaskResult polled = run(privateEngine->aiProgress(Json{{"task_id", id}}));
        EXPECT_FALSE(polled.isSuc()) << id.dump();
    }
    const QString origin = server.baseUrl();
    // In turn: login data in the address, a scheme other than http, an address that already has a
    // query, and no address at all.
    for (const QString &host : {QString(origin).replace("http://", "http://user:pw@") + "/group",
                                QString(origin).replace("http://", "file://") + "/group", origin + "/group?x=",
                                QString()}) {
        privateHost = host;
        EXPECT_FALSE(run(privateEngine->aiFunc(Op::text_to_pic, requestMap(), nullptr)).isSuc()) << host.toStdString();
        // The id 1001 is well formed, so only the host address can be the reason for the refusal.
        EXPECT_FALSE(run(privateEngine->aiProgress(Json{{"task_id", 1001}})).isSuc()) << host.toStdString();
    }
    EXPECT_EQ(server.requests().size(), before);

    // The id the server answers must be digits too: it goes into the next poll's address.
    privateHost = group->baseUrl();
    // The bare number 12 is refused too: the server must answer the id as text, whereas a poll
    // request also accepts a whole number.
    for (const Json &id : {Json("12&x=1"), Json(12), Json()}) {
        // The envelope says 200, so the answer reads as a success in everything but the id.
        group->setAnswer(PrivateTaskDouble::submitRoute,
                         HttpDoubleServer::Answer{200, "application/json",
                                                  QByteArray::fromStdString(Json{{"code", 200}, {"data", {{"task_id", id}}}}.dump())});
        const AITaskResult submitted = run(privateEngine->aiFunc(Op::text_to_pic, requestMap(), nullptr));
        EXPECT_EQ(submitted.code, AIResultCode::fail) << id.dump();
        EXPECT_FALSE(submitted.data) << id.dump();
    }
}

// Where a picture lies decides whether it may be sent: an absolute path outside the allowed
// folders and a relative path are both refused, until the user's pick opens that one path.
TEST_F(PrivateEngineTest, aPictureOutsideTheProgramsFoldersIsNotSent)
{
    QTemporaryDir elsewhere;
    // A copy of a picture that is otherwise fit to send, so only its location can cause the
    // refusal.
    ASSERT_TRUE(QFile::copy(exportPath("img.png"), elsewhere.filePath("secret.png")));
    Json request = requestMap();
    request["img"] = elsewhere.filePath("secret.png").toStdString();
    EXPECT_FALSE(run(privateEngine->aiFunc(Op::similarity_graph, request, nullptr)).isSuc());
    request["img"] = "relative/img.png";
    EXPECT_FALSE(run(privateEngine->aiFunc(Op::similarity_graph, request, nullptr)).isSuc());
    EXPECT_TRUE(group->requests(PrivateTaskDouble::submitRoute).isEmpty());

    // A picture the user picked may be sent from wherever it lies.
    gate->allowPicked(elsewhere.filePath("secret.png"));
    // The path refused above is now accepted, with the pick as the only change.
    request["img"] = elsewhere.filePath("secret.png").toStdString();
    EXPECT_TRUE(run(privateEngine->aiFunc(Op::similarity_graph, request, nullptr)).isSuc());
}

// A request log needs two things at once: the console switched on and an output folder among the
// program's own. Each is taken away in turn, and the submission itself still succeeds.
TEST_F(PrivateEngineTest, theRequestLogIsWrittenOnlyIntoTheProgramsFoldersWithTheConsoleOn)
{
    const auto logs = [](const QString &dir) { return QDir(dir).entryList({"*_params.json"}, QDir::Files); };
    ASSERT_TRUE(run(privateEngine->aiFunc(Op::text_to_pic, requestMap(), nullptr)).isSuc());
    EXPECT_TRUE(logs(folder).isEmpty());

    Constants::setLogConsoleForTests(true);
    ASSERT_TRUE(run(privateEngine->aiFunc(Op::text_to_pic, requestMap(), nullptr)).isSuc());
    // Exactly one log: the run with the console off must have added none.
    ASSERT_EQ(logs(folder).size(), 1);
    QFile file(folder + "/" + logs(folder).first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const Json written = Json::parse(text.constBegin(), text.constEnd());
    EXPECT_EQ(written["task_type"], "pixvane_txt2img");
    // The details are logged as the same text that went into the form, not as a nested object, so
    // the log shows exactly what was sent.
    EXPECT_EQ(written["detail"], group->requests(PrivateTaskDouble::submitRoute).last().formValue("detail").toStdString());

    QTemporaryDir elsewhere;
    Json request = requestMap();
    // The console is still on, so the foreign output folder alone must keep the log from being
    // written.
    request["output"] = elsewhere.path().toStdString();
    ASSERT_TRUE(run(privateEngine->aiFunc(Op::text_to_pic, request, nullptr)).isSuc());
    EXPECT_TRUE(logs(elsewhere.path()).isEmpty());
}

TEST(AiTaskDetailTest, thePollAnswerIsReadStrictly)
{
    const Json queued = Json::parse(R"({"total": 3, "progress": 0, "sort": 2, "time": 95, "output": null, "wait_count": 2})");
    const AiTaskDetail detail = AiTaskDetail::fromJson(queued);
    // The values stand in the order total, progress, sort, time, output, wait count; a null output
    // reads as an empty text.
    EXPECT_EQ(detail, (AiTaskDetail{3, 0, 2, 95, QString(), 2}));
    Json noWait = queued;
    // The wait count may be left out and then reads as 0, unlike "sort", whose absence throws
    // below.
    noWait.erase("wait_count");
    EXPECT_EQ(AiTaskDetail::fromJson(noWait).waitCount, 0);
    // Each case spoils one field of a valid answer: digits as text, a fraction, a null, a number
    // as output. The wait count may be absent, but when present it must be a number.
    for (const auto &[key, value] : {std::pair{"total", Json("3")}, {"progress", Json(0.5)}, {"time", Json()},
                                     {"output", Json(7)}, {"wait_count", Json("2")}}) {
        Json bad = queued;
        bad[key] = value;
        EXPECT_THROW(AiTaskDetail::fromJson(bad), std::exception) << key;
    }
    Json missing = queued;
    missing.erase("sort");
    EXPECT_THROW(AiTaskDetail::fromJson(missing), std::exception);
}

} // namespace
