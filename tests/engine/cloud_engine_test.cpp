/*
 * Drives the cloud engine against doubles that record what the backend and the machine are sent. A
 * submission yields a task id and a descriptor, and polling the backend then yields the machine's
 * address and token. Those three values join the descriptor in one JSON body, which the hand-over,
 * the machine polls and the download all work from, so the steps have to run in that order. The
 * request parameters travel beside the body and supply the pictures at the hand-over. The failure
 * tests break one link of this chain and check what was sent, reported and left on disk.
 */
#include "task_engine_fixture.h"

#include "engine/engine_request_keys.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Op = AIOperateKey;
using Outcome = AiMachineDouble::Outcome;

class CloudEngineTest : public TaskEngineFixture {
protected:
    // Both helpers dereference `data` unchecked, and std::get throws when it holds another type,
    // so a test asserts isSuc() before it calls them.
    AiMachineDetail detailOf(const AITaskResult &result) { return std::get<AiMachineDetail>(*result.data); }
    QString taskIdOf(const AITaskResult &result) { return std::get<AiTaskInfo>(*result.data).taskId; }

    // Polls the machine until it reports 100 or more, a failure or `limit` polls; the last result.
    AITaskResult pollMachine(const AITaskResult &task, int limit = 6)
    {
        // With a `limit` of 0 no poll is made and this default result comes back.
        AITaskResult polled;
        for (int poll = 0; poll < limit; ++poll) {
            // The task id is read from the task's body, so the body must already have been
            // completed with "task_id"; a bare submission result is not enough.
            polled = run(cloud->aiMachineProgress(Json{{"task_id", (*task.body)["task_id"]}}, *task.body, *task.params));
            // isSuc() has to be tested first: the progress is read from `data`, which a failed
            // poll need not have. A negative progress is a successful poll about a failed task,
            // and it ends the loop as well.
            if (!polled.isSuc() || std::get<AIMachineProgress>(*polled.data).progress >= 100
                || std::get<AIMachineProgress>(*polled.data).progress < 0)
                break;
        }
        return polled;
    }

    int machineRequests() const
    {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            count += request.path.startsWith("/machine/") ? 1 : 0;
        return count;
    }
};

