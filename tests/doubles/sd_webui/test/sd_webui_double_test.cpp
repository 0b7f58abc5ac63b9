// The Stable Diffusion double as a client meets it on the wire: the service's validation and error
// shapes, pictures of the requested size, both ControlNet releases and the faults on demand.
#include "sd_webui_double.h"

#include "support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What one request brought back. The status stays 0 when the connection ended or stalled before
// any headers arrived.
struct Reply {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Parses without exceptions: a body that is not JSON gives a discarded value, which the test
    // of the nonsense fault checks for.
    Json json() const { return Json::parse(body.constBegin(), body.constEnd(), nullptr, false); }
};

// Bytes that are no picture give a null image of size 0x0, so a later size check fails instead of
// crashing. The text must be bare base64, without a data URL prefix.
QImage pictureFrom(const std::string &base64)
{
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(base64));
    return QImage::fromData(bytes);
}

// Encodes in memory and returns bare base64; a test that wants a data URL puts the prefix in front
// itself.
std::string base64Of(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toBase64().toStdString();
}

QImage filled(QSize size, QColor colour)
{
    // The pixels of a new QImage are uninitialised until `fill` writes them. RGB32 has no
    // transparency, so the colour read back does not depend on alpha.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each test gets its own server and double, so faults, options and recorded requests do not carry
// over from one test to the next. Requests go over a real loopback connection, and `send` makes
// each of them look synchronous.
class SdWebuiDoubleTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test's body from running against a server that does not
    // listen.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Sends one request and waits until its reply has finished, failed or timed out. Tests that
    // must act while a request is under way use `network` directly instead.
    Reply send(const QByteArray &method, const QString &path, const QByteArray &body = {}, int timeoutMs = 20000)
    {
        QNetworkRequest request(QUrl(server.baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // Qt aborts the transfer when no bytes move for this long and reports
        // OperationCanceledError, which is how the tests recognise a stalled route.
        request.setTransferTimeout(timeoutMs);
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        Reply out;
        // Waits a second longer than the transfer timeout, so that Qt's own abort comes first and
        // its error is in the reply. With a timeout of 300 the wait ends after 1300 ms at the
        // latest.
        const bool done = TestSupport::waitUntil([&] { return reply->isFinished(); }, timeoutMs + 1000);
        // Not an ASSERT, since those return without a value and cannot be used in a function that
        // returns a `Reply`.
        EXPECT_TRUE(done);
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.error = reply->error();
        return out;
    }
    // Can carry only well-formed JSON, because the body is dumped from a parsed value. Tests of
    // broken JSON or broken UTF-8 pass their bytes to `send`.
    Reply post(const QString &path, const Json &body) { return send("POST", path, QByteArray::fromStdString(body.dump())); }
    Reply get(const QString &path) { return send("GET", path); }

    // The order of these members matters: the double keeps a reference to the server, so the
    // server must be built before it and destroyed after it.
    HttpDoubleServer server;
    SdWebuiDouble sd{server};
    QNetworkAccessManager network;
};

// Sends the same request twice and then changes nothing but the prompt. Equal pixels for the first
// two and different ones for the third show that the picture is a fixed function of the request.
TEST_F(SdWebuiDoubleTest, txt2imgAnswersPicturesOfTheRequestedSizeThatDependOnThePrompt)
{
    const Reply cat = post("/sdapi/v1/txt2img", {{"prompt", "a cat"}, {"width", 320}, {"height", 200}, {"seed", 7}});
    ASSERT_EQ(cat.status, 200) << cat.body.toStdString();
    const Json answer = cat.json();
    ASSERT_EQ(answer["images"].size(), 1u);
    const QImage picture = pictureFrom(answer["images"][0]);
    EXPECT_EQ(picture.size(), QSize(320, 200));
    // A PNG file starts with the byte 89 hex followed by the letters PNG.
    EXPECT_TRUE(QByteArray::fromBase64(QByteArray::fromStdString(answer["images"][0])).startsWith("\x89PNG"));
    EXPECT_EQ(answer["parameters"]["prompt"], "a cat");
    EXPECT_EQ(answer["parameters"]["steps"], 50); // defaults filled
    EXPECT_EQ(answer["parameters"]["sampler_index"], "Euler");
    // `info` is JSON text inside a JSON string, so it has to be parsed a second time.
    const Json info = Json::parse(answer["info"].get<std::string>());
    EXPECT_EQ(info["seed"], 7);
    EXPECT_EQ(info["width"], 320);

    const Reply again = post("/sdapi/v1/txt2img", {{"prompt", "a cat"}, {"width", 320}, {"height", 200}, {"seed", 7}});
    // Compares the decoded pixels, not the encoded bytes.
    EXPECT_EQ(pictureFrom(again.json()["images"][0]), picture);
    const Reply dog = post("/sdapi/v1/txt2img", {{"prompt", "a dog"}, {"width", 320}, {"height", 200}, {"seed", 7}});
    EXPECT_NE(pictureFrom(dog.json()["images"][0]), picture);

    // The double records requests in arrival order: cat, cat again, dog. Index 1 is therefore the
    // repeated cat.
    ASSERT_EQ(sd.bodies("/sdapi/v1/txt2img").size(), 3);
    EXPECT_EQ(sd.bodies("/sdapi/v1/txt2img")[1]["prompt"], "a cat");
}

// Pictures come back in the format of the service's "samples_format" option, upscaled ones too.
TEST_F(SdWebuiDoubleTest, answersInTheSampleFormatOfItsOptions)
{
    // The service's option says "jpg" where Qt's reader says "jpeg", so each row holds both names.
    const struct {
        const char *option;
        QByteArray format;
    } cases[] = {{"png", "png"}, {"jpg", "jpeg"}, {"webp", "webp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        sd.setOption("samples_format", c.option);
        const Reply generated = post("/sdapi/v1/txt2img", {{"width", 64}, {"height", 32}});
        // Shows just the start of the body on failure, since an answer can hold a whole picture as
        // base64.
        ASSERT_EQ(generated.status, 200) << generated.body.left(300).toStdString();
        const Reply upscaled = post("/sdapi/v1/extra-single-image",
                                    {{"image", base64Of(filled({16, 16}, Qt::red))}, {"upscaler_1", "Lanczos"}});
        ASSERT_EQ(upscaled.status, 200) << upscaled.body.left(300).toStdString();
        // The two routes differ in shape: a generation answers a list under "images", an upscale
        // one text under "image".
        for (const std::string &text : {generated.json()["images"][0].get<std::string>(), upscaled.json()["image"].get<std::string>()}) {
            QBuffer bytes;
            bytes.setData(QByteArray::fromBase64(QByteArray::fromStdString(text)));
            // The reader gets neither a format nor a file name, so it has to recognise the format
            // from the bytes themselves.
            EXPECT_EQ(QImageReader(&bytes).format(), c.format);
        }
    }
}

// Runs the same generation from a red and from a blue picture and compares the results. Prompt,
// seed and size are shared, so a difference can come only from the input.
TEST_F(SdWebuiDoubleTest, img2imgShowsItsInputAndHidesItUnlessAskedToEchoIt)
{
    const std::string red = base64Of(filled({64, 64}, Qt::red));
    const std::string blue = base64Of(filled({64, 64}, Qt::blue));
    const Json base{{"prompt", "same"}, {"seed", 3}, {"width", 256}, {"height", 128}, {"denoising_strength", 0.3}};
    Json fromRed = base;
    // One value in braces makes a JSON list with one item, which is the form this field takes.
    fromRed["init_images"] = {red};
    Json fromBlue = base;
    // Given as a data URL while the red one is bare base64, so both accepted spellings are
    // covered.
    fromBlue["init_images"] = {"data:image/png;base64," + blue};
    const Reply redReply = post("/sdapi/v1/img2img", fromRed);
    const Reply blueReply = post("/sdapi/v1/img2img", fromBlue);
    ASSERT_EQ(redReply.status, 200) << redReply.body.toStdString();
    ASSERT_EQ(blueReply.status, 200) << blueReply.body.toStdString();
    const QImage redPicture = pictureFrom(redReply.json()["images"][0]);
    const QImage bluePicture = pictureFrom(blueReply.json()["images"][0]);
    EXPECT_EQ(redPicture.size(), QSize(256, 128));
    const QColor r = redPicture.pixelColor(128, 64);
    const QColor b = bluePicture.pixelColor(128, 64);
    // Compares how much red outweighs blue at the centre, with a margin instead of exact colours,
    // because the input is not the only thing that shapes the picture. If the blue input gives a
    // difference of 20, the red one has to give more than 80.
    EXPECT_GT(r.red() - r.blue(), b.red() - b.blue() + 60);
    // The input comes back as null unless the request sets `include_init_images`; then it comes
    // back exactly as it was sent.
    EXPECT_TRUE(redReply.json()["parameters"]["init_images"].is_null());

    fromRed["include_init_images"] = true;
    EXPECT_EQ(post("/sdapi/v1/img2img", fromRed).json()["parameters"]["init_images"][0], red);
}

TEST_F(SdWebuiDoubleTest, extraSingleImageScalesByFactorOrToASize)
{
    const std::string source = base64Of(filled({100, 60}, Qt::green));
    // No `resize_mode` is given, so the default applies and the factor counts: 100x60 times 2.5 is
    // 250x150.
    const Reply byFactor = post("/sdapi/v1/extra-single-image",
                                {{"image", source}, {"upscaler_1", "R-ESRGAN 4x+"}, {"upscaling_resize", 2.5}});
    ASSERT_EQ(byFactor.status, 200) << byFactor.body.toStdString();
    EXPECT_EQ(pictureFrom(byFactor.json()["image"]).size(), QSize(250, 150));
    EXPECT_NE(byFactor.json()["html_info"].get<std::string>().find("R-ESRGAN 4x+"), std::string::npos);

    // Mode 1 asks for a size instead of a factor. The source is 5:3 and the target square, and the
    // answer has to be exactly 300x300, not the 300x180 that would keep the proportions.
    const Reply toSize = post("/sdapi/v1/extra-single-image", {{"image", source}, {"upscaler_1", "Lanczos"}, {"resize_mode", 1},
                                                               {"upscaling_resize_w", 300}, {"upscaling_resize_h", 300}});
    ASSERT_EQ(toSize.status, 200) << toSize.body.toStdString();
    EXPECT_EQ(pictureFrom(toSize.json()["image"]).size(), QSize(300, 300));
}

TEST_F(SdWebuiDoubleTest, refusesWrongTypesWith422AndItsDetailList)
{
    // Three bad fields in one body, with `cfg_scale` given as a list, to show that validation
    // collects its errors instead of stopping at the first.
    const Reply reply = post("/sdapi/v1/txt2img", {{"steps", "many"}, {"cfg_scale", {1}}, {"sampler_index", nullptr}});
    EXPECT_EQ(reply.status, 422);
    // Every refusal, in the model's field order (not the body's).
    EXPECT_EQ(reply.json(), Json::parse(R"({"detail":[
        {"loc":["body","steps"],"msg":"value is not a valid integer","type":"type_error.integer"},
        {"loc":["body","cfg_scale"],"msg":"value is not a valid float","type":"type_error.float"},
        {"loc":["body","sampler_index"],"msg":"none is not an allowed value","type":"type_error.none.not_allowed"}]})"));

    // The text "0" is not converted for `resize_mode`, which takes the numbers 0 and 1 alone, and
    // 9 exceeds the largest factor of 8. The missing picture is not among these errors; without
    // other faults it is answered later with a 500.
    const Reply extras = post("/sdapi/v1/extra-single-image", {{"resize_mode", "0"}, {"upscaling_resize", 9}});
    EXPECT_EQ(extras.status, 422);
    EXPECT_EQ(extras.json()["detail"][0]["ctx"], Json::parse(R"({"given":"0","permitted":[0,1]})"));
    EXPECT_EQ(extras.json()["detail"][1]["ctx"], Json::parse(R"({"limit_value":8})"));

    // Cut off in the middle of an object, so the body fails as JSON before a field is looked at.
    const Reply notJson = send("POST", "/sdapi/v1/img2img", "{\"prompt\": ");
    EXPECT_EQ(notJson.status, 422);
    EXPECT_EQ(notJson.json()["detail"][0]["type"], "value_error.jsondecode");
    // Bytes that are not UTF-8 are refused before validation: the status is 400 and the detail is
    // a plain text, not a list of errors.
    const Reply notUtf8 = send("POST", "/sdapi/v1/txt2img", "{\"prompt\":\"\xff\"}");
    EXPECT_EQ(notUtf8.status, 400);
    EXPECT_EQ(notUtf8.json()["detail"], "There was an error parsing the body");
}

TEST_F(SdWebuiDoubleTest, convertsLenientValuesAndIgnoresUnknownFields)
{
    // Values of other types are accepted where they convert: 256.9 is cut to 256, true counts as 1
    // step, "yes" becomes true and the number 5 the text "5". `init_images` belongs to img2img, so
    // txt2img treats it as unknown.
    const Reply reply = post("/sdapi/v1/txt2img", {{"width", 256.9}, {"height", "128"}, {"steps", true}, {"restore_faces", "yes"},
                                                   {"prompt", 5}, {"init_images", {"ignored"}}, {"no_such_field", {1, 2}}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const Json parameters = reply.json()["parameters"];
    EXPECT_EQ(parameters["width"], 256);
    EXPECT_EQ(parameters["height"], 128);
    EXPECT_EQ(parameters["steps"], 1);
    EXPECT_EQ(parameters["restore_faces"], true);
    EXPECT_EQ(parameters["prompt"], "5");
    // Unknown fields are dropped, not echoed: the answer's parameters hold the route's own fields.
    EXPECT_FALSE(parameters.contains("init_images"));
    EXPECT_FALSE(parameters.contains("no_such_field"));
    EXPECT_EQ(pictureFrom(reply.json()["images"][0]).size(), QSize(256, 128));
}

TEST_F(SdWebuiDoubleTest, answersTheServiceErrorsWithTheirStatusAndShape)
{
    const std::string picture = base64Of(filled({16, 16}, Qt::gray));
    // The last three texts are the answer's fields of the same names. A null `error` marks a row
    // in which only the status is checked.
    struct Case {
        const char *route;
        Json body;
        int status;
        const char *error;
        const char *detail;
        const char *errors;
    };
    // A refusal made on purpose is an HTTPException with its text in `detail`; another exception
    // has its text in `errors`. Sampler names are case-sensitive, so "euler" is unknown. Base64
    // characters outside the alphabet are skipped, which lets the picture with a newline and a
    // star through, while a data URL without ";base64" fails on a missing list item. The double
    // starts with SwinIR not downloaded, so only the spelling with a blank is known.
    const Case cases[] = {
        {"/sdapi/v1/txt2img", {{"sampler_name", "euler"}}, 404, "HTTPException", "Sampler not found", ""},
        {"/sdapi/v1/txt2img", {{"sampler_index", "Euler a"}}, 200, nullptr, nullptr, nullptr},
        {"/sdapi/v1/txt2img", {{"script_name", "nothing"}}, 422, "HTTPException", "Script 'nothing' not found", ""},
        {"/sdapi/v1/txt2img", {{"script_name", "X/Y/Z plot"}}, 200, nullptr, nullptr, nullptr},
        {"/sdapi/v1/txt2img", {{"alwayson_scripts", {{"unknown", {{"args", Json::array()}}}}}}, 422, "HTTPException",
         "Script 'unknown' not found", ""},
        {"/sdapi/v1/txt2img", {{"alwayson_scripts", {{"ControlNet", 3}}}}, 500, "TypeError", "",
         "argument of type 'int' is not iterable"},
        {"/sdapi/v1/img2img", {{"prompt", "x"}}, 404, "HTTPException", "Init image not found", ""},
        {"/sdapi/v1/img2img", {{"init_images", {"@@@"}}}, 500, "HTTPException", "Invalid encoded image", ""},
        {"/sdapi/v1/img2img", {{"init_images", {"aGVsbG8="}}}, 500, "HTTPException", "Invalid encoded image", ""},
        {"/sdapi/v1/img2img", {{"init_images", {7}}}, 500, "AttributeError", "", "'int' object has no attribute 'startswith'"},
        {"/sdapi/v1/img2img", {{"init_images", {"data:image/png," + picture}}}, 500, "IndexError", "",
         "list index out of range"},
        {"/sdapi/v1/img2img", {{"init_images", {"http://127.0.0.1/a.png"}}}, 500, "HTTPException",
         "Request to local resource not allowed", ""},
        {"/sdapi/v1/img2img", {{"init_images", {"\n" + picture.substr(0, 10) + "*" + picture.substr(10)}}}, 200, nullptr,
         nullptr, nullptr},
        {"/sdapi/v1/extra-single-image", {{"image", picture}, {"upscaler_1", "SwinIR_4x"}}, 500, "AssertionError", "",
         "could not find upscaler named SwinIR_4x"},
        {"/sdapi/v1/extra-single-image", {{"image", picture}, {"upscaler_1", "SwinIR 4x"}}, 200, nullptr, nullptr, nullptr},
        {"/sdapi/v1/extra-single-image", {{"upscaler_1", "Lanczos"}}, 500, "HTTPException", "Invalid encoded image", ""},
        {"/sdapi/v1/options", {{"sd_model_checkpoint", "missing.ckpt"}}, 500, "RuntimeError", "", "model 'missing.ckpt' not found"},
        {"/sdapi/v1/options", {{"not_an_option", 1}}, 500, "KeyError", "", "'not_an_option'"},
    };
    for (const Case &c : cases) {
        const Reply reply = post(QString::fromLatin1(c.route), c.body);
        // Names the row in failure messages; the body is cut to 80 characters because some rows
        // contain a picture.
        const std::string what = std::string(c.route) + " " + c.body.dump().substr(0, 80);
        EXPECT_EQ(reply.status, c.status) << what << ": " << reply.body.left(300).toStdString();
        if (!c.error)
            continue;
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ(reply.json(), (Json{{"error", c.error}, {"detail", c.detail}, {"body", ""}, {"errors", c.errors}})) << what;
    }
}

// An unknown path is a 404, while a known path with the wrong method is a 405. Both carry a plain
// text as detail, unlike the list of a validation error.
TEST_F(SdWebuiDoubleTest, answersUnknownPathsAndWrongMethodsAsFastApiDoes)
{
    EXPECT_EQ(get("/sdapi/v1/nothing").status, 404);
    EXPECT_EQ(get("/sdapi/v1/nothing").json(), Json::parse(R"({"detail":"Not Found"})"));
    const Reply wrongMethod = get("/sdapi/v1/txt2img");
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_EQ(wrongMethod.json(), Json::parse(R"({"detail":"Method Not Allowed"})"));
    EXPECT_EQ(post("/sdapi/v1/sd-models", Json::object()).status, 405);
}

TEST_F(SdWebuiDoubleTest, listsModelsAndSwitchesTheCheckpointByAnyAlias)
{
    // The default models include a hashed checkpoint at index 0 and an unhashed one at index 1,
    // whose hashes are sent as null. The short hash is the one shown in brackets in the title.
    const Json models = get("/sdapi/v1/sd-models").json();
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0]["title"], "v1-5-pruned-emaonly.safetensors [6ce0161689]");
    EXPECT_EQ(models[0]["hash"], "6ce0161689");
    EXPECT_TRUE(models[1]["hash"].is_null());
    EXPECT_TRUE(models[1]["sha256"].is_null());
    // The model name is the path without its extension and with "/" turned into "_", so
    // sdxl/juggernautXL_v9.safetensors gives this name.
    EXPECT_EQ(models[2]["model_name"], "sdxl_juggernautXL_v9");
    EXPECT_EQ(get("/sdapi/v1/options").json()["sd_model_checkpoint"], models[0]["title"]);

    // A checkpoint is hashed when it loads: its title then carries the short hash.
    const Reply switched = post("/sdapi/v1/options", {{"sd_model_checkpoint", "sdxl_juggernautXL_v9"}});
    ASSERT_EQ(switched.status, 200) << switched.body.toStdString();
    // A successful change is answered with the JSON value null, as the four letters and not as an
    // empty body.
    EXPECT_EQ(switched.body, "null");
    const Json options = get("/sdapi/v1/options").json();
    const std::string title = options["sd_model_checkpoint"];
    // Checks the title up to the bracket and leaves the hash open; the next lines compare it with
    // the model list instead.
    EXPECT_TRUE(title.starts_with("sdxl/juggernautXL_v9.safetensors [")) << title;
    EXPECT_EQ(get("/sdapi/v1/sd-models").json()[2]["title"], title);
    EXPECT_EQ(options["sd_checkpoint_hash"], get("/sdapi/v1/sd-models").json()[2]["sha256"]);

    // The short hash alone is another alias. The third model is loaded at this point, so this
    // really switches back to the first.
    EXPECT_EQ(post("/sdapi/v1/options", {{"sd_model_checkpoint", "6ce0161689"}}).status, 200);
    EXPECT_EQ(sd.currentModel(), "v1-5-pruned-emaonly.safetensors [6ce0161689]");
    EXPECT_EQ(post("/sdapi/v1/options", {{"samples_format", "jpg"}}).status, 200);
    const Reply jpeg = post("/sdapi/v1/txt2img", {{"width", 64}, {"height", 64}});
    // JPEG data starts with the bytes ff d8, which shows that the option set over the wire reaches
    // the generation.
    EXPECT_TRUE(QByteArray::fromBase64(QByteArray::fromStdString(jpeg.json()["images"][0])).startsWith("\xff\xd8"));

    // The same option was accepted a moment ago, so the refusal comes from the frozen settings and
    // not from the key.
    sd.setFreezeSettings(true);
    EXPECT_EQ(post("/sdapi/v1/options", {{"samples_format", "png"}}).json()["error"], "AssertionError");
}

TEST_F(SdWebuiDoubleTest, listsUpscalersWithTheSwinIrSpellingOfTheInstallation)
{
    // Asks the service anew on each call, so a change made to the double between two calls shows
    // in the result.
    const auto names = [this] {
        std::vector<std::string> out;
        // `json()` returns its value by copy and the loop keeps that copy alive, so it does not
        // matter that the `Reply` is gone.
        for (const Json &upscaler : get("/sdapi/v1/upscalers").json())
            out.push_back(upscaler["name"]);
        return out;
    };
    EXPECT_EQ(names().front(), "None");
    EXPECT_EQ(names().back(), "SwinIR 4x");
    sd.setSwinIrDownloaded(true);
    EXPECT_EQ(names().back(), "SwinIR_4x");
}

// Lists without entries still have their usual shape, and the loaded checkpoint becomes an empty
// text instead of null or a missing key.
TEST_F(SdWebuiDoubleTest, emptyModelListsAreAnsweredAsEmptyLists)
{
    sd.setModels({});
    sd.setControlNetModels({});
    EXPECT_EQ(get("/sdapi/v1/sd-models").json(), Json::array());
    EXPECT_EQ(get("/controlnet/model_list?update=true").json(), Json::parse(R"({"model_list":[]})"));
    EXPECT_EQ(get("/sdapi/v1/options").json()["sd_model_checkpoint"], "");
}

TEST_F(SdWebuiDoubleTest, controlNetModelListAndVersionTellTheReleasesApart)
{
    const Json list = get("/controlnet/model_list?update=true").json();
    EXPECT_EQ(list["model_list"][1], "control_v11p_sd15_canny [d14c016b]");
    // The query's flag is checked with the same kind of error as a body field, but its location
    // starts with "query" instead of "body".
    const Reply badFlag = get("/controlnet/model_list?update=perhaps");
    EXPECT_EQ(badFlag.status, 422);
    EXPECT_EQ(badFlag.json()["detail"][0]["loc"], Json::parse(R"(["query","update"])"));
    // A double starts with the current release, so no call is needed before this check. A client
    // can tell the releases apart by this number: 3 for current, 2 for legacy.
    EXPECT_EQ(get("/controlnet/version").json()["version"], 3);
    sd.setControlNet(SdControlNet::Version::legacy);
    EXPECT_EQ(get("/controlnet/version").json()["version"], 2);

    // Without the extension its routes are unknown paths, and naming its script fails the
    // generation even though the list of units is empty.
    sd.setControlNet(SdControlNet::Version::missing);
    EXPECT_EQ(get("/controlnet/model_list").status, 404);
    const Reply generation = post("/sdapi/v1/txt2img", {{"alwayson_scripts", {{"controlnet", {{"args", Json::array()}}}}}});
    EXPECT_EQ(generation.status, 422);
    EXPECT_EQ(generation.json()["detail"], "Script 'controlnet' not found");
}

// One unit in each request; how many pictures come back tells whether ControlNet ran (it adds
// its detected map after the generated picture).
TEST_F(SdWebuiDoubleTest, controlNetUnitsAsEachReleaseHandlesThem)
{
    const std::string picture = base64Of(filled({32, 32}, Qt::darkGreen));
    // A complete unit apart from `enabled`, whose absence the releases treat differently: legacy
    // runs the unit, current leaves it off.
    const Json base{{"input_image", picture}, {"module", "canny"}, {"model", "control_v11p_sd15_canny [d14c016b]"}};
    // Returns the base unit with changes applied. A key that starts with "-" and has a null value
    // removes the key after the sign, so "-input_image" takes out `input_image`. A null under a
    // plain key is kept, since sending null differs from sending nothing.
    const auto with = [&](Json changes) {
        Json unit = base;
        for (const auto &[key, value] : changes.items()) {
            if (value.is_null() && key.starts_with("-"))
                unit.erase(key.substr(1));
            else
                unit[key] = value;
        }
        return unit;
    };
    // Negative, so that it cannot be mistaken for a number of pictures.
    enum { refused = -1 };
    struct Case {
        const char *what;
        Json unit;
        // 2 means the generated picture plus one detected map, so the unit was applied; 1 means
        // that the generation went through without it.
        int legacyPictures;  // pictures answered, or refused (500)
        int currentPictures;
    };
    // The current release validates a unit first and fails the request on a null model, a numeric
    // control mode, a weight of 3 or two picture keys. Legacy accepts or passes over the same
    // units. The text "false" leaves a unit enabled in legacy, while current converts it to false.
    // Wrong hashes and unfit masks fail neither release; they just cost the detected map.
    const Case cases[] = {
        {"enabled", with({{"enabled", true}}), 2, 2},
        {"enabled not given", base, 2, 1},
        {"disabled", with({{"enabled", false}}), 1, 1},
        {"disabled by number", with({{"enabled", 0}}), 1, 1},
        {"enabled as text", with({{"enabled", "false"}}), 2, 1},
        {"model null", with({{"enabled", true}, {"model", nullptr}}), 1, refused},
        {"reference needs no model", with({{"enabled", true}, {"module", "reference_only"}, {"model", "None"}}), 2, 2},
        {"model by name", with({{"enabled", true}, {"model", "CONTROL_v11p_sd15_canny"}}), 2, 2},
        {"model by part of its name", with({{"enabled", true}, {"model", "canny"}}), 2, 2},
        {"wrong hash", with({{"enabled", true}, {"model", "control_v11p_sd15_canny [00000000]"}}), 1, 1},
        {"control mode as number", with({{"enabled", true}, {"control_mode", 0}}), 2, refused},
        {"control mode by name", with({{"enabled", true}, {"control_mode", "ControlNet is more important"}}), 2, 2},
        {"weight out of range", with({{"enabled", true}, {"weight", 3}}), 2, refused},
        {"unknown module", with({{"enabled", true}, {"module", "nothing"}}), 1, refused},
        {"unknown keys", with({{"enabled", true}, {"whatever", 1}}), 2, 2},
        {"no picture", with({{"enabled", true}, {"-input_image", nullptr}}), 1, 1},
        {"both picture keys", with({{"enabled", true}, {"image", picture}}), 2, refused},
        {"mask of its picture's size", with({{"enabled", true}, {"mask", base64Of(filled({32, 32}, Qt::white))}}), 2, 2},
        {"mask of another size", with({{"enabled", true}, {"mask", base64Of(filled({16, 32}, Qt::white))}}), 1, 1},
        {"mask with the picture, of another size",
         with({{"enabled", true}, {"-input_image", nullptr}, {"image", {{"image", picture}, {"mask", base64Of(filled({32, 16}, Qt::white))}}}}),
         1, 1},
        {"mask that is no picture", with({{"enabled", true}, {"mask", "bm90IGEgcGljdHVyZQ=="}}), 1, 1},
    };
    for (const SdControlNet::Version version : {SdControlNet::Version::legacy, SdControlNet::Version::current}) {
        // The release can be changed on a running double, so both passes use the same server and
        // the same table.
        sd.setControlNet(version);
        for (const Case &c : cases) {
            const int wanted = version == SdControlNet::Version::legacy ? c.legacyPictures : c.currentPictures;
            const Reply reply = post("/sdapi/v1/txt2img", {{"width", 64}, {"height", 64},
                                                           {"alwayson_scripts", {{"controlnet", {{"args", {c.unit}}}}}}});
            const std::string what = std::string(c.what) + (version == SdControlNet::Version::legacy ? " (1.1.443)" : " (1.1.455)");
            // Only the status is compared here; the text of such a refusal has its own test
            // further down.
            if (wanted == refused) {
                EXPECT_EQ(reply.status, 500) << what;
                continue;
            }
            ASSERT_EQ(reply.status, 200) << what << ": " << reply.body.left(300).toStdString();
            // The cast avoids comparing a signed with an unsigned number; `refused` has been dealt
            // with above, so the value is not negative.
            EXPECT_EQ(reply.json()["images"].size(), size_t(wanted)) << what;
        }
    }
}

// A fault found while the picture is made is logged in the answer's info, and the picture is made
// without ControlNet: the good unit beside the faulty one is not applied either.
TEST_F(SdWebuiDoubleTest, aControlNetFaultWhileGeneratingIsLoggedAndDropsEveryUnit)
{
    const std::string picture = base64Of(filled({32, 32}, Qt::darkGreen));
    // Uses the `image` key and a part of the model's name, which both releases accept.
    const Json good{{"enabled", true}, {"image", picture}, {"module", "canny"}, {"model", "canny"}};
    Json badMask = good;
    // The picture is 32x32 and the mask 16x16; this mismatch is the one difference between the two
    // units.
    badMask["mask"] = base64Of(filled({16, 16}, Qt::white));
    for (const SdControlNet::Version version : {SdControlNet::Version::legacy, SdControlNet::Version::current}) {
        sd.setControlNet(version);
        const Reply reply = post("/sdapi/v1/txt2img", {{"width", 64}, {"height", 64},
                                                       {"alwayson_scripts", {{"controlnet", {{"args", {good, badMask}}}}}}});
        ASSERT_EQ(reply.status, 200) << reply.body.left(300).toStdString();
        // The good unit alone would bring a second picture, so a single one shows that it was
        // dropped together with the faulty one.
        EXPECT_EQ(reply.json()["images"].size(), 1u) << "no detected map";
        const Json info = Json::parse(reply.json()["info"].get<std::string>());
        ASSERT_EQ(info["extra_generation_params"]["ControlNet errors"].size(), 1u);
        EXPECT_NE(info["extra_generation_params"]["ControlNet errors"][0].get<std::string>().find("mask size 16x16"), std::string::npos);
        // The log grows with each answered generation, so the last entry belongs to the request
        // just made.
        const SdWebuiDouble::ControlNetRun ran = sd.controlNetRuns().last();
        EXPECT_TRUE(ran.applied.empty());
        EXPECT_EQ(ran.errors.size(), 1u);
    }
    // The counter-check: two good units are both applied, so the loss above came from the mask and
    // not from sending two units. The loop left the current release set.
    ASSERT_EQ(post("/sdapi/v1/txt2img", {{"alwayson_scripts", {{"controlnet", {{"args", {good, good}}}}}}}).status, 200);
    EXPECT_EQ(sd.controlNetRuns().last().applied, (std::vector<std::string>{"canny", "canny"}));
}

TEST_F(SdWebuiDoubleTest, currentControlNetRefusesANullModelWithTheValidationErrorText)
{
    // The module `reference_only` works without a model when the text "None" is given, but null is
    // refused by validation before the module matters.
    const Json unit{{"enabled", true}, {"module", "reference_only"}, {"model", nullptr}, {"image", base64Of(filled({8, 8}, Qt::red))}};
    const Reply reply = post("/sdapi/v1/img2img", {{"init_images", {base64Of(filled({8, 8}, Qt::red))}},
                                                   {"alwayson_scripts", {{"controlnet", {{"args", {unit}}}}}}});
    EXPECT_EQ(reply.status, 500);
    // The raw string needs its own delimiter because the expected text contains a closing
    // parenthesis followed by a quote. The \n in it are JSON escapes, which become line breaks
    // when the text is parsed.
    EXPECT_EQ(reply.json(), Json::parse(R"x({"error":"ValidationError","detail":"","body":"","errors":
        "1 validation error for ControlNetUnit\nmodel\n  none is not an allowed value (type=type_error.none.not_allowed)"})x"));
}

// An entry that is no unit still takes up a slot. Three slots cover unit, text, unit, which gives
// two maps and the picture, so 3. With five slots the text takes one and four units remain, which
// gives 4 + 1 = 5 pictures.
TEST_F(SdWebuiDoubleTest, controlNetTakesNoMoreUnitsThanItHasSlots)
{
    const Json unit{{"enabled", true}, {"module", "canny"}, {"model", "canny"}, {"image", base64Of(filled({8, 8}, Qt::red))}};
    const Json body{{"width", 64}, {"height", 64}, {"alwayson_scripts", {{"controlnet", {{"args", {unit, "skipped", unit, unit, unit}}}}}}};
    EXPECT_EQ(post("/sdapi/v1/txt2img", body).json()["images"].size(), 3u); // two of the three slots hold units
    sd.setOption("control_net_unit_count", 5);
    EXPECT_EQ(post("/sdapi/v1/txt2img", body).json()["images"].size(), 5u);
}

TEST_F(SdWebuiDoubleTest, failsOnDemandInEachWayARealServerFails)
{
    const QString route = QStringLiteral("/sdapi/v1/txt2img");
    const Json body{{"width", 64}, {"height", 64}};

    // Set for one path, so the other routes go on answering; later calls for the same path replace
    // the fault.
    sd.setFault(route, SdWebuiDouble::Fault::status500);
    EXPECT_EQ(post(route, body).status, 500);
    EXPECT_EQ(get("/sdapi/v1/sd-models").status, 200); // other routes unchanged
    sd.setFault(route, SdWebuiDouble::Fault::status404);
    EXPECT_EQ(post(route, body).status, 404);
    sd.setFault(route, SdWebuiDouble::Fault::nonsense);
    const Reply nonsense = post(route, body);
    // The status alone looks like success; the failure shows only when the body is parsed.
    EXPECT_EQ(nonsense.status, 200);
    EXPECT_TRUE(nonsense.json().is_discarded());
    sd.setFault(route, SdWebuiDouble::Fault::dropMidBody);
    EXPECT_EQ(post(route, body).error, QNetworkReply::RemoteHostClosedError);
    sd.setFault(route, SdWebuiDouble::Fault::closeWithoutAnswer);
    // Checks just that there is an error, without fixing which one Qt reports for a connection
    // closed before an answer.
    EXPECT_NE(post(route, body).error, QNetworkReply::NoError);
    // An empty path sets the fault for all routes. The order of these two calls does not decide
    // the outcome, because a route's own entry, even `none`, goes before the general one.
    sd.setFault({}, SdWebuiDouble::Fault::stallBeforeHeaders);
    sd.setFault(route, SdWebuiDouble::Fault::none);
    EXPECT_EQ(post(route, body).status, 200); // a route's own setting wins over all routes'
    // The short timeout ends the stall after 300 ms instead of the usual 20 seconds. The status of
    // 0 below shows that not even the headers came.
    const Reply stalled = send("GET", "/sdapi/v1/sd-models", {}, 300);
    EXPECT_EQ(stalled.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(stalled.status, 0);
    sd.setFault(route, SdWebuiDouble::Fault::stallMidBody);
    EXPECT_EQ(send("POST", route, QByteArray::fromStdString(body.dump()), 300).error, QNetworkReply::OperationCanceledError);
    // The name is written with dashes, as the stand-alone program takes it for --fault.
    EXPECT_EQ(SdWebuiDouble::faultFromName(QStringLiteral("drop-mid-body")), SdWebuiDouble::Fault::dropMidBody);
}

TEST_F(SdWebuiDoubleTest, slowGenerationsAnswerLate)
{
    sd.setGenerationDelayMs(400);
    // The client gives up after 200 ms, half of the delay. The second request has the default
    // timeout and outlasts the 400 ms.
    const Reply late = send("POST", "/sdapi/v1/txt2img", R"({"width":64,"height":64})", 200);
    EXPECT_EQ(late.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(send("POST", "/sdapi/v1/txt2img", R"({"width":64,"height":64})").status, 200);
}

TEST_F(SdWebuiDoubleTest, makesBigPicturesOffTheServersThread)
{
    // Built by hand because `send` would wait for the reply, and this test has to act while the
    // picture is still being made.
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/sdapi/v1/txt2img")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> big(network.post(request, R"({"prompt":"wide","width":8192,"height":8192})"));
    // Waits until the server has recorded the request; otherwise the next one could be answered
    // before the big one had even arrived.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sd.requests(QStringLiteral("/sdapi/v1/txt2img")).isEmpty(); }));
    // While the big picture is being made the double still answers.
    EXPECT_EQ(get("/sdapi/v1/sd-models").status, 200);
    // The proof of the test: the small request was answered while the big one was still open.
    EXPECT_FALSE(big->isFinished());
    // Making and encoding 64 MB of pixels takes seconds alone and minutes on two busy cores.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return big->isFinished(); }, 5 * 60000));
    const Json answer = Json::parse(big->readAll().toStdString());
    QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(answer["images"][0].get<std::string>()));
    QBuffer buffer(&png);
    // `size` reads the dimensions from the PNG header, which saves decoding 67 million pixels.
    EXPECT_EQ(QImageReader(&buffer).size(), QSize(8192, 8192));
    // 8200x64 has far fewer pixels than the picture just made, so it is the length of a side that
    // is limited and not the area.
    EXPECT_EQ(post("/sdapi/v1/txt2img", {{"width", 8200}, {"height", 64}}).status, 500); // beyond what the double makes
}

// The fixed picture is 40x30 while 512x512 is requested. It is sent for both pictures of the batch
// byte for byte, unscaled, and parameters and info still report what was asked for.
TEST_F(SdWebuiDoubleTest, answersAFixedPictureWhenGiven)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    filled({40, 30}, Qt::yellow).save(&buffer, "JPG");
    sd.setFixedPicture(jpeg);
    const Json answer = post("/sdapi/v1/txt2img", {{"batch_size", 2}, {"width", 512}, {"height", 512}}).json();
    ASSERT_EQ(answer["images"].size(), 2u);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(answer["images"][1])), jpeg);
    EXPECT_EQ(answer["parameters"]["batch_size"], 2);
    EXPECT_EQ(Json::parse(answer["info"].get<std::string>())["width"], 512);
}

