// The Stable Diffusion engine's generation requests as the web service double receives them: the
// whole body of each operation, the settings' clamps, the result file and every way a request ends.
#include "sd_engine_fixture.h"

#include "engine/engine_picture_io.h"
#include "model/raw_file.h"
#include "net/cancel_token.h"
#include "support/virtual_timer_service.h"

#include <QBuffer>
#include <QImageReader>

#include <QFile>
#include <QTimer>

namespace {

// The text-to-picture body of baseMap() with the default settings, key for key.
Json expectedTxt2img()
{
    // Kept as text so that number types survive: 64.0 dumps as 64.0 and 30 as 30, and the tests
    // compare dumps. The empty init_images that ends the real body is not here; the test that
    // compares the whole body adds it.
    return Json::parse(R"({"prompt":"a lighthouse at dusk","negative_prompt":"blurry","styles":[],"seed":-1,"subseed":-1,
        "subseed_strength":0,"seed_resize_from_h":-1,"seed_resize_from_w":-1,"sampler_name":"DPM++ 2M Karras",
        "batch_size":1,"n_iter":1,"steps":30,"cfg_scale":7,"width":64.0,"height":48.0,"restore_faces":false,
        "tiling":null,"do_not_save_samples":false,"do_not_save_grid":false,"eta":0,"denoising_strength":0,
        "s_min_uncond":0,"s_churn":0,"s_tmax":0,"s_tmin":0,"s_noise":0,"override_settings":{},
        "override_settings_restore_afterwards":true,"refiner_checkpoint":"","refiner_switch_at":0,
        "disable_extra_networks":false,"comments":{},"enable_hr":false,"firstphase_width":0,"firstphase_height":0,
        "hr_scale":2,"hr_upscaler":"","hr_second_pass_steps":0,"hr_resize_x":0,"hr_resize_y":0,
        "hr_checkpoint_name":"","hr_sampler_name":"","hr_prompt":"","hr_negative_prompt":"",
        "sampler_index":"DPM++ 2M Karras","script_name":"","script_args":[],"send_images":true,"save_images":false,
        "alwayson_scripts":{}})");
}

class SdEngineGenerationTest : public SdEngineFixture {
protected:
    // Gives a null Json when the route received nothing, so a comparison of dumps then fails with
    // "null" instead of reading past an empty list.
    Json lastBody(const QString &route)
    {
        const QList<Json> bodies = sd.bodies(route);
        return bodies.isEmpty() ? Json() : bodies.last();
    }
    // Adds two keys that must not show up in the body: the result path, which is for the engine
    // alone, and "unkept", which stands for any key the service has no field for.
    Json txt2imgMap()
    {
        Json map = baseMap();
        map["ai"] = aiPath().toStdString();
        map["unkept"] = "dropped";
        return map;
    }
};

// Covers the plain path from request map to result file. resize_mode from baseMap() is also
// missing from the expected body, so this checks both what is sent and what is held back.
TEST_F(SdEngineGenerationTest, textToPicture_sendsTheWholeBodyInOrder_andWritesThePictureOfTheAskedSize)
{
    const AITaskResult result = run(AIOperateKey::text_to_pic, txt2imgMap());
    ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
    Json expected = expectedTxt2img();
    // A new key goes to the end of the object, which is where the body carries it.
    expected["init_images"] = Json::array();
    // Comparing dumps is stricter than comparing values: the order of the keys counts, and so does
    // 64.0 against 64.
    EXPECT_EQ(lastBody("/sdapi/v1/txt2img").dump(), expected.dump());
    const RecordedRequest request = sd.requests("/sdapi/v1/txt2img").last();
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(fileImage(aiPath()).size(), QSize(64, 48));
}