TEST_F(CloudEngineTest, aTaskLivesFromSubmissionThroughItsMachineToTheDownloadedPicture)
{
    for (const OperationCase &c : operationCases(AIEngineKind::server)) {
        SCOPED_TRACE(AIOperateKeyExtension::name(c.op).toStdString());
        const AITaskResult submitted = run(cloud->aiFunc(c.op, requestMap(), nullptr));
        ASSERT_TRUE(submitted.isSuc()) << submitted.msg.toStdString();
        const QString taskId = taskIdOf(submitted);
        // The result keeps the request map cut to the cloud's keys and the descriptor it sent.
        EXPECT_EQ(submitted.params, EngineRequestKeys::filter(AIEngineKind::server, c.op, requestMap()));
        ASSERT_TRUE(submitted.body);
        // The position of the key is checked here, not just its value: "type" has to open the
        // descriptor.
        EXPECT_EQ(submitted.body->begin().key(), "type");
        EXPECT_EQ((*submitted.body)["type"], "fast");
        const RecordedRequest submission = backend->requests("api/aiTask/submit").last();
        // Two different types travel in one submission: the form field names the operation, while
        // the descriptor's own "type" is "fast".
        EXPECT_EQ(submission.formValue("type"), c.type);
        ASSERT_TRUE(backend->task(taskId));
        // Comparing the dumped texts makes the order of the keys count as well as their values.
        EXPECT_EQ(backend->task(taskId)->descriptor.dump(), submitted.body->dump());

        // Queued first; the next poll, which sends back the last state, finds a machine.
        const AITaskResult queued = run(cloud->aiProgress(Json{{"task_id", taskId.toStdString()}}));
        ASSERT_TRUE(queued.isSuc());
        EXPECT_LT(detailOf(queued).progress, 1);
        EXPECT_FALSE(detailOf(queued).hasMachine());
        EXPECT_EQ(detailOf(queued).alApi, "");
        // Kept as a copy because the next poll has to send these three figures back; the check on
        // "last_time" below shows that the backend received the one from this answer.
        const AiMachineDetail last = detailOf(queued);
        const AITaskResult assigned = run(cloud->aiProgress(Json{{"task_id", taskId.toStdString()},
                                                                 {"last_total", last.total},
                                                                 {"last_time", last.time},
                                                                 {"last_wait_count", last.waitCount}}));
        ASSERT_TRUE(assigned.isSuc());
        ASSERT_TRUE(detailOf(assigned).hasMachine());
        EXPECT_EQ(backend->requests("api/aiTask/taskInfo").last().formValue("last_time"), QString::number(last.time));

        // The address and token exist only once a machine is assigned, so the descriptor is
        // completed here. The same body then serves the hand-over, the polls and the download.
        Json body = *submitted.body;
        body["al_api"] = detailOf(assigned).alApi.toStdString();
        body["al_token"] = detailOf(assigned).alToken.toStdString();
        body["task_id"] = taskId.toStdString();
        const AITaskResult handed = run(cloud->aiMachineFunc(c.op, body, *submitted.params));
        ASSERT_TRUE(handed.isSuc()) << handed.msg.toStdString();
        const RecordedRequest handOver = machine->requests(AiMachineDouble::submitRoute).last();
        EXPECT_EQ(handOver.json()["type"], c.type);
        const Json received = machine->handOvers().last();
        EXPECT_EQ(received["type"], "fast");
        EXPECT_EQ(received["task_id"], taskId.toStdString());
        // `slot` is a JSON pointer into the received job, so a picture can be looked up at any
        // depth; at() throws when the slot is absent instead of adding it.
        for (const auto &[slot, picture] : c.filled)
            EXPECT_EQ(received.at(Json::json_pointer(slot)), pictureOf(picture)) << slot;
        // For these two operations the picture must also be the last key of the job.
        if (c.op == Op::non_destructive || c.op == Op::fix_hd) {
            EXPECT_EQ(std::prev(received.end()).key(), "image");
        }

        // pollMachine() takes a whole result, so the submission is copied and given the completed
        // body; its parameters stay as they were.
        AITaskResult withMachine = submitted;
        withMachine.body = body;
        const AITaskResult done = pollMachine(withMachine);
        ASSERT_TRUE(done.isSuc());
        EXPECT_GE(std::get<AIMachineProgress>(*done.data).progress, 100);
        EXPECT_EQ(std::get<AIMachineProgress>(*done.data).taskId, taskId);

        const QString saved = exportPath("temp_ai.png");
        // Each operation saves to the same path. Without the removal, a picture left by the
        // previous round could be taken for this one's download.
        QFile::remove(saved);
        const AITaskResult downloaded = run(ServerEngine::downloadResult(NetX(), body, saved));
        ASSERT_TRUE(downloaded.isSuc()) << downloaded.msg.toStdString();
        // QImage's comparison also looks at the format, so both pictures are brought to ARGB32 and
        // only their pixels can differ.
        EXPECT_EQ(QImage(saved).convertToFormat(QImage::Format_ARGB32),
                  AiMachineDouble::resultOf(*machine->task(taskId)).convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(CloudEngineTest, whatTheMachineReportsAsFailedNeverReadsAsSuccess)
{
    struct Case {
        Outcome outcome;
        bool pollSucceeds;      // the last machine poll
        qint64 progress;        // its progress when it succeeds
        bool downloadSucceeds;
    };
    // A failure can show at two places. A forgotten or timed-out task already fails the poll; a
    // failed one is polled successfully with progress -1; with the last two the poll reaches 100
    // and only the download fails.
    const Case cases[] = {
        {Outcome::forgetsTask, false, 0, false},
        {Outcome::timesOut, false, 0, false},
        {Outcome::fails, true, -1, false},
        {Outcome::downloadMissing, true, 100, false},
        {Outcome::downloadEmpty, true, 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.outcome));
        machine->setOutcome(c.outcome);
        AITaskResult task = cloudTaskWithMachine(Op::text_to_pic);
        // The machine takes the job under each outcome, so the failure has to be noticed by the
        // later steps.
        ASSERT_TRUE(run(cloud->aiMachineFunc(Op::text_to_pic, *task.body, *task.params)).isSuc());
        const AITaskResult polled = pollMachine(task);
        EXPECT_EQ(polled.isSuc(), c.pollSucceeds);
        if (polled.isSuc())
            EXPECT_EQ(std::get<AIMachineProgress>(*polled.data).progress, c.progress);
        else
            EXPECT_EQ(polled.msg, "data is null");

        const QString saved = exportPath("temp_ai.png");
        QFile::remove(saved);
        const AITaskResult downloaded = run(ServerEngine::downloadResult(NetX(), *task.body, saved));
        EXPECT_EQ(downloaded.isSuc(), c.downloadSucceeds);
        EXPECT_FALSE(QFile::exists(saved));
    }
    // The caller is told only "data is null" for a failed poll; the reason is found in the log,
    // which is read once after all the outcomes have run.
    EXPECT_TRUE(capturedLog().contains("-2 timeout"));
}

TEST_F(CloudEngineTest, aDownloadThatIsNotAWholePictureLeavesTheFileAsItWas)
{
    AITaskResult task = cloudTaskWithMachine(Op::text_to_pic);
    ASSERT_TRUE(run(cloud->aiMachineFunc(Op::text_to_pic, *task.body, *task.params)).isSuc());
    QFile original(exportPath("img.png"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray png = original.readAll();
    // The second body starts as a valid PNG but is cut in half, so looking at the first bytes
    // would not reject it. The third holds a whole PNG behind a GIF signature.
    const QByteArray bodies[] = {"not a picture", png.left(png.size() / 2), "GIF89a" + png};
    for (const QByteArray &answer : bodies) {
        // Status and content type both announce a good picture, which leaves the bytes as the only
        // sign that something is wrong.
        machine->setAnswer(AiMachineDouble::downloadRoute, HttpDoubleServer::Answer{200, "image/png", answer});
        const QString saved = exportPath("temp_ai.png");
        {
            // The inner scope closes the file, so "earlier" is on disk before the download starts.
            QFile before(saved);
            ASSERT_TRUE(before.open(QIODevice::WriteOnly));
            before.write("earlier");
        }
        EXPECT_FALSE(run(ServerEngine::downloadResult(NetX(), *task.body, saved)).isSuc());
        QFile after(saved);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), "earlier");
    }
}

TEST_F(CloudEngineTest, aMachineAddressThatIsNotAPlainWebAddressGetsNeitherPictureNorToken)
{
    AITaskResult task = cloudTaskWithMachine(Op::repaint);
    const QString origin = server.baseUrl();
    // The first three are built from the double's own address. In the third, a route appended to
    // the text would end up in the value of `next` instead of the path.
    const QString addresses[] = {
        QString(origin).replace("http://", "http://user:pw@") + "/machine",
        QString(origin).replace("http://", "ftp://") + "/machine",
        origin + "/machine?next=",
        "http:///machine",
        "",
    };
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.toStdString());
        toasts.clear();
        Json body = *task.body;
        body["al_api"] = address.toStdString();
        // Counted after the task was set up, since its requests are recorded too; hand-over, poll
        // and download together must leave the number unchanged.
        const int before = int(server.requests().size());
        const AITaskResult handed = run(cloud->aiMachineFunc(Op::repaint, body, *task.params));
        EXPECT_FALSE(handed.isSuc());
        EXPECT_EQ(handed.msg, "data is null");
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(ServerEngine::handOverToast)});
        EXPECT_FALSE(run(cloud->aiMachineProgress(Json{{"task_id", body["task_id"]}}, body, *task.params)).isSuc());
        EXPECT_FALSE(run(ServerEngine::downloadResult(NetX(), body, exportPath("temp_ai.png"))).isSuc());
        EXPECT_EQ(server.requests().size(), before);
    }
}