TEST_F(SdWebuiDoubleTest, aNullCheckpointIsAFailedLoadThatOnlyGetsLogged)
{
    const std::string before = sd.currentModel();
    // Null does not unload the model: the request succeeds and the loaded checkpoint stays. A
    // value that names no model, such as 5, is an error instead.
    const Reply reply = post("/sdapi/v1/options", {{"sd_model_checkpoint", nullptr}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(sd.currentModel(), before);
    const Reply number = post("/sdapi/v1/options", {{"sd_model_checkpoint", 5}});
    EXPECT_EQ(number.json()["errors"], "model 5 not found");
}

TEST_F(SdWebuiDoubleTest, anExceptionWhileAnsweringIsA500WithTheServiceErrorShape)
{
    // A number where the generation needs a text, so reading the option fails while the answer is
    // being made and not during validation of the request.
    sd.setOption("samples_format", 5);
    const Reply reply = post("/sdapi/v1/txt2img", {{"width", 64}, {"height", 64}});
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.json()["body"], "");
    // The wording of the exception is left open; it just has to be a text in the usual place.
    EXPECT_TRUE(reply.json()["errors"].is_string());
    EXPECT_EQ(get("/sdapi/v1/sd-models").status, 200);
}

// Aborts a generation during its delay and then lets its answer come due without a client. The
// double has to go on serving before and after that moment.
TEST_F(SdWebuiDoubleTest, aClientThatLeavesDuringAGenerationLeavesTheDoubleServing)
{
    sd.setGenerationDelayMs(300);
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/sdapi/v1/txt2img")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> left(network.post(request, R"({"width":64,"height":64})"));
    // The request must have arrived before the abort, or no generation would be under way when the
    // client leaves.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sd.requests(QStringLiteral("/sdapi/v1/txt2img")).isEmpty(); }));
    left->abort();
    // Lets the server notice the closed connection before the next request is sent.
    TestSupport::waitUntil([&] { return server.openConnections() == 0; }, 30000);
    // Applies to the request that follows; the abandoned one was started with the 300 ms.
    sd.setGenerationDelayMs(0);
    EXPECT_EQ(post("/sdapi/v1/txt2img", {{"width", 64}, {"height", 64}}).status, 200);
    // The condition is never true, so this simply lets 400 ms pass, more than the delay of the
    // abandoned generation.
    TestSupport::waitUntil([] { return false; }, 400); // the first answer comes due with no client
    EXPECT_EQ(get("/sdapi/v1/sd-models").status, 200);
}

} // namespace