// Runs one request for each row and reads the sent settings back. The first row has 5 steps and
// strength 0, which go out as 10 and 1; the last has no sampler, which goes out as Euler, while
// its 30 and 12 pass unchanged.
TEST_F(SdEngineGenerationTest, settingsAreClampedToWhatTheServiceRuns)
{
    struct Case {
        const char *sampling;
        qint64 steps;
        qint64 strength;
        const char *sentSampler;
        qint64 sentSteps;
        qint64 sentCfg;
    };
    // The rows sit on and beside the lower bounds: 9 steps are raised to 10 and 10 stay, strength
    // 0 is raised to 1 and 1 stays.
    const Case cases[] = {
        {"Euler a", 5, 0, "Euler a", 10, 1},
        {"Euler a", 9, 1, "Euler a", 10, 1},
        {"DPM++ 2M Karras", 10, 7, "DPM++ 2M Karras", 10, 7},
        {"", 30, 12, "Euler", 30, 12},
    };
    for (const Case &c : cases) {
        // The engine made in SetUp stays in use, so a row takes effect only if the engine reads
        // the file again for the next request.
        writeConfig({}, [&](StableDiffusionGlobalCfg &cfg) {
            auto *entry = cfg.advanced(AIOperateKey::text_to_pic);
            entry->sampling = QString::fromLatin1(c.sampling);
            entry->sampling_step = c.steps;
            entry->text_strength = c.strength;
        });
        // Fatal on purpose: after a failed run lastBody() could return the body of the previous
        // row, or a null Json that cannot be read by key.
        ASSERT_TRUE(run(AIOperateKey::text_to_pic, txt2imgMap()).isSuc()) << c.steps;
        const Json body = lastBody("/sdapi/v1/txt2img");
        EXPECT_EQ(body["sampler_name"], c.sentSampler);
        EXPECT_EQ(body["sampler_index"], c.sentSampler);
        EXPECT_EQ(body["steps"], c.sentSteps);
        EXPECT_EQ(body["cfg_scale"], c.sentCfg);
    }
}

// Builds the expected picture-to-picture body from the keys it has in common with the
// text-to-picture one, followed by its own tail, and compares it as text.
TEST_F(SdEngineGenerationTest, similarPicture_sendsThePictureToPictureBodyWithTheInputFile)
{
    Json map = txt2imgMap();
    map["img"] = picture("input.png", {64, 48}).toStdString();
    ASSERT_TRUE(run(AIOperateKey::similarity_graph, map).isSuc());
    Json expected = Json::object();
    const Json head = expectedTxt2img();
    // Copied one by one in this order, because the order of insertion is the order in the dump.
    // The list stops before eta, from where the two bodies differ: eta is 0 in one and null in the
    // other.
    for (const char *key : {"prompt", "negative_prompt", "styles", "seed", "subseed", "subseed_strength",
                            "seed_resize_from_h", "seed_resize_from_w", "sampler_name", "batch_size", "n_iter", "steps",
                            "cfg_scale", "width", "height", "restore_faces", "tiling", "do_not_save_samples",
                            "do_not_save_grid"})
        expected[key] = head[key];
    const Json tail = Json::parse(R"({"eta":null,"denoising_strength":0.4,"s_min_uncond":0,"s_churn":0,"s_tmax":0,
        "s_tmin":0,"s_noise":null,"override_settings":{},"override_settings_restore_afterwards":true,
        "refiner_checkpoint":null,"refiner_switch_at":null,"disable_extra_networks":false,"comments":{},
        "init_images":["PICTURE"],"resize_mode":0,"image_cfg_scale":0,"mask":null,"mask_blur_x":4,"mask_blur_y":4,
        "mask_blur":4,"inpainting_fill":1,"inpaint_full_res":0,"inpaint_full_res_padding":32,
        "inpainting_mask_invert":0,"initial_noise_multiplier":1.0,"latent_mask":null,"sampler_index":"DPM++ 2M Karras",
        "include_init_images":false,"script_name":"","script_args":[],"send_images":true,"save_images":false,
        "alwayson_scripts":{}})");
    for (const auto &[key, value] : tail.items())
        expected[key] = value;
    // "PICTURE" in the tail held the place of this key, so assigning it now changes the value and
    // not the position. picture() writes the same file again with the same size and colour, so the
    // encoded bytes match those the engine read.
    expected["init_images"] = Json::array({base64Of(picture("input.png", {64, 48}))});
    EXPECT_EQ(lastBody("/sdapi/v1/img2img").dump(), expected.dump());
    EXPECT_EQ(fileImage(aiPath()).size(), QSize(64, 48));
}

