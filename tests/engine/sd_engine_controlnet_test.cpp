// The Stable Diffusion engine's ControlNet operations (line-draft colouring, art fusion, expand)
// against the double's current ControlNet release, which refuses what the older one let pass.
#include "sd_engine_fixture.h"

#include "engine/engine_picture_io.h"
#include "model/raw_file.h"
#include "support/peak_memory.h"
#include "support/reserved_port.h"

#include <QFile>

#include <functional>

namespace {

// Builds the parameter maps of the ControlNet operations and reads back what the last generation
// posted. Each map extends baseMap, writes its input pictures to the test folder under fixed names
// and gives the path of the result as "ai". The tests later read the same files by name to work
// out the base64 text they expect.
class SdEngineControlNetTest : public SdEngineFixture {
protected:
    // With no generation posted the index is -1, for which QList::value gives a default Json, so
    // the test fails on its comparison and not on an access out of range.
    Json txt2imgBody() { return sd.bodies("/sdapi/v1/txt2img").value(sd.bodies("/sdapi/v1/txt2img").size() - 1); }
    Json units() { return txt2imgBody()["alwayson_scripts"]["controlnet"]["args"]; }

    Json coloringMap()
    {
        Json map = baseMap();
        map["img"] = picture("draft.png", {64, 48}, Qt::white).toStdString();
        map["ai"] = aiPath().toStdString();
        return map;
    }
    // The weight is meant for the style unit, and threshold_b for the structure unit. The "model"
    // entry names no real model: the engine has to choose the structure model from the module, so
    // "ignored" must not appear in a request.
    Json fusionMap(const QString &style, const char *module = "depth")
    {
        Json map = baseMap();
        map["img"] = picture("structure.png", {64, 48}, Qt::gray).toStdString();
        map["ai"] = aiPath().toStdString();
        map["threshold_b"] = 200;
        map["module"] = module;
        map["model"] = "ignored";
        map["weight"] = 0.8;
        map["img1"] = style.toStdString();
        return map;
    }
    // The small "img" becomes the reference unit's picture. The larger "img1" and its mask, which
    // share one size, go together into the inpaint unit.
    Json expandMap()
    {
        Json map = baseMap();
        map["img"] = picture("selection.png", {32, 24}, Qt::blue).toStdString();
        map["img1"] = picture("expanded.png", {64, 48}, Qt::blue).toStdString();
        map["img1_mask"] = picture("mask.png", {64, 48}, Qt::black).toStdString();
        map["ai"] = aiPath().toStdString();
        return map;
    }
    void serveStyle(const QByteArray &body, int status = 200)
    {
        // Body and status are captured by value because the route answers after this method has
        // returned.
        server.route("/style.png", [body, status](const RecordedRequest &) {
            HttpDoubleServer::Answer answer;
            answer.status = status;
            answer.contentType = "image/png";
            answer.body = body;
            return answer;
        });
    }
};

TEST_F(SdEngineControlNetTest, lineDraftColoring_sendsOneEnabledCannyUnitAndTheDraftAsInitImage)
{
    const AITaskResult result = run(AIOperateKey::line_draft_coloring, coloringMap());
    ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
    const std::string draft = base64Of(folder + "/draft.png");
    const Json expectedUnits = Json::array(
        {Json{{"enabled", true}, {"input_image", draft}, {"module", "canny"}, {"model", "control_v11p_sd15_canny [d14c016b]"}}});
    const Json body = txt2imgBody();
    // Comparing the dumped text makes the order of the keys count, and any additional unit or
    // script would show up as a difference.
    EXPECT_EQ(body["alwayson_scripts"].dump(), Json({{"controlnet", {{"args", expectedUnits}}}}).dump());
    EXPECT_EQ(body["init_images"], Json::array({draft}));
    // Json keeps the keys in the order they were added; sorted keys would put "alwayson_scripts"
    // first. The engine adds the init image after everything else, so it must be the last key.
    EXPECT_EQ(body.items().begin().key(), "prompt");
    EXPECT_EQ((--body.end()).key(), "init_images");
    EXPECT_EQ(sd.requests("/controlnet/model_list").last().rawQuery, "update=true");
    EXPECT_EQ(fileImage(aiPath()).size(), QSize(64, 48));
}

TEST_F(SdEngineControlNetTest, withoutASuitableModelTheUserIsToldTheModelIsMissing)
{
    // Neither list offers a match. The first is empty, and the second holds the right name in
    // capitals, which shows that model names are compared with regard to case.
    for (const std::vector<std::string> &models :
         {std::vector<std::string>{}, std::vector<std::string>{"CONTROL_V11P_SD15_CANNY [d14c016b]"}}) {
        sd.setControlNetModels(models);
        EXPECT_EQ(run(AIOperateKey::line_draft_coloring, coloringMap()).code, AIResultCode::no_controlnet_model);
    }
    // The canny model alone would be enough for a line draft, but a fusion needs other models, so
    // the same error is expected from the second operation.
    sd.setControlNetModels({"control_v11p_sd15_canny [d14c016b]"});
    EXPECT_EQ(run(AIOperateKey::art_fusion, fusionMap(picture("style.png", {8, 8}))).code,
              AIResultCode::no_controlnet_model)
        << "no style model";
    // Covers the three runs above: the missing model is noticed from the list, before a generation
    // is asked for.
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
}

TEST_F(SdEngineControlNetTest, aMissingControlNetIsReportedFromTheModelListOrFromTheGenerationsRefusal)
{
    sd.setControlNet(SdControlNet::Version::missing);
    EXPECT_EQ(run(AIOperateKey::line_draft_coloring, coloringMap()).code, AIResultCode::no_controlnet);
    EXPECT_EQ(run(AIOperateKey::art_fusion, fusionMap(picture("style.png", {8, 8}))).code, AIResultCode::no_controlnet);

    // A model list answered by something else in front of the service: the generation's 422 tells.
    server.route("/controlnet/model_list", [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.body = Json{{"model_list", SdWebuiDouble::defaultControlNetModels()}}.dump().c_str();
        return answer;
    });
    const AITaskResult refused = run(AIOperateKey::line_draft_coloring, coloringMap());
    // The two runs above ended at the model list, so this is the first request that reached the
    // generation.
    EXPECT_EQ(sd.requests("/sdapi/v1/txt2img").size(), 1);
    EXPECT_EQ(refused.code, AIResultCode::no_controlnet);
    EXPECT_FALSE(QFile::exists(aiPath()));

    // A refusal whose text holds a character cut short is read all the same.
    server.route("/sdapi/v1/txt2img", [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.status = 422;
        // The hint ends after two bytes of a three-byte UTF-8 character, so a strict decoder would
        // reject the whole body and lose the detail that names the missing script. The model list
        // route set above still answers, which lets the run get as far as this refusal.
        answer.body = "{\"detail\":\"Script 'controlnet' not found\",\"hint\":\"\xe8\xaf\xb7\xe5\xae\"}";
        return answer;
    });
    EXPECT_EQ(run(AIOperateKey::line_draft_coloring, coloringMap()).code, AIResultCode::no_controlnet);
}

// A refusal's body comes from the same peer as any answer and is read as one: within the limits of
// an answer (its values within what the reply cap and 64 MB leave beside the body) and off the
// window's thread. Thirty megabytes of tiny values would take twenty-five times their size.
TEST_F(SdEngineControlNetTest, aRefusalsBodyIsReadWithinTheLimitsOfAnAnswer)
{
    const qint64 MB = qint64(1) << 20;
    const qint64 cap = 96 * MB;
    // The variable counts in megabytes, so the cap of 96 MB is passed as the text "96".
    qputenv("PIXVANE_MAX_REPLY_MB", QByteArray::number(cap / MB));
    struct Case {
        const char *what;
        QByteArray unit;
    };
    for (const Case &c : {Case{"30 MB of empty objects {}", "{},"}, Case{"30 MB of empty texts \"\"", "\"\","}}) {
        SCOPED_TRACE(c.what);
        // Each unit is three bytes long, so 30 MB holds 10485760 copies. The comma of the last
        // copy is then overwritten with the closing bracket, which leaves one valid JSON array.
        QByteArray body = "[" + c.unit.repeated(int(30 * MB / c.unit.size()));
        body.back() = ']';
        // Capturing the body by reference avoids another 30 MB copy in the route. The run below
        // ends within the same pass of the loop, while the body still exists.
        server.route("/sdapi/v1/txt2img", [&body](const RecordedRequest &) {
            HttpDoubleServer::Answer answer;
            answer.status = 422;
            answer.body = body;
            return answer;
        });
        AITaskResult result;
        const qint64 rise = PeakMemory::riseDuring([&] { result = run(AIOperateKey::line_draft_coloring, coloringMap()); });
        // The refusal does not mention the ControlNet script, so it must come out as a plain
        // failure and not as a missing ControlNet.
        EXPECT_EQ(result.code, AIResultCode::fail) << result.msg.toStdString();
        if (PeakMemory::meaningful) {
            // The limit is 96 + 64 = 160 MB. Reading the 30 MB body without a bound would take
            // about 750 MB at twenty-five times its size, far above that.
            EXPECT_LT(rise, cap + 64 * MB) << "rose by " << rise / MB << " MB";
        }
    }
}

TEST_F(SdEngineControlNetTest, artFusion_sendsTheStyleAndStructureUnitsWithoutInitImages)
{
    // The file's own bytes are also what the route serves, so both cases expect the same base64
    // text. A picture that was decoded and encoded again on the way could differ from it.
    const QByteArray styleBytes = RawFile::read(picture("style.png", {8, 8}, Qt::magenta));
    serveStyle(styleBytes);
    struct Case {
        QString style;
        const char *module;
        const char *structureModel;
    };
    // The first case gives the style as an address and the second as a path on disk. They also
    // need different structure models: "softedge_pidinet" has to lead to a model whose name holds
    // just the "softedge" part.
    const Case cases[] = {
        {server.baseUrl() + "/style.png", "depth", "control_v11f1p_sd15_depth [cfd03158]"},
        {folder + "/style.png", "softedge_pidinet", "control_v11p_sd15_softedge [a8575a2a]"},
    };
    for (const Case &c : cases) {
        const AITaskResult result = run(AIOperateKey::art_fusion, fusionMap(c.style, c.module));
        ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
        // The style unit comes first and the structure unit second. The map's weight of 0.8
        // belongs to the first alone, and its threshold_b of 200 to the second alone.
        const Json expected = Json::array({
            Json{{"enabled", true}, {"input_image", styleBytes.toBase64().toStdString()}, {"weight", 0.8},
                 {"module", "ip-adapter_clip_sd15"}, {"model", "ip-adapter-plus_sd15 [c817b455]"},
                 {"pixel_perfect", true}, {"control_mode", "Balanced"}},
            Json{{"enabled", true}, {"input_image", base64Of(folder + "/structure.png")}, {"module", c.module},
                 {"model", c.structureModel}, {"pixel_perfect", true}, {"threshold_a", 100}, {"threshold_b", 200},
                 {"control_mode", "Balanced"}},
        });
        EXPECT_EQ(units().dump(), expected.dump()) << c.module;
        EXPECT_FALSE(txt2imgBody().contains("init_images"));
        EXPECT_EQ((--txt2imgBody().end()).key(), "alwayson_scripts");
    }
    // Two fusions ran but one request arrived, because the second case reads its style picture
    // from the disk.
    EXPECT_EQ(server.requestsTo("/style.png").size(), 1);
}

TEST_F(SdEngineControlNetTest, aStylePictureFromAnAddressMustBeAnHttpPictureWithinTheCap)
{
    struct Case {
        const char *why;
        QString address;
        std::function<void()> serve;
    };
    // The ftp address points at the port where the double listens, so an unreachable port cannot
    // explain that failure. The file address names a local file, yet it must fail where a plain
    // path would be read.
    const Case cases[] = {
        {"not http", QString("ftp://127.0.0.1:%1/style.png").arg(server.port()), [] {}},
        {"file url", "file:///etc/passwd", [] {}},
        {"404", server.baseUrl() + "/style.png", [this] { serveStyle("gone", 404); }},
        {"not a picture", server.baseUrl() + "/style.png", [this] { serveStyle("<html>login</html>"); }},
        {"too large", server.baseUrl() + "/style.png",
         [this] {
             server.route("/style.png", [](const RecordedRequest &) {
                 HttpDoubleServer::Answer answer;
                 // One byte over the limit is the smallest size that has to be refused.
                 answer.streamLength = EnginePictureIO::maxFetchedBytes + 1;
                 return answer;
             });
         }},
        {"stalled", server.baseUrl() + "/style.png",
         [this] {
             server.route("/style.png", [](const RecordedRequest &) {
                 HttpDoubleServer::Answer answer;
                 answer.stall = HttpDoubleServer::Stall::beforeHeaders;
                 return answer;
             });
         }},
    };
    for (const Case &c : cases) {
        if (QString(c.why) == "stalled")
            continue; // the 30 s receive time-out is too long for the suite; the client's phases are tested in net
        // Routes outlast a case, so each case that needs an answer sets its own before the run;
        // otherwise it would get the previous one's.
        c.serve();
        const AITaskResult result = run(AIOperateKey::art_fusion, fusionMap(c.address));
        EXPECT_EQ(result.code, AIResultCode::fail) << c.why;
    }
    // A style picture that cannot be had must end the operation before the service is asked to
    // generate anything.
    EXPECT_TRUE(sd.requests("/sdapi/v1/txt2img").isEmpty());
}

TEST_F(SdEngineControlNetTest, expand_sendsTheInpaintAndReferenceUnitsTheCurrentControlNetAccepts)
{
    const AITaskResult result = run(AIOperateKey::repaint, expandMap());
    ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
    // The inpaint unit works on the enlarged picture and its mask, the reference unit on the
    // original selection. The reference module needs no model, hence "None". Order matters here,
    // since the dumps are compared as text.
    const Json expected = Json::array({
        Json{{"enabled", true}, {"input_image", base64Of(folder + "/expanded.png")}, {"mask", base64Of(folder + "/mask.png")},
             {"module", "inpaint_only+lama"}, {"model", "control_v11p_sd15_inpaint [ebff9138]"}, {"pixel_perfect", true},
             {"control_mode", "ControlNet is more important"}},
        Json{{"enabled", true}, {"input_image", base64Of(folder + "/selection.png")}, {"module", "reference_only"},
             {"model", "None"}, {"pixel_perfect", true}, {"control_mode", "Balanced"}},
    });
    EXPECT_EQ(units().dump(), expected.dump());
    EXPECT_FALSE(txt2imgBody().contains("init_images"));
    // The map asks for no upscale, so the generated picture must be written as it came, at 64 x
    // 48.
    EXPECT_TRUE(sd.requests("/sdapi/v1/extra-single-image").isEmpty());
    EXPECT_EQ(fileImage(aiPath()).size(), QSize(64, 48));
}

TEST_F(SdEngineControlNetTest, expandWithAnUpscaleChainsTheGeneratedPictureIntoTheUpscaler)
{
    Json map = expandMap();
    // Doubles the result: the 64 x 48 picture that the generation returns goes to the upscaler,
    // and 128 x 96 is what must reach the file.
    map["need_upscale"] = 2;
    const AITaskResult result = run(AIOperateKey::expand_pic, map);
    ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
    const Json upscale = sd.bodies("/sdapi/v1/extra-single-image").last();
    EXPECT_EQ(upscale["upscaling_resize"], 2);
    EXPECT_EQ(upscale["upscaler_1"], "SwinIR 4x") << "the service's own spelling on a fresh install";
    // The picture is decoded from the request itself. Had the 32 x 24 selection been sent, its
    // size would give it away.
    const QImage sent = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(upscale["image"])));
    EXPECT_EQ(sent.size(), QSize(64, 48)) << "the generated picture, not a file";
    EXPECT_EQ(fileImage(aiPath()).size(), QSize(128, 96));
}