TEST_F(CloudEngineTest, aHandOverWhosePictureCannotBeHadSendsNothing)
{
    AITaskResult task = cloudTaskWithMachine(Op::repaint);
    QTemporaryDir elsewhere;
    // A copy of the valid picture, so that its folder is the only thing wrong with it.
    ASSERT_TRUE(QFile::copy(exportPath("img.png"), elsewhere.filePath("img.png")));
    {
        QFile text(exportPath("notes.png"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
    }
    // In turn: a picture outside the export folder, a text file named like a picture, a required
    // mask that is absent, and a web address. A null value stands for removing the key.
    const std::pair<const char *, Json> changes[] = {
        {"img", elsewhere.filePath("img.png").toStdString()},
        {"img", exportPath("notes.png").toStdString()},
        {"img1_mask", nullptr},
        {"img", (server.baseUrl() + "/cdn/img.png").toStdString()},
    };
    for (const auto &[key, value] : changes) {
        SCOPED_TRACE(std::string(key) + " = " + value.dump());
        toasts.clear();
        Json params = *task.params;
        if (value.is_null())
            params.erase(key);
        else
            params[key] = value;
        const AITaskResult handed = run(cloud->aiMachineFunc(Op::repaint, *task.body, params));
        EXPECT_FALSE(handed.isSuc());
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(ServerEngine::handOverToast)});
        // The recorded requests are not cleared between the changes, so this covers the earlier
        // rounds as well.
        EXPECT_TRUE(machine->requests(AiMachineDouble::submitRoute).isEmpty());
    }
}

TEST_F(CloudEngineTest, aTaskIdReachesTheDownloadAddressOnlyAsItsValue)
{
    AITaskResult task = cloudTaskWithMachine(Op::text_to_pic);
    Json body = *task.body;
    // Unescaped, "&" would start a second task_id, "#" would cut the address short and "/../"
    // could change the path. The query must come back as a single pair holding the whole text.
    const std::string id = "7&task_id=8#/../../x y";
    body["task_id"] = id;
    EXPECT_FALSE(run(ServerEngine::downloadResult(NetX(), body, exportPath("temp_ai.png"))).isSuc());
    const RecordedRequest download = machine->requests(AiMachineDouble::downloadRoute).last();
    EXPECT_EQ(download.path, "/machine/api/aiTask/download");
    EXPECT_EQ(download.query(), (RecordedRequest::Pairs{{"task_id", QString::fromStdString(id)}}));
}