// The request names SwinIR_4x in both rounds, while the name sent depends on whether the service
// has that model downloaded: "SwinIR 4x" before, "SwinIR_4x" after.
TEST_F(SdEngineGenerationTest, upscale_sendsTheFileAndTheServicesSpellingOfTheUpscaler)
{
    const QString input = picture("input.png", {32, 24});
    for (const bool downloaded : {false, true}) {
        // Both rounds use the same engine, so a spelling remembered from the first round would
        // make the second fail.
        sd.setSwinIrDownloaded(downloaded);
        const AITaskResult result = run(AIOperateKey::non_destructive,
                                        Json{{"img", input.toStdString()}, {"ai", aiPath().toStdString()},
                                             {"upscaling_resize", 2}, {"upscaler_1", "SwinIR_4x"}, {"resize_mode", 0}});
        ASSERT_TRUE(result.isSuc()) << result.msg.toStdString();
        Json expected = Json::parse(R"({"resize_mode":0,"show_extras_results":true,"gfpgan_visibility":0,
            "codeformer_visibility":0,"codeformer_weight":0,"upscaling_resize":2,"upscaling_resize_w":1024,
            "upscaling_resize_h":1024,"upscaling_crop":true,"upscaler_1":"UPSCALER","upscaler_2":"None",
            "extras_upscaler_2_visibility":0,"upscale_first":false,"image":""})");
        expected["upscaler_1"] = downloaded ? "SwinIR_4x" : "SwinIR 4x";
        expected["image"] = base64Of(input);
        EXPECT_EQ(lastBody("/sdapi/v1/extra-single-image").dump(), expected.dump());
        // 32x24 enlarged by upscaling_resize 2 is 64x48; the 1024x1024 in the body has no part in
        // the size here.
        EXPECT_EQ(fileImage(aiPath()).size(), QSize(64, 48));
    }
}

// Gives both factors with different values to tell which one counts: a 16x16 picture becomes 64x64
// with upscale_rate 4, and would be 32x32 with upscaling_resize 2.
TEST_F(SdEngineGenerationTest, highDefinitionRepair_sendsTheUpscaleRateAndIgnoresUpscalingResize)
{
    const AITaskResult result = run(AIOperateKey::fix_hd,
                                    Json{{"img", picture("input.png", {16, 16}).toStdString()},
                                         {"ai", aiPath().toStdString()}, {"upscale_rate", 4},
                                         {"upscaling_resize", 2}, {"upscaler_1", "SwinIR_4x"}});
    ASSERT_TRUE(result.isSuc()) << result.msg.toStdString();
    EXPECT_EQ(lastBody("/sdapi/v1/extra-single-image")["upscaling_resize"], 4);
    EXPECT_EQ(fileImage(aiPath()).size(), QSize(64, 64));
}

// The configured host has a path, a query and a fragment. Only its scheme, address and port may
// survive, or the route would come out below /some/path/.
TEST_F(SdEngineGenerationTest, aHostWithAPathAndTrailingSlashReachesTheOriginsRoutes)
{
    writeConfig(server.baseUrl() + "/some/path/?q=1#top");
    ASSERT_TRUE(run(AIOperateKey::text_to_pic, txt2imgMap()).isSuc());
    EXPECT_EQ(sd.requests("/sdapi/v1/txt2img").size(), 1);
    // Checks the raw target, which shows that the query was dropped as well as the path.
    EXPECT_EQ(server.requests().last().target, "/sdapi/v1/txt2img");
}

