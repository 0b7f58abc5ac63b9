// The generation machine as the cloud engine meets it after the backend assigned it: the
// hand-over with the access token and every picture slot, the progress of the task on the
// machine's clock, the download of the finished picture, and each way the machine fails.
#include "ai_machine_double.h"
#include "task_double_client.h"

#include <gtest/gtest.h>

namespace {

using Client = TaskDoubleClient;
using Outcome = AiMachineDouble::Outcome;

// There is no mask key here; a caller that needs one adds it, as the outpainting branch of
// handOver does.
Json unit(const std::string &image, const std::string &module)
{
    return Json{{"input_image", image}, {"module", module}, {"model", nullptr}, {"pixel_perfect", true}};
}

// A cloud descriptor of `type` as the engine hands it over: its picture slots filled, then the
// three keys the driver adds.
Json handOver(const std::string &type, const std::string &picture, const std::string &prompt = "a red fox")
{
    // Width and height differ, so a result with the two swapped would fail the size checks.
    Json body{{"type", "fast"}, {"prompt", prompt}, {"negative_prompt", ""}, {"width", 96}, {"height", 64}};
    if (type == "pixvane_inpaint") {
        body["init_images"] = Json::array({picture});
        // An empty slot: the inpaint hand-overs below are accepted with this null, so a mask may
        // be left out.
        body["mask"] = nullptr;
        body["denoising_strength"] = 0.5;
    } else if (type == "pixvane_outpainting") {
        // Two units with three pictures between them: the first has an input and a mask, the
        // second only an input.
        Json a = unit(picture, "inpaint_only+lama");
        a["mask"] = Client::picture({32, 32}, Qt::white);
        body["alwayson_scripts"] = {{"controlnet", {{"args", {a, unit(picture, "reference_only")}}}}};
    } else if (type == "pixvane_sketch") {
        body["alwayson_scripts"] = {{"controlnet", {{"args", {unit(picture, "canny")}}}}};
    } else if (type == "pixvane_style") {
        body["alwayson_scripts"] = {{"controlnet", {{"args", {unit(picture, "ip-adapter_clip_sd15"), unit(picture, "canny")}}}}};
    } else if (type == "pixvane_upscale") {
        // This replaces the whole body, so an upscale has no prompt, width or height; its size
        // follows from the input and the factor 2.
        body = Json{{"type", "fast"}, {"upscaling_resize", 2}, {"upscaler_1", "R-ESRGAN 4x+"}};
    }
    // These come after the branches because the upscale branch throws away whatever was set before
    // it.
    body["al_api"] = "http://127.0.0.1/machine";
    body["al_token"] = "mach-secret-0b9e4d71c2";
    body["task_id"] = "task-7";
    if (type == "pixvane_upscale")
        body["image"] = picture;
    return body;
}

// Each test gets a fresh server, machine and client. The server is declared before the machine
// that is built on it, so it also outlives it.
class AiMachineDoubleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // The outer type names the kind of task; the descriptor inside has a "type" of its own, which
    // is "fast". The reply is returned unchecked, so each test asserts the status itself.
    Client::Reply submit(const std::string &type, const Json &body)
    {
        return client.postJson(machine.baseUrl() + QLatin1String(AiMachineDouble::submitRoute),
                               Json{{"type", type}, {"data", Client::base64Json(body)}});
    }
    // Unless a test sets the step to 0, a poll also moves the machine's clock, so the number of
    // polls a test makes matters. A wrong status is recorded but does not stop the test.
    Json poll(const std::string &taskId)
    {
        const Client::Reply reply = client.postJson(machine.baseUrl() + QLatin1String(AiMachineDouble::taskInfoRoute),
                                                    Json{{"task_id", taskId}});
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.json();
    }
    // The id goes into the address as it is, so one with a space or an ampersand is not found this
    // way; such a task needs the address from its poll.
    Client::Reply download(const QString &taskId)
    {
        return client.get(machine.baseUrl() + QLatin1String(AiMachineDouble::downloadRoute) + QStringLiteral("?task_id=") + taskId);
    }

    HttpDoubleServer server;
    AiMachineDouble machine{server, QStringLiteral("/machine")};
    Client client;
};

