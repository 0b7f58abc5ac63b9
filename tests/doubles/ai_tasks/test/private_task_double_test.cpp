// A group's private task server as the private engine meets it: the form submission with the
// pictures inside the descriptor, polls that see the task queued, running and done with the
// picture as base64, cancellation, the server's refusals and each way it fails.
#include "private_task_double.h"
#include "task_double_client.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Client = TaskDoubleClient;
using PrivateOutcome = PrivateTaskDouble::Outcome;
using Pairs = RecordedRequest::Pairs;

// A private inpaint descriptor as the engine builds it: its picture inside.
Json inpaint(const std::string &picture, const std::string &prompt = "a lighthouse")
{
    // The picture is wrapped in a one-element array. Passing {} for it gives an array with one
    // empty string, not an empty array: a txt2img submission is accepted that way, while an
    // inpaint one is refused with "missing picture /init_images/0". Width 80 and height 48 are
    // also the size expected of the result.
    return Json{{"prompt", prompt}, {"negative_prompt", ""}, {"resize_mode", nullptr}, {"width", 80}, {"height", 48},
                {"init_images", {picture}}, {"mask", nullptr}, {"sampler_name", "Euler"}, {"steps", 20},
                {"cfg_scale", 7}, {"denoising_strength", 0.5}, {"sampler_index", "Euler"}};
}

// Each test gets its own server, host and client, so task ids, recorded submissions, faults and
// clock settings do not carry over from one test to the next.
class PrivateTaskDoubleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Wraps the descriptor as the form field "detail", in base64 of its JSON text. Tests that need
    // a broken or incomplete form post their fields directly instead.
    Client::Reply submit(const QString &type, const Json &descriptor)
    {
        return client.postForm(host.baseUrl() + QLatin1String(PrivateTaskDouble::submitRoute),
                               {{"task_type", type}, {"detail", Client::base64JsonText(descriptor)}});
    }
    Client::Reply info(const QString &query) { return client.get(host.baseUrl() + QStringLiteral("/task/info?") + query); }
    // Each call is a real poll and moves the host's clock on, unless the test has set the step per
    // poll to 0. Calling it twice can therefore show two different states of the task.
    Json detail(const QString &id) { return info(QStringLiteral("task_id=") + id).json()["data"]; }

    // The host is built from the server, so the server must be declared first; it is then also
    // destroyed after the host.
    HttpDoubleServer server;
    PrivateTaskDouble host{server};
    Client client;
};

TEST_F(PrivateTaskDoubleTest, aTaskIsQueuedThenRunsThenAnswersItsPictureAsBase64)
{
    const Client::Reply accepted = submit(QStringLiteral("pixvane_inpaint"), inpaint(Client::picture({30, 30}, Qt::red)));
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    EXPECT_TRUE(accepted.contentType.startsWith("application/json"));
    const QString id = QString::fromStdString(accepted.json()["data"]["task_id"]);
    EXPECT_FALSE(id.isEmpty());
    // The info route answers 422 to an id that is not a number, so the ids handed out must be
    // digits only.
    EXPECT_TRUE(std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c.isDigit(); }));

    // Each poll stands for five seconds: one task of five seconds ahead, then five of running.
    const Json queued = detail(id);
    // The poll answers first and moves the clock afterwards. At 0 s there is one task ahead, so
    // total is 1 + 1 = 2 and time is 5 s of waiting plus 5 s of running. The next poll sees 5 s,
    // where the task runs with 5 s left, and the third sees 10 s, where it is done.
    EXPECT_EQ(queued, (Json{{"total", 2}, {"progress", 0}, {"sort", 1}, {"time", 10}, {"output", nullptr}, {"wait_count", 1}}));
    // The poll may repeat the total and time of the previous answer, here 2 and 10; the plain
    // polls around it show that both are optional.
    const Json running = info(QStringLiteral("task_id=%1&last_total=2&last_time=10").arg(id)).json()["data"];
    EXPECT_EQ(running["progress"], 1);
    EXPECT_EQ(running["wait_count"], 0);
    EXPECT_EQ(running["time"], 5);
    EXPECT_TRUE(running["output"].is_null());
    const Json done = detail(id);
    EXPECT_EQ(done["progress"], 100);
    EXPECT_EQ(done["time"], 0);
    const QImage picture = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(done["output"])));
    EXPECT_EQ(picture.size(), QSize(80, 48));
    // QImage treats images of different formats as unequal, so the expected picture is first
    // brought to the format that decoding the answer produced.
    EXPECT_EQ(picture, PrivateTaskDouble::resultOf(*host.task(id)).convertToFormat(picture.format()));
    const QColor centre = picture.pixelColor(40, 24);
    EXPECT_GT(centre.red(), centre.blue()); // the red input shows through

    // The kept task holds no picture; the recorded submission holds it as it came.
    EXPECT_TRUE(host.task(id)->descriptor["init_images"][0].is_number());
    // Must hold before the next line reads the first entry.
    ASSERT_EQ(host.details().size(), 1);
    EXPECT_EQ(host.details()[0]["init_images"][0], Client::picture({30, 30}, Qt::red));

    // Ids are the server's counter: the next task has the next number.
    const QString next = QString::fromStdString(submit(QStringLiteral("pixvane_txt2img"), inpaint({}, "x")).json()["data"]["task_id"]);
    EXPECT_EQ(next.toLongLong(), id.toLongLong() + 1);
}