TEST_F(SdEngineGenerationTest, onlyHttpAndHttpsHostsAreUsed)
{
    // Two of these hosts carry the server's real port, one with a foreign scheme and one with
    // none, so an engine that ignored the scheme would reach the server and be seen in its
    // requests.
    for (const QString &host : {QString("ftp://127.0.0.1:%1").arg(server.port()), QString("file:///etc"),
                                QString("127.0.0.1:%1").arg(server.port()), QString("javascript:alert(1)")}) {
        writeConfig(host);
        const AITaskResult result = run(AIOperateKey::text_to_pic, txt2imgMap());
        EXPECT_EQ(result.code, AIResultCode::fail) << host.toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(aiPath()));
}

// Error statuses, a connection dropped in the middle of the body and one closed without an answer
// all come out the same to the caller: code fail and the message "data is null".
TEST_F(SdEngineGenerationTest, failedRequestsEndAsDataIsNullAndWriteNothing)
{
    struct Case {
        SdWebuiDouble::Fault fault;
        const char *why;
    };
    for (const Case &c : {Case{SdWebuiDouble::Fault::status500, "500"}, Case{SdWebuiDouble::Fault::status404, "404"},
                          Case{SdWebuiDouble::Fault::dropMidBody, "dropped"},
                          Case{SdWebuiDouble::Fault::closeWithoutAnswer, "closed"}}) {
        sd.setFault("/sdapi/v1/txt2img", c.fault);
        const AITaskResult result = run(AIOperateKey::text_to_pic, txt2imgMap());
        EXPECT_EQ(result.code, AIResultCode::fail) << c.why;
        EXPECT_EQ(result.msg, "data is null") << c.why;
        // A part of an answer must not leave a file behind either, which matters most for the drop
        // in the middle of the body.
        EXPECT_FALSE(QFile::exists(aiPath())) << c.why;
    }
}

// Both runs meet the same stalled route and differ in what ends them. The first runs into a limit
// of 300 ms and fails; the second is cancelled and must report cancel, not fail.
TEST_F(SdEngineGenerationTest, aStalledGenerationEndsAtItsTimeOut_andACancelEndsItAsCancelled)
{
    sd.setFault("/sdapi/v1/txt2img", SdWebuiDouble::Fault::stallBeforeHeaders);
    engine->setTimeout(300);
    AITaskResult result = run(AIOperateKey::text_to_pic, txt2imgMap());
    EXPECT_EQ(result.code, AIResultCode::fail);
    EXPECT_EQ(result.msg, "data is null");

    // The long limit is put back so that it cannot run out before the cancel at 200 ms.
    engine->setTimeout(AbsAIEngine::generationTimeoutMs);
    auto cancel = std::make_shared<CancelToken>();
    // The timer fires in the event loop that run() turns while it waits. The lambda holds its own
    // share of the token, which keeps it alive until then.
    QTimer::singleShot(200, cancel.get(), [cancel] { cancel->cancel(); });
    result = run(AIOperateKey::text_to_pic, txt2imgMap(), cancel);
    EXPECT_EQ(result.code, AIResultCode::cancel);
    EXPECT_EQ(result.msg, "cancel");
    EXPECT_FALSE(QFile::exists(aiPath()));
}