// Art fusion, which reads the list anyway, takes the server's own spelling of its style model;
// expand reads no list and names its inpaint model as it is.
TEST_F(SdEngineControlNetTest, modelsNamedWithAHashTheServerLacksAreMatchedByNameWhereTheListIsRead)
{
    // The style and inpaint models are listed here with other hashes than the engine's own names
    // for them, c817b455 and ebff9138. The fusion must send the listed hash, while expand must
    // keep its own.
    sd.setControlNetModels({"control_v11p_sd15_canny [d14c016b]", "control_v11f1p_sd15_depth [cfd03158]",
                            "ip-adapter-plus_sd15 [836b5c2e]", "control_v11p_sd15_inpaint [11112222]"});
    ASSERT_TRUE(run(AIOperateKey::art_fusion, fusionMap(picture("style.png", {8, 8}))).isSuc());
    EXPECT_EQ(units()[0]["model"], "ip-adapter-plus_sd15 [836b5c2e]");
    // Counted after the fusion, which has read the list itself, so that any further request would
    // have to come from expand.
    const qsizetype listed = sd.requests("/controlnet/model_list").size();
    ASSERT_TRUE(run(AIOperateKey::expand_pic, expandMap()).isSuc());
    EXPECT_EQ(units()[0]["model"], "control_v11p_sd15_inpaint [ebff9138]");
    EXPECT_EQ(sd.requests("/controlnet/model_list").size(), listed);
}