TEST_F(PrivateTaskDoubleTest, aCancelledTaskReportsFailure)
{
    // With a step of 0 the polls leave the clock alone and only advance() moves it, so the task is
    // certainly still queued when it is cancelled.
    host.clock().setStepPerPollMs(0);
    const QString id = QString::fromStdString(submit(QStringLiteral("pixvane_txt2img"), inpaint({})).json()["data"]["task_id"]);
    // The engine posts the cancellation to the host address itself.
    const Client::Reply cancelled = client.postForm(host.baseUrl(), {{"task_id", id}});
    ASSERT_EQ(cancelled.status, 200) << cancelled.body.toStdString();
    // The post went to the bare base address, and the host has to file it under its cancel route.
    EXPECT_EQ(host.requests(QString::fromLatin1(PrivateTaskDouble::cancelRoute)).size(), 1);
    // Sixty seconds are well past the ten that the task needs, so without the cancellation the
    // next poll would report 100.
    host.clock().advance(60'000);
    EXPECT_EQ(detail(id)["progress"], -1);
    EXPECT_TRUE(detail(id)["output"].is_null());
    EXPECT_EQ(client.postForm(host.baseUrl(), {{"task_id", "999999"}}).status, 404);
}

TEST_F(PrivateTaskDoubleTest, refusesWhatTheServerRefuses)
{
    const std::string red = Client::picture({16, 16}, Qt::red);
    const QString good = Client::base64JsonText(inpaint(red));
    struct Case {
        const char *name;
        Pairs fields;
        int status;
        std::string msg; // "msg" of the envelope, or the first 422 entry's
    };
    // Each row breaks one thing in an otherwise good submission. A field that is absent gives 422;
    // a field that is present but unusable gives 400. Braces are outside the base64 alphabet, so
    // "{}" fails at decoding, whereas the encoded word "text" decodes well and fails only as a
    // picture.
    const Case cases[] = {
        {"no task type", {{"detail", good}}, 422, "field required"},
        {"no detail", {{"task_type", "pixvane_inpaint"}}, 422, "field required"},
        {"unknown task type", {{"task_type", "pixvane_matting"}, {"detail", good}}, 400, "unknown task type pixvane_matting"},
        {"detail not base64", {{"task_type", "pixvane_inpaint"}, {"detail", "{}"}}, 400, "detail is not base64 of a JSON object"},
        {"picture not a picture",
         {{"task_type", "pixvane_inpaint"}, {"detail", Client::base64JsonText(inpaint(QByteArray("text").toBase64().toStdString()))}},
         400, "Invalid encoded image: /init_images/0"},
        {"picture missing", {{"task_type", "pixvane_inpaint"}, {"detail", Client::base64JsonText(inpaint({}))}}, 400,
         "missing picture /init_images/0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Client::Reply reply = client.postForm(host.baseUrl() + QLatin1String(PrivateTaskDouble::submitRoute), c.fields);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        const Json answer = reply.json();
        // The two refusals have different shapes: a 422 lists its errors under "detail", a 400
        // puts one message in "msg".
        EXPECT_EQ(c.status == 422 ? answer["detail"][0]["msg"] : answer["msg"], c.msg);
    }
    // The fields must come as a form: JSON carries none.
    const Client::Reply json = client.postJson(host.baseUrl() + QLatin1String(PrivateTaskDouble::submitRoute),
                                               Json{{"task_type", "pixvane_inpaint"}, {"detail", good.toStdString()}});
    EXPECT_EQ(json.status, 422);

    // A task that really exists, so that the first row below succeeds and the rows with a
    // malformed query fail because of the query alone.
    const QString id = QString::fromStdString(submit(QStringLiteral("pixvane_inpaint"), inpaint(red)).json()["data"]["task_id"]);
    struct Poll {
        QString query;
        int status;
    };
    // A malformed or missing number is a 422 even when the id is known; a well-formed id that no
    // task has is a 404.
    const Poll polls[] = {
        {QStringLiteral("task_id=") + id, 200},
        {QStringLiteral("task_id=task-") + id, 422},
        {QStringLiteral("task_id=%1&last_total=x&last_time=3").arg(id), 422},
        {QStringLiteral("last_total=1"), 422},
        {QStringLiteral("task_id=987654"), 404},
    };
    for (const Poll &poll : polls) {
        SCOPED_TRACE(poll.query.toStdString());
        EXPECT_EQ(info(poll.query).status, poll.status);
    }
}

TEST_F(PrivateTaskDoubleTest, eachOutcomeShowsOnThePoll)
{
    host.clock().setStepPerPollMs(0);
    struct Case {
        PrivateOutcome outcome;
        int progress;
        Json output; // true: a picture
    };
    // Progress 100 alone does not promise a picture: emptyOutput reaches 100 with an empty string.
    // The row with true cannot be compared directly, so its output is decoded instead.
    const Case cases[] = {
        {PrivateOutcome::finishes, 100, true}, {PrivateOutcome::fails, -1, nullptr}, {PrivateOutcome::emptyOutput, 100, ""}, {PrivateOutcome::stalls, 50, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.outcome));
        host.setOutcome(c.outcome);
        const QString id = QString::fromStdString(submit(QStringLiteral("pixvane_txt2img"), inpaint({})).json()["data"]["task_id"]);
        // One hour is far beyond the ten seconds of a normal task, so the 50 of a stalled task is
        // where it stays and not a moment on the way.
        host.clock().advance(3'600'000);
        const Json end = detail(id);
        EXPECT_EQ(end["progress"], c.progress);
        if (c.output == true) {
            EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(end["output"]))).isNull());
        } else {
            EXPECT_EQ(end["output"], c.output);
        }
    }
}