// The service may work on a picture for many minutes, far past an API call's limit, and is waited
// for; one that drips its answer for ever is given up at the generation's own limit.
TEST_F(SdEngineGenerationTest, aSlowAnswerIsWaitedFor_butADrippingOneEndsAtTheGenerationsLimit)
{
    // Time is moved by hand in this test, so minutes of waiting take hardly any real time. The
    // clock is installed before the first request, so that the limits a request starts run on it.
    VirtualTimerService clock;
    clock.install();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QByteArray answer = R"({"images":[")" + png.toBase64() + R"("],"parameters":{},"info":"{}"})";
    // This route takes the place of the one the service double answers with. The answer is held
    // back, and its bytes leave only through feedHeld().
    server.route(QStringLiteral("/sdapi/v1/txt2img"), [&](const RecordedRequest &) {
        return HttpDoubleServer::Answer{200, "application/json", answer, HttpDoubleServer::Stall::held};
    });
    struct Case {
        const char *name;
        int dripForMs;
        bool answered;
        AIResultCode code;
    };
    const Case cases[] = {
        {"answered after ten minutes", 10 * 60000, true, AIResultCode::suc},
        {"dripping up to the generation's limit", AbsAIEngine::generationTimeoutMs, false, AIResultCode::fail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second round expects no file, so the picture from the first has to be removed.
        QFile::remove(aiPath());
        std::optional<AITaskResult> result;
        // Named: the coroutine reads its captures through the closure, which must outlive it.
        const auto run = [&]() -> QCoro::Task<> {
            // The fixture's run() would not return until the engine was done, leaving no moment to
            // feed bytes or move the clock. This coroutine hands control back at its first real
            // wait and stores the result when it ends.
            result = co_await engine->aiFunc(AIOperateKey::text_to_pic, txt2imgMap(), {});
        };
        auto running = run();
        // The request is all out once the double holds its answer: from here only the answer's
        // limits run, so the clock may move however late this machine delivers each byte.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return server.heldAnswers() == 1; }, 30000));
        constexpr int stepMs = 60000;
        // One byte goes out for each virtual minute. The first case takes 10 rounds, 600000 ms in
        // steps of 60000, and then gets the rest of its answer; the second is fed nothing more
        // once the generation's limit is reached. Events are drained between the byte and the
        // clock so that the byte can travel before time moves on.
        for (int at = 0; at < c.dripForMs; at += stepMs) {
            server.feedHeld(1);
            TestSupport::drainEvents();
            clock.advance(stepMs);
        }
        if (c.answered)
            server.feedHeld(answer.size());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }, 30000));
        EXPECT_EQ(result->code, c.code);
        EXPECT_EQ(QFile::exists(aiPath()), c.answered);
        // A request that was given up must also close its connection. The next round depends on it
        // too, as it waits for exactly one held answer.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return server.openConnections() == 0; }));
    }
}

// Answers that are not a picture never reach the result file, and a picture already there stays.
TEST_F(SdEngineGenerationTest, answersWithoutAWholePictureFailAndLeaveTheResultFileAlone)
{
    QByteArray jpeg;
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    QByteArray gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    struct Case {
        const char *why;
        QByteArray body;
    };
    // This is already base64 text, not picture bytes: one row below puts a character in front of
    // it, another decodes it before cutting.
    const QByteArray png = QByteArray::fromStdString(base64Of(picture("good.png", {8, 8})));
    // The rows go from a wrong JSON shape, through bad base64, to bytes that do not make a
    // picture. The cut one keeps 40 bytes: the 8 of the PNG signature and the 25 of the header
    // chunk fit, so the size is still readable, but the pixels are missing.
    const Case cases[] = {
        {"no images", R"({"images":[],"parameters":{},"info":""})"},
        {"images not a list", R"({"images":"x"})"},
        {"not json", "<html>busy</html>"},
        {"stray characters", R"({"images":["*)" + png + R"("]})"},
        {"not a picture", R"({"images":[")" + QByteArray("plain words").toBase64() + R"("]})"},
        {"a gif", R"({"images":[")" + gif.toBase64() + R"("]})"},
        {"a cut picture", R"({"images":[")" + QByteArray::fromBase64(png).left(40).toBase64() + R"("]})"},
    };
    // Not a picture itself, so any write by the engine, even of an empty file, would show up in
    // the comparison.
    RawFile::write(aiPath(), "earlier");
    for (const Case &c : cases) {
        // The lambda refers to the loop's current case, so the route is set anew in each round
        // before the request is made.
        server.route("/sdapi/v1/txt2img", [&](const RecordedRequest &) {
            HttpDoubleServer::Answer answer;
            answer.body = c.body;
            return answer;
        });
        const AITaskResult result = run(AIOperateKey::text_to_pic, txt2imgMap());
        EXPECT_EQ(result.code, AIResultCode::fail) << c.why;
        EXPECT_EQ(RawFile::read(aiPath()), "earlier") << c.why;
    }
    server.route("/sdapi/v1/txt2img", [&](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.body = R"({"images":[")" + jpeg.toBase64() + R"("]})";
        return answer;
    });
    EXPECT_TRUE(run(AIOperateKey::text_to_pic, txt2imgMap()).isSuc()) << "JPEG is a result too";
    // The request asked for 64x48 and the answer is 8x8: the picture is kept in the size the
    // service gave it.
    EXPECT_EQ(fileImage(aiPath()).size(), QSize(8, 8));
}