// Expand never asks ControlNet for its model list, so it never says ControlNet or its model is
// missing: whatever stops its generation, a service without ControlNet among them, is the plain
// AI failure.
TEST_F(SdEngineControlNetTest, expandNeverAsksForTheModelList_andEveryRefusalIsAFailure)
{
    // Stays in scope to the end of the test, because the last case sends the engine to this port.
    const ReservedPort vacated;
    ASSERT_GT(vacated.port(), 0);
    const QString nobodyListens = QStringLiteral("http://127.0.0.1:%1").arg(vacated.port());
    const struct {
        const char *name;
        AIOperateKey op;
        std::function<void()> arrange;
    } cases[] = {
        {"expand without ControlNet", AIOperateKey::expand_pic, [this] { sd.setControlNet(SdControlNet::Version::missing); }},
        {"repaint without ControlNet", AIOperateKey::repaint, [this] { sd.setControlNet(SdControlNet::Version::missing); }},
        {"the generation refused", AIOperateKey::expand_pic,
         [this] { sd.setFault("/sdapi/v1/txt2img", SdWebuiDouble::Fault::status500); }},
        {"a service that hangs up", AIOperateKey::expand_pic,
         [this] { sd.setFault("/sdapi/v1/txt2img", SdWebuiDouble::Fault::closeWithoutAnswer); }},
        {"nobody listening", AIOperateKey::expand_pic, [&] { writeConfig(nobodyListens); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes any picture left at the result path, so that the check for a missing file speaks
        // about this run.
        QFile::remove(aiPath());
        c.arrange();
        // The double keeps its requests from one case to the next, so each case is measured
        // against the count before its run. With nobody listening the request cannot reach the
        // double, and that case is left out of the comparison.
        const qsizetype generations = sd.requests("/sdapi/v1/txt2img").size();
        const AITaskResult result = run(c.op, expandMap());
        EXPECT_EQ(result.code, AIResultCode::fail);
        EXPECT_EQ(result.msg, "data is null");
        EXPECT_FALSE(QFile::exists(aiPath()));
        if (QString(c.name) != "nobody listening") {
            EXPECT_EQ(sd.requests("/sdapi/v1/txt2img").size(), generations + 1) << "the generation was asked for";
        }
        // Undoes whatever the case arranged. All three settings are put back regardless of which
        // one it changed, because they would otherwise carry over into the next case.
        sd.setControlNet(SdControlNet::Version::current);
        sd.setFault("/sdapi/v1/txt2img", SdWebuiDouble::Fault::none);
        writeConfig();
    }
    EXPECT_TRUE(sd.requests("/controlnet/model_list").isEmpty());
}

} // namespace

namespace {

// Both ControlNet releases users run take every unit the engine sends and apply it. A success
// alone proves little: the service answers 200 when it skips a unit, so the test reads what the
// double reports it applied (a detected map per unit) and the faults it only logged.
TEST_F(SdEngineControlNetTest, everyControlNetOperationAppliesAllItsUnitsOnBothReleases)
{
    using Modules = std::vector<std::string>;
    // The map is given as a function, so each run writes its input pictures again and starts from
    // a fresh map. The applied modules are listed in the order in which the engine sends its
    // units.
    const struct {
        AIOperateKey op;
        std::function<Json()> map;
        Modules applied;
    } cases[] = {
        {AIOperateKey::line_draft_coloring, [this] { return coloringMap(); }, {"canny"}},
        {AIOperateKey::art_fusion, [this] { return fusionMap(picture("style.png", {8, 8})); }, {"ip-adapter_clip_sd15", "depth"}},
        {AIOperateKey::repaint, [this] { return expandMap(); }, {"inpaint_only+lama", "reference_only"}},
    };
    for (const SdControlNet::Version version : {SdControlNet::Version::legacy, SdControlNet::Version::current}) {
        sd.setControlNet(version);
        for (const auto &c : cases) {
            SCOPED_TRACE(AIOperateKeyExtension::name(c.op).toStdString() + (version == SdControlNet::Version::legacy ? " (1.1.443)" : " (1.1.455)"));
            // Each operation must add exactly one run to the double's record. Without this check,
            // the last entry could be that of an earlier operation.
            const qsizetype before = sd.controlNetRuns().size();
            const AITaskResult result = run(c.op, c.map());
            ASSERT_TRUE(result.isSuc()) << result.msg.toStdString();
            ASSERT_EQ(sd.controlNetRuns().size(), before + 1);
            const SdWebuiDouble::ControlNetRun ran = sd.controlNetRuns().last();
            // Compares the whole list in order, so a skipped unit fails here even though the
            // service reported success.
            EXPECT_EQ(ran.applied, c.applied);
            EXPECT_EQ(ran.errors, Modules{});
        }
    }
}

} // namespace