TEST_F(CloudEngineTest, theBackendsRefusalsAndOperationsWithoutATaskAreFailures)
{
    // Matting has no cloud task: it fails with its own message, "def", before anything is
    // submitted.
    const AITaskResult matting = run(cloud->aiFunc(Op::ai_matting, requestMap(), nullptr));
    EXPECT_EQ(matting.code, AIResultCode::fail);
    EXPECT_EQ(matting.msg, "def");
    EXPECT_TRUE(backend->requests("api/aiTask/submit").isEmpty());

    // The third answer carries a complete task but code 0. The fourth has code 1, but its id is
    // the number 5 where a string is needed. All four must give the same message and no data.
    const Json refusals[] = {
        Json{{"code", 1}, {"msg", "ok"}, {"data", nullptr}},
        Json{{"code", 1}, {"msg", "ok"}, {"data", "null"}},
        Json{{"code", 0}, {"msg", "no credit"}, {"data", {{"task_id", "5"}, {"output_name", ""}}}},
        Json{{"code", 1}, {"msg", "ok"}, {"data", {{"task_id", 5}, {"output_name", ""}}}},
    };
    for (const Json &envelope : refusals) {
        backend->setEnvelope("api/aiTask/submit", envelope);
        const AITaskResult refused = run(cloud->aiFunc(Op::text_to_pic, requestMap(), nullptr));
        EXPECT_EQ(refused.code, AIResultCode::fail) << envelope.dump();
        EXPECT_EQ(refused.msg, "data is null") << envelope.dump();
        EXPECT_FALSE(refused.data);
    }
    backend->setFault("api/aiTask/taskInfo", BackendDouble::Fault::status500);
    const AITaskResult poll = run(cloud->aiProgress(Json{{"task_id", "1"}}));
    EXPECT_EQ(poll.msg, "data is null");
}

TEST_F(CloudEngineTest, theConnectionCheckNeedsNoNetworkAndOffersTheOneCloudModel)
{
    // The count is compared at the end, so it covers the model queries and the model option as
    // well as the connection check.
    const int before = int(server.requests().size());
    ASSERT_TRUE(run(cloud->tryConnect()).isSuc());
    EXPECT_EQ(cloud->getConfig()->stableDiffusion.modelList,
              (QList<StableDiffusionModel>{{"Pixvane", "Pixvane-Model", "NULL"}}));
    EXPECT_EQ(run(cloud->getCurModel()).data, QStringLiteral("Pixvane-Model"));
    EXPECT_TRUE(run(cloud->setModelOption(Op::repaint)).isSuc());
    EXPECT_EQ(server.requests().size(), before);
}

// The log of a whole cloud task, with a machine whose answer repeats its token: neither the
// login token nor the machine's token is in it.
TEST_F(CloudEngineTest, noSecretOfACloudTaskReachesTheLog)
{
    const QString token = backend->machineToken();
    server.route("/echo/api/aiTask/submit", [token](const RecordedRequest &) {
        return HttpDoubleServer::Answer{200, "application/json", ("{\"msg\": \"accepted with " + token + "\"}").toUtf8()};
    });
    AITaskResult task = cloudTaskWithMachine(Op::art_fusion);
    ASSERT_TRUE(run(cloud->aiMachineFunc(Op::art_fusion, *task.body, *task.params)).isSuc());
    ASSERT_TRUE(pollMachine(task).isSuc());
    ASSERT_TRUE(run(ServerEngine::downloadResult(NetX(), *task.body, exportPath("temp_ai.png"))).isSuc());
    // The same job goes to the echo route, whose reply contains the token, so the token could
    // reach the log through an answer as well as through a request.
    Json echo = *task.body;
    echo["al_api"] = (server.baseUrl() + "/echo").toStdString();
    ASSERT_TRUE(run(cloud->aiMachineFunc(Op::art_fusion, echo, *task.params)).isSuc());

    const QString log = capturedLog();
    // These two checks show that replies and addresses were logged at all; with an empty log the
    // searches for secrets below would pass without proving anything.
    EXPECT_TRUE(log.contains("resp ==> "));
    EXPECT_TRUE(log.contains("/pixvane/api/aiTask/submit"));
    // Pictures fetched (the result) are not replies for the log.
    EXPECT_FALSE(log.contains("IHDR"));
    for (const QString &secret : {BackendDouble::demoUser().token, token}) {
        SCOPED_TRACE(secret.toStdString());
        EXPECT_FALSE(log.contains(secret));
    }
}

} // namespace