// The service answers in the format its "samples_format" option names; every one of them becomes
// the result file, a PNG file unless the service wrote PNG or JPEG itself.
TEST_F(SdEngineGenerationTest, resultsInEveryFormatTheServiceWritesBecomeTheResultFile)
{
    const struct {
        const char *samplesFormat;
        QByteArray fileFormat;
    } cases[] = {{"png", "png"}, {"jpg", "jpeg"}, {"webp", "png"}};
    // The path ends in .png in every round, so the format has to be told from the content: JPEG
    // bytes stay JPEG under that name, and WebP is turned into PNG.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.samplesFormat);
        QFile::remove(aiPath());
        sd.setOption("samples_format", c.samplesFormat);
        const AITaskResult result = run(AIOperateKey::text_to_pic, txt2imgMap());
        ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
        QImageReader reader(aiPath());
        EXPECT_EQ(reader.format(), c.fileFormat);
        EXPECT_EQ(reader.read().size(), QSize(64, 48));
    }
    // The upscaler's answer follows the same option.
    const Json map{{"img", picture("small.png", {32, 24}).toStdString()}, {"ai", aiPath().toStdString()},
                   {"upscaling_resize", 2}, {"upscaler_1", "SwinIR_4x"}, {"resize_mode", 0}};
    // The option still says webp from the last row, so the PNG expected below was converted by the
    // engine.
    const AITaskResult upscaled = run(AIOperateKey::non_destructive, map);
    ASSERT_TRUE(upscaled.isSuc()) << upscaled.msg.toStdString();
    EXPECT_EQ(QImageReader(aiPath()).format(), "png");
    EXPECT_EQ(fileImage(aiPath()).size(), QSize(64, 48));
}

// Two kinds of missing input must be noticed before anything goes out: a picture path with no file
// behind it, and a configuration without the entry for the operation.
TEST_F(SdEngineGenerationTest, aMissingInputFileOrSettingsEntryFailsWithoutARequest)
{
    Json map = txt2imgMap();
    map["img"] = (folder + "/missing.png").toStdString();
    EXPECT_EQ(run(AIOperateKey::similarity_graph, map).code, AIResultCode::fail);
    // Only the entry of this one operation is erased; the host stays valid, so the failure cannot
    // come from the address.
    writeConfig({}, [](StableDiffusionGlobalCfg &cfg) { cfg.advanceds.erase("text_to_pic"); });
    EXPECT_EQ(run(AIOperateKey::text_to_pic, txt2imgMap()).code, AIResultCode::fail);
    EXPECT_TRUE(server.requests().isEmpty());
    // An operation this engine does not handle ends with the message "def". It comes after the
    // check for no requests, which therefore covers the two runs above only.
    EXPECT_EQ(run(AIOperateKey::ai_matting, txt2imgMap()).msg, "def");
}

} // namespace

namespace {

// A process that quits while answers are scanned (and more wait for a thread) ends at once: the
// quit cancels the scans as it cancels the readings. Uncancelled, they would hold it for minutes.
TEST(EnginePictureAnswer, aProcessQuittingDuringLongScansEndsAtOnce)
{
    // An empty string means the helper ended as it should. Any other text is shown by the
    // comparison, which is why it is converted to a standard string.
    EXPECT_EQ(TestSupport::helperEndsAfterCue(QStringLiteral("engine_test_helper"), {QStringLiteral("--answer-quit")},
                                              "scanning", 20000)
                  .toStdString(),
              "");
}

} // namespace