TEST_F(PrivateTaskDoubleTest, routeFaultsStallOrDropTheAnswer)
{
    host.clock().setStepPerPollMs(0);
    const QString id = QString::fromStdString(submit(QStringLiteral("pixvane_txt2img"), inpaint({})).json()["data"]["task_id"]);
    // The task is finished before any fault is set, so the last poll of the test can show that the
    // faults left it unharmed.
    host.clock().advance(60'000);

    host.setFault(QString::fromLatin1(PrivateTaskDouble::infoRoute), RouteFault::stallMidBody);
    // A stalled answer never completes, so this call waits 300 ms instead of the default ten
    // seconds. Qt reports an expired transfer timeout as OperationCanceledError.
    const Client::Reply stalled = client.get(host.baseUrl() + QStringLiteral("/task/info?task_id=") + id, 300);
    EXPECT_EQ(stalled.error, QNetworkReply::OperationCanceledError);

    host.setFault(QString::fromLatin1(PrivateTaskDouble::infoRoute), RouteFault::dropMidBody);
    const Client::Reply dropped = info(QStringLiteral("task_id=") + id);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);

    host.setFault({}, RouteFault::status500);
    EXPECT_EQ(submit(QStringLiteral("pixvane_txt2img"), inpaint({})).status, 500);
    // Ids count up by one, so this is the id the refused submission would have received. Finding
    // nothing under it shows that the 500 was sent without taking the task.
    EXPECT_EQ(host.task(QString::number(id.toLongLong() + 1)), nullptr);

    // The info route was last given dropMidBody by name, so this poll also shows that the calls
    // with an empty route lift that fault.
    host.setFault({}, RouteFault::none);
    EXPECT_EQ(detail(id)["progress"], 100);
}

// A held submission is taken at once (the task queues) while its answer waits for the test's
// word; the next one is answered at once again.
TEST_F(PrivateTaskDoubleTest, aHeldAnswerComesOnlyWhenReleased_afterTheServerTookTheTask)
{
    host.holdNext(QString::fromLatin1(PrivateTaskDouble::submitRoute));
    // Stays -1 if the timer never sees a held answer, which tells that case apart from a held
    // answer with no task taken.
    qsizetype takenWhileHeld = -1;
    QTimer watch;
    watch.setInterval(5);
    // submit() below returns only when its answer arrives, so the release cannot follow it in the
    // code. The timer fires while submit() waits, and lets the answer go once the server reports
    // one held.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (server.heldAnswers() == 0)
            return;
        watch.stop();
        // Counted before the release, since afterwards the number would no longer prove that the
        // task was taken while its answer was held.
        takenWhileHeld = host.details().size();
        host.releaseHeld();
    });
    watch.start();
    const Client::Reply held = submit(QStringLiteral("pixvane_txt2img"), inpaint({}));
    ASSERT_EQ(held.status, 200) << held.body.toStdString();
    EXPECT_EQ(takenWhileHeld, 1) << "released by the test, after the server took the task";
    const QString id = QString::fromStdString(held.json()["data"]["task_id"]);
    EXPECT_NE(host.task(id), nullptr);

    const Client::Reply next = submit(QStringLiteral("pixvane_txt2img"), inpaint({}));
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(server.heldAnswers(), 0);
    EXPECT_EQ(host.details().size(), 2);
}

} // namespace