// Walks one task from hand-over to download by polls alone, then hands over two more to see what
// the picture depends on.
TEST_F(AiMachineDoubleTest, aHandedOverTaskRunsOnTheClockAndIsDownloadedAsAPictureOfItsSize)
{
    const std::string red = Client::picture({40, 40}, Qt::red);
    const Client::Reply accepted = submit("pixvane_txt2img", handOver("pixvane_txt2img", red));
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    EXPECT_EQ(accepted.json()["task_id"], "task-7");

    // Each poll stands for five seconds; the task runs for ten.
    const Json first = poll("task-7");
    EXPECT_EQ(first["task_id"], "task-7");
    // The first poll finds the task at its start, before its five seconds count: it reads 1, and
    // not 50.
    EXPECT_EQ(first["progress"], 1);
    EXPECT_TRUE(first["images"].empty());
    EXPECT_EQ(download("task-7").status, 404); // not finished yet
    // Five of the ten seconds have passed, hence 50. The early download in between has moved no
    // time.
    EXPECT_EQ(poll("task-7")["progress"], 50);
    const Json done = poll("task-7");
    EXPECT_EQ(done["progress"], 100);
    ASSERT_EQ(done["images"].size(), 1u);
    EXPECT_EQ(done["images"][0], (machine.baseUrl() + "/api/aiTask/download?task_id=task-7").toStdString());

    const Client::Reply picture = download(QStringLiteral("task-7"));
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    const QImage image = Client::decodePicture(picture.body);
    EXPECT_EQ(image.size(), QSize(96, 64));
    // QImage compares the pixel format as well as the pixels, and a decoded PNG may come back in
    // another format than the one drawn, so the expected picture is converted first.
    EXPECT_EQ(image, AiMachineDouble::resultOf(*machine.task(QStringLiteral("task-7"))).convertToFormat(image.format()));

    // The picture depends on the prompt and on nothing else of a text task.
    Json other = handOver("pixvane_txt2img", red, "a blue whale");
    other["task_id"] = "task-8";
    ASSERT_EQ(submit("pixvane_txt2img", other).status, 200);
    // Ten seconds is the whole run, so the task finishes here without a poll.
    machine.clock().advance(10'000);
    EXPECT_NE(Client::decodePicture(download(QStringLiteral("task-8")).body), image);
    Json same = handOver("pixvane_txt2img", red);
    same["task_id"] = "task-9";
    ASSERT_EQ(submit("pixvane_txt2img", same).status, 200);
    machine.clock().advance(10'000);
    // The same prompt under another task id gives the same pixels, so the id has no part in the
    // picture.
    EXPECT_EQ(Client::decodePicture(download(QStringLiteral("task-9")).body), image);
}

TEST_F(AiMachineDoubleTest, aTaskIdThatNeedsEscapingIsDownloadedThroughItsEncodedAddress)
{
    // With a step of 0 polls leave the clock alone, and only advance() moves the task on.
    machine.clock().setStepPerPollMs(0);
    // The empty picture goes nowhere: a txt2img body has no picture slot in handOver.
    Json body = handOver("pixvane_txt2img", {});
    body["task_id"] = "task 7&x=1";
    ASSERT_EQ(submit("pixvane_txt2img", body).status, 200);
    machine.clock().advance(10'000);
    const Json done = poll("task 7&x=1");
    ASSERT_EQ(done["images"].size(), 1u);
    const QString address = QString::fromStdString(done["images"][0]);
    // The space becomes %20, the ampersand %26 and the equals sign %3D, so the whole id stays the
    // value of one parameter.
    EXPECT_TRUE(address.endsWith(QStringLiteral("?task_id=task%207%26x%3D1")));
    EXPECT_FALSE(Client::decodePicture(client.get(address).body).isNull());
    EXPECT_EQ(download(QStringLiteral("task 7&x=1")).status, 404); // unescaped: the id is "task 7"
}

// Runs each kind of task that takes a picture twice, with inputs that differ only in colour, so a
// difference between the two results must come from the input.
TEST_F(AiMachineDoubleTest, everyPictureSlotIsDecodedAndTheInputShowsInTheResult)
{
    machine.clock().setStepPerPollMs(0);
    // The 40 by 20 input is what makes the upscaled result 80 by 40 below.
    const std::string red = Client::picture({40, 20}, Qt::red);
    const std::string blue = Client::picture({40, 20}, Qt::blue);
    for (const std::string type : {"pixvane_inpaint", "pixvane_outpainting", "pixvane_sketch", "pixvane_style", "pixvane_upscale"}) {
        SCOPED_TRACE(type);
        QImage results[2];
        int i = 0;
        for (const std::string &input : {red, blue}) {
            Json body = handOver(type, input);
            // Ids come out as "pixvane_inpaint0" for red and "pixvane_inpaint1" for blue. They
            // need no escaping in the download address, and the lookup after the loop relies on
            // this form.
            body["task_id"] = type + std::to_string(i);
            const Client::Reply accepted = submit(type, body);
            ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
            machine.clock().advance(10'000);
            results[i++] = Client::decodePicture(download(QString::fromStdString(body["task_id"])).body);
        }
        // An upscale is the input, twice as large; the other kinds are of the asked size.
        EXPECT_EQ(results[0].size(), type == "pixvane_upscale" ? QSize(80, 40) : QSize(96, 64));
        // The middle pixel is compared by red minus blue: pure red gives 255 and pure blue -255. A
        // result may mix the input with colours made from the prompt, so only a gap of more than
        // 60 between the two is asked for, not exact values.
        const QColor fromRed = results[0].pixelColor(results[0].width() / 2, results[0].height() / 2);
        const QColor fromBlue = results[1].pixelColor(results[1].width() / 2, results[1].height() / 2);
        EXPECT_GT(fromRed.red() - fromRed.blue(), fromBlue.red() - fromBlue.blue() + 60);
    }
    // The kept task holds no picture: each slot is replaced by its length.
    const AiMachineDouble::MachineTask *kept = machine.task(QStringLiteral("pixvane_outpainting0"));
    // ASSERT stops the test here, since the next lines read through the pointer.
    ASSERT_NE(kept, nullptr);
    // The second unit's input is the red picture; the number is the length of its base64 text, not
    // of the decoded bytes. The token below shows that fields other than pictures stay as they
    // came.
    EXPECT_EQ(kept->descriptor["alwayson_scripts"]["controlnet"]["args"][1]["input_image"], red.size());
    EXPECT_EQ(kept->descriptor["al_token"], "mach-secret-0b9e4d71c2");
    // The recorded hand-overs still hold every picture as it came.
    EXPECT_EQ(machine.handOvers().size(), 10);
    // Hand-overs are in order of arrival: 0 and 1 are the inpaint pair, so 2 is outpainting with
    // the red input.
    EXPECT_EQ(machine.handOvers()[2]["alwayson_scripts"]["controlnet"]["args"][1]["input_image"], red);
}

// Starts from a good inpaint hand-over and spoils one thing per case, so that each refusal has a
// single cause.
TEST_F(AiMachineDoubleTest, refusesWhatTheMachineRefuses)
{
    const std::string red = Client::picture({16, 16}, Qt::red);
    // Gives the good descriptor with one key changed. A discarded value stands for "remove the
    // key", because null is itself a value a descriptor may hold.
    const auto with = [&](const char *key, Json value) {
        Json body = handOver("pixvane_inpaint", red);
        if (value.is_discarded())
            body.erase(key);
        else
            body[key] = std::move(value);
        return body;
    };
    const Json removed = Json(Json::value_t::discarded);
    struct Case {
        const char *name;
        Json outer; // the JSON body around the descriptor
        int status;
        std::string detail; // the "detail" text, or the first 422 entry's "msg"
    };
    // The status tells the layer that refused: 422 for the outer fields, 401 for the token, 400
    // for what the descriptor says, and 500 for a picture that does not decode. Braces around a
    // single text make an array of one, so the bad picture sits at /init_images/0. A width of "96"
    // is refused although it reads as a number: inside the descriptor no text is converted.
    const Case cases[] = {
        {"wrong token", {{"type", "pixvane_inpaint"}, {"data", Client::base64Json(with("al_token", "stolen"))}}, 401, "invalid token"},
        {"no token", {{"type", "pixvane_inpaint"}, {"data", Client::base64Json(with("al_token", removed))}}, 401, "invalid token"},
        {"numeric task id", {{"type", "pixvane_inpaint"}, {"data", Client::base64Json(with("task_id", 7))}}, 400,
         "task_id must be a non-empty text"},
        {"no type", {{"data", Client::base64Json(with("prompt", "x"))}}, 422, "field required"},
        {"data not text", {{"type", "pixvane_inpaint"}, {"data", Json::array()}}, 422, "str type expected"},
        {"data not base64", {{"type", "pixvane_inpaint"}, {"data", "{not base64}"}}, 400, "data is not base64 of a JSON object"},
        {"unknown type", {{"type", "pixvane_matting"}, {"data", Client::base64Json(with("prompt", "x"))}}, 400,
         "unknown task type pixvane_matting"},
        {"picture not base64", {{"type", "pixvane_inpaint"}, {"data", Client::base64Json(with("init_images", {"@@@"}))}}, 500,
         "Invalid encoded image: /init_images/0"},
        {"not a picture",
         {{"type", "pixvane_inpaint"}, {"data", Client::base64Json(with("init_images", {QByteArray("plain text").toBase64().toStdString()}))}},
         500, "Invalid encoded image: /init_images/0"},
        {"picture missing", {{"type", "pixvane_inpaint"}, {"data", Client::base64Json(with("init_images", Json::array()))}}, 400,
         "missing picture /init_images/0"},
        {"size not integer", {{"type", "pixvane_inpaint"}, {"data", Client::base64Json(with("width", "96"))}}, 400,
         "width and height must be integers from 1 to 8192"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Client::Reply reply = client.postJson(machine.baseUrl() + QLatin1String(AiMachineDouble::submitRoute), c.outer);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        const Json answer = reply.json();
        // A 422 carries a list of entries, the other refusals a plain text; the table holds just
        // the message for both.
        EXPECT_EQ(answer["detail"].is_array() ? answer["detail"][0]["msg"] : answer["detail"], c.detail);
    }
    // The body must be declared as JSON, and be JSON.
    const QByteArray good = QByteArray::fromStdString(
        Json{{"type", "pixvane_inpaint"}, {"data", Client::base64Json(handOver("pixvane_inpaint", red))}}.dump());
    const QString submitUrl = machine.baseUrl() + QLatin1String(AiMachineDouble::submitRoute);
    // The body itself is good here, so it is the declared type that is refused; the next line
    // sends cut-off text under the right type.
    EXPECT_EQ(client.send("POST", submitUrl, good, "application/x-www-form-urlencoded").status, 422);
    EXPECT_EQ(client.send("POST", submitUrl, "{\"type\":", "application/json").status, 422);
    // The descriptors from handOver carry the id task-7, so finding none shows that no refused
    // hand-over left a task behind.
    EXPECT_EQ(machine.task(QStringLiteral("task-7")), nullptr);
    // Refused requests are recorded too: one for each case, and the two raw sends above.
    EXPECT_EQ(machine.requests(QString::fromLatin1(AiMachineDouble::submitRoute)).size(), std::size(cases) + 2);

    // A poll of a task the machine does not hold answers the id -1.
    EXPECT_EQ(poll("task-404")["task_id"], -1);
    EXPECT_EQ(download(QStringLiteral("task-404")).status, 404);
}

// Takes each outcome through the same three points: halfway, long after the end, and the download.
TEST_F(AiMachineDoubleTest, eachOutcomeShowsOnThePollOrTheDownload)
{
    machine.clock().setStepPerPollMs(0);
    struct Case {
        Outcome outcome;
        int progressAtEnd;
        int taskIdAtEnd; // 0: the text id
        int downloadStatus;
        bool picture; // the download is a picture (else nothing)
    };
    // A failure reads -1, a timeout -2, and a stalled task stays at 50. The two download outcomes
    // report 100 just as a finished task does, so only the download tells them apart.
    const Case cases[] = {
        {Outcome::finishes, 100, 0, 200, true},     {Outcome::fails, -1, 0, 404, false},
        {Outcome::timesOut, -2, 0, 404, false},     {Outcome::stalls, 50, 0, 404, false},
        {Outcome::forgetsTask, 0, -1, 404, false},  {Outcome::downloadMissing, 100, 0, 404, false},
        {Outcome::downloadEmpty, 100, 0, 200, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.outcome));
        machine.setOutcome(c.outcome);
        // The machine keeps its tasks from case to case, so each case needs an id of its own.
        const std::string id = "task-" + std::to_string(++n);
        Json body = handOver("pixvane_txt2img", {});
        body["task_id"] = id;
        ASSERT_EQ(submit("pixvane_txt2img", body).status, 200);
        // Half of the ten-second run, hence the 50 expected below.
        machine.clock().advance(5000);
        // The forgotten task is left out of this check; its answer is looked at only at the end.
        if (c.taskIdAtEnd == 0) {
            EXPECT_EQ(poll(id)["progress"], 50); // every task runs for a while first
        }
        // An hour is far past the ten-second run, so a task still at 50 has stalled and is not
        // merely slow.
        machine.clock().advance(3'600'000);
        const Json end = poll(id);
        EXPECT_EQ(end["progress"], c.progressAtEnd);
        if (c.taskIdAtEnd == 0) {
            EXPECT_EQ(end["task_id"], id);
        } else {
            EXPECT_EQ(end["task_id"], c.taskIdAtEnd);
        }
        const Client::Reply file = download(QString::fromStdString(id));
        EXPECT_EQ(file.status, c.downloadStatus);
        // A 404 body and an empty one both decode to a null image, so `picture` is false for
        // either.
        EXPECT_EQ(!Client::decodePicture(file.body).isNull(), c.picture);
        // A null image alone would also fit a body of garbage, so the empty one is checked by
        // itself.
        if (c.outcome == Outcome::downloadEmpty) {
            EXPECT_TRUE(file.body.isEmpty());
        }
    }
}

// Puts faults on the routes of a finished task and takes them off again, then does the same with a
// fixed answer, checking each time that the task behind them is unharmed.
TEST_F(AiMachineDoubleTest, routeFaultsStallDropOrSpoilTheAnswer)
{
    Json body = handOver("pixvane_txt2img", {});
    ASSERT_EQ(submit("pixvane_txt2img", body).status, 200);
    // Well past the end of the run, so without a fault the download would succeed.
    machine.clock().advance(60'000);
    const QString download = machine.baseUrl() + QStringLiteral("/api/aiTask/download?task_id=task-7");

    machine.setFault(QString::fromLatin1(AiMachineDouble::downloadRoute), RouteFault::stallBeforeHeaders);
    // No header ever comes, so the client gives up after its short limit: the request ends as
    // cancelled and the status stays 0.
    const Client::Reply stalled = client.get(download, 300);
    EXPECT_EQ(stalled.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(stalled.status, 0);

    machine.setFault(QString::fromLatin1(AiMachineDouble::downloadRoute), RouteFault::dropMidBody);
    const Client::Reply dropped = client.get(download);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    // Part of a PNG may have arrived, but it must not pass for a picture.
    EXPECT_TRUE(Client::decodePicture(dropped.body).isNull());

    machine.setFault(QString::fromLatin1(AiMachineDouble::downloadRoute), RouteFault::closeWithoutAnswer);
    EXPECT_NE(client.get(download).error, QNetworkReply::NoError);

    // The empty route reaches task info, which no call above has named.
    machine.setFault({}, RouteFault::notJson);
    const Client::Reply nonsense = client.postJson(machine.baseUrl() + QLatin1String(AiMachineDouble::taskInfoRoute), Json{{"task_id", "task-7"}});
    // The status looks like success; only parsing the body shows the fault.
    EXPECT_EQ(nonsense.status, 200);
    EXPECT_TRUE(nonsense.json().is_discarded());

    // The download works again after this, although its own fault was set by name.
    machine.setFault({}, RouteFault::none);
    EXPECT_EQ(client.get(download).status, 200);

    // A set answer stands for any request until it is taken back; the task stays as it was.
    const QString info = machine.baseUrl() + QLatin1String(AiMachineDouble::taskInfoRoute);
    // The types are the reverse of a real answer: the id is a number and the progress a text.
    machine.setAnswer(QString::fromLatin1(AiMachineDouble::taskInfoRoute),
                      HttpDoubleServer::Answer{200, "application/json", R"({"task_id":7,"progress":"100"})"});
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(client.postJson(info, Json{{"task_id", "task-7"}}).json(), (Json{{"task_id", 7}, {"progress", "100"}}));
    // An unknown id gets the same 7 and not -1, so the request is not looked at while the answer
    // is set.
    EXPECT_EQ(client.postJson(info, Json{{"task_id", "task-404"}}).json()["task_id"], 7);
    machine.setAnswer(QString::fromLatin1(AiMachineDouble::taskInfoRoute), std::nullopt);
    EXPECT_EQ(client.postJson(info, Json{{"task_id", "task-7"}}).json()["progress"], 100);
}

} // namespace
