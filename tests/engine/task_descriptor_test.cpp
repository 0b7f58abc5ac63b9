/*
 * Checks the JSON descriptors that the two server engines send for each operation, against a table
 * written out in full. One request map with the keys of all operations is cut to the keys of the
 * engine and operation, built into a descriptor and, for the private engine, filled with pictures
 * from disk. Encoded pictures are then swapped for short names such as <img>, which works because
 * SetUp recorded the encoding of each file it wrote. The later tests call the builder directly for
 * missing tasks, clamped settings, model choice and absent settings.
 */
#include "engine/task_descriptor.h"

#include "engine/engine_file_gate.h"
#include "engine/engine_request_keys.h"
#include "engine/stable_diffusion_advance_cfg.h"
#include "engine/descriptor_pictures.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using Kind = AIEngineKind;
using Op = AIOperateKey;

// Pictures of the request map on disk, and a gate that lets the test folder be read, so the
// private descriptors are compared with their pictures filled in.
class TaskDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // Each picture has its own colour, so each file encodes differently. Two equal pictures
        // would share one key in pictureNames, and the table could not tell them apart.
        for (const auto &[name, colour] : {std::pair{"img", Qt::red}, {"mask", Qt::white}, {"img1", Qt::blue},
                                           {"img1_mask", Qt::black}}) {
            QImage picture(8, 6, QImage::Format_RGB32);
            picture.fill(colour);
            const QString path = folder + "/" + name + ".png";
            ASSERT_TRUE(picture.save(path, "PNG"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Keyed by the encoded file, since that text is what a filled descriptor holds.
            pictureNames[file.readAll().toBase64().toStdString()] = std::string("<") + name + ">";
        }
    }

    // Every request key the panels and tool windows give, for every operation at once.
    Json requestMap() const
    {
        // Some values are decoys that must not reach a descriptor: "model" is "ignored", and
        // threshold_a is 50 where the table expects 100. The factors differ, 2 and 4, to show
        // which one an upscale uses.
        const std::string dir = folder.toStdString();
        return Json{{"img", dir + "/img.png"},   {"mask", dir + "/mask.png"},   {"ai", dir + "/ai.png"},
                    {"w", 512},                  {"h", 768},                    {"prompt", "a lighthouse"},
                    {"negative_prompt", "blur"}, {"resize_mode", 0},           {"img1", dir + "/img1.png"},
                    {"img1_mask", dir + "/img1_mask.png"}, {"need_upscale", 2}, {"upscaling_resize", 2},
                    {"upscaler_1", "SwinIR_4x"}, {"upscale_rate", 4},          {"threshold_a", 50},
                    {"threshold_b", 200},        {"module", "depth"},          {"model", "ignored"},
                    {"weight", 0.8},             {"folder_id", "g-17"},        {"output", dir}};
    }

    static StableDiffusionAdvanceCfg settings()
    {
        StableDiffusionAdvanceCfg entry = StableDiffusionAdvanceCfg::defCfg();
        entry.sampling = QStringLiteral("DPM++ 2M Karras");
        entry.sampling_step = 30;
        entry.text_strength = 7;
        entry.pic_diff = 0.5;
        return entry;
    }

    // The descriptor as the engine sends it: cut to the engine's keys, built, and for the private
    // engine with its pictures.
    Json descriptor(Kind kind, Op op, const Json &request)
    {
        // Both optionals are read without a check, so this may be called only for a pair of engine
        // and operation that has a task.
        const Json kept = *EngineRequestKeys::filter(kind, op, request);
        const StableDiffusionAdvanceCfg entry = settings();
        Json built = *TaskDescriptor::build(kind, op, kept, &entry);
        // The paths come from the cut request, not from the descriptor. The temporary
        // DescriptorPictures lives until the end of this statement, and so for as long as
        // runTask() drives its coroutine.
        if (kind == Kind::private_server)
            built = TestSupport::runTask(DescriptorPictures(NetX(), gate).fill(op, built, kept));
        return built;
    }

    // Pictures by name, so a table row stays readable.
    Json named(Json value) const
    {
        // A string that is no known picture is returned as it is, so a picture put in the wrong
        // field, or a wrong one, shows up in the comparison.
        if (value.is_string()) {
            const auto it = pictureNames.find(value.get<std::string>());
            return it == pictureNames.end() ? value : Json(it->second);
        }
        // Goes down through arrays and objects and replaces values in place, so keys and their
        // order stay as they were.
        if (value.is_structured())
            for (auto &item : value)
                item = named(item);
        return value;
    }

    QString folder = TestSupport::dataDir() + "/export/g-17";
    // The gate is given the data directory, below which the picture folder lies.
    std::shared_ptr<EngineFileGate> gate = std::make_shared<EngineFileGate>(QStringList{TestSupport::dataDir()});
    std::map<std::string, std::string> pictureNames;
};

// The public server gets "type" first and its picture fields empty, while the private one has no
// type and carries the pictures. The pieces below are JSON text joined in the expected key order.
TEST_F(TaskDescriptorTest, eachEngineSendsTheDescriptorOfItsTable)
{
    const std::string sampler = R"("sampler_name": "DPM++ 2M Karras", "steps": 30, "cfg_scale": 7)";
    const std::string index = R"("sampler_index": "DPM++ 2M Karras")";
    const std::string head = R"("prompt": "a lighthouse", "negative_prompt": "blur")";
    const std::string size = R"("width": 512, "height": 768)";
    // Eight keys that drawing operations have in common; the "type" put in front makes nine for
    // the public server.
    const std::string nine = head + ", " + size + ", " + sampler + ", " + index;
    // Two units: the first repairs the picture with its mask, the second takes a reference
    // picture. In the private rows the first gets img1 and img1_mask and the second gets img.
    const auto expandUnits = [](const char *a, const char *mask, const char *b) {
        return std::string(R"("alwayson_scripts": {"controlnet": {"args": [)")
            + R"({"input_image": ")" + a + R"(", "mask": ")" + mask
            + R"(", "module": "inpaint_only+lama", "model": "control_v11p_sd15_inpaint [ebff9138]", "pixel_perfect": true, "control_mode": "ControlNet is more important"}, )"
            + R"({"input_image": ")" + b
            + R"(", "module": "reference_only", "model": null, "pixel_perfect": true, "control_mode": "Balanced"}]}})";
    };
    // The style picture comes first and carries the weight 0.8 from the request; the second unit
    // has the structure picture, with thresholds of 100 and 200.
    const auto fusionUnits = [](const char *style, const char *control) {
        return std::string(R"("alwayson_scripts": {"controlnet": {"args": [)")
            + R"({"input_image": ")" + style
            + R"(", "module": "ip-adapter_clip_sd15", "model": "ip-adapter-plus_sd15 [c817b455]", "pixel_perfect": true, "control_mode": "Balanced", "weight": 0.8}, )"
            + R"({"input_image": ")" + control
            + R"(", "module": "depth", "model": "diff_control_sd15_depth_fp16 [978ef0a1]", "pixel_perfect": true, "threshold_a": 100, "threshold_b": 200, "control_mode": "Balanced"}]}})";
    };
    const auto sketchUnit = [](const char *picture) {
        return std::string(R"("alwayson_scripts": {"controlnet": {"args": [{"input_image": ")") + picture
            + R"(", "module": "canny", "model": "diff_control_sd15_canny_fp16 [ea6e3b9c]"}]}})";
    };
    const std::string fast = R"("type": "fast", )";
    struct Case {
        Kind kind;
        Op op;
        std::string expected;
    };
    // Values to note: resize_mode is null although the request map says 0, need_upscale is false
    // although it says 2, and fix_hd sends 4, the upscale_rate, as upscaling_resize. For repaint
    // and expand_pic init_images stays empty even on the private engine, whose pictures travel in
    // the units.
    const Case cases[] = {
        {Kind::server, Op::text_to_pic, "{" + fast + nine + "}"},
        {Kind::private_server, Op::text_to_pic, "{" + nine + "}"},
        {Kind::server, Op::line_draft_coloring, "{" + fast + nine + ", " + sketchUnit("") + "}"},
        {Kind::private_server, Op::line_draft_coloring, "{" + nine + ", " + sketchUnit("<img>") + "}"},
        {Kind::server, Op::similarity_graph,
         "{" + fast + head + R"(, "resize_mode": null, )" + size + R"(, "init_images": [], "mask": null, )" + sampler
             + R"(, "denoising_strength": 0.5, )" + index + "}"},
        {Kind::private_server, Op::similarity_graph,
         "{" + head + R"(, "resize_mode": null, )" + size + R"(, "init_images": ["<img>"], "mask": null, )" + sampler
             + R"(, "denoising_strength": 0.5, )" + index + "}"},
        {Kind::server, Op::repaint,
         "{" + fast + head + ", " + size + R"(, "init_images": [], )" + sampler + ", " + index
             + R"(, "need_upscale": false, "fix_scale": 1, )" + expandUnits("", "", "") + "}"},
        {Kind::server, Op::expand_pic,
         "{" + fast + head + ", " + size + R"(, "init_images": [], )" + sampler + ", " + index
             + R"(, "need_upscale": false, "fix_scale": 1, )" + expandUnits("", "", "") + "}"},
        {Kind::private_server, Op::repaint,
         "{" + head + ", " + size + R"(, "init_images": [], )" + sampler + ", " + index + ", "
             + expandUnits("<img1>", "<img1_mask>", "<img>") + "}"},
        {Kind::private_server, Op::expand_pic,
         "{" + head + ", " + size + R"(, "init_images": [], )" + sampler + ", " + index + ", "
             + expandUnits("<img1>", "<img1_mask>", "<img>") + "}"},
        {Kind::server, Op::non_destructive, R"({"type": "fast", "upscaling_resize": 2, "upscaler_1": "SwinIR_4x"})"},
        {Kind::private_server, Op::non_destructive, R"({"upscaling_resize": 2, "upscaler_1": "SwinIR_4x", "image": "<img>"})"},
        {Kind::server, Op::fix_hd, R"({"type": "fast", "upscaling_resize": 4, "upscaler_1": "SwinIR_4x"})"},
        {Kind::server, Op::art_fusion, "{" + fast + nine + ", " + fusionUnits("", "") + "}"},
        {Kind::private_server, Op::art_fusion, "{" + nine + ", " + fusionUnits("<img1>", "<img>") + "}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(AIEngineKindExtension::name(c.kind).toStdString() + " " + AIOperateKeyExtension::name(c.op).toStdString());
        // Compared as text: the key order is part of the table.
        EXPECT_EQ(named(descriptor(c.kind, c.op, requestMap())).dump(), Json::parse(c.expected).dump());
    }
}

// An operation without a task gives an empty optional and does not throw. Settings are passed in
// all the same, so the empty result cannot be put down to their absence.
TEST_F(TaskDescriptorTest, operationsWithoutATaskHaveNoDescriptorNorType)
{
    const StableDiffusionAdvanceCfg entry = settings();
    for (Kind kind : {Kind::server, Kind::private_server})
        EXPECT_FALSE(TaskDescriptor::build(kind, Op::ai_matting, requestMap(), &entry));
    // The public server does have a descriptor for this operation, as the table above shows; only
    // the private engine lacks it.
    EXPECT_FALSE(TaskDescriptor::build(Kind::private_server, Op::fix_hd, requestMap(), &entry));
    EXPECT_FALSE(TaskDescriptor::taskType(Op::ai_matting));
    // The type depends on the operation alone. Repaint and expand share one, and so do the two
    // upscales.
    const std::pair<Op, const char *> types[] = {
        {Op::text_to_pic, "pixvane_txt2img"},         {Op::repaint, "pixvane_outpainting"},
        {Op::expand_pic, "pixvane_outpainting"},      {Op::line_draft_coloring, "pixvane_sketch"},
        {Op::similarity_graph, "pixvane_inpaint"},    {Op::non_destructive, "pixvane_upscale"},
        {Op::fix_hd, "pixvane_upscale"},              {Op::art_fusion, "pixvane_style"},
    };
    for (const auto &[op, type] : types)
        EXPECT_EQ(TaskDescriptor::taskType(op), QString::fromLatin1(type)) << AIOperateKeyExtension::name(op).toStdString();
}

// The first row has an empty sampler, 5 steps and strength 0, which go out as Euler, 10 and 1. The
// other rows lie on or above the bounds, 10 steps and strength 1, and pass unchanged.
TEST_F(TaskDescriptorTest, settingsAreRaisedToWhatTheServersRun)
{
    struct Case {
        std::optional<QString> sampling;
        qint64 steps;
        qint64 strength;
        const char *sampler;
        qint64 sentSteps;
        qint64 sentScale;
    };
    const Case cases[] = {
        {QString(), 5, 0, "Euler", 10, 1},
        {QStringLiteral("Heun"), 10, 7, "Heun", 10, 7},
        {QStringLiteral("LMS"), 30, 1, "LMS", 30, 1},
    };
    for (const Case &c : cases) {
        StableDiffusionAdvanceCfg entry = settings();
        entry.sampling = c.sampling;
        entry.sampling_step = c.steps;
        entry.text_strength = c.strength;
        // The request is empty on purpose: the settings alone must fill these keys, and the prompt
        // shows what becomes of a missing one.
        const Json sent = *TaskDescriptor::build(Kind::server, Op::text_to_pic, Json::object(), &entry);
        EXPECT_EQ(sent["sampler_name"], c.sampler);
        EXPECT_EQ(sent["sampler_index"], c.sampler);
        EXPECT_EQ(sent["steps"], c.sentSteps);
        EXPECT_EQ(sent["cfg_scale"], c.sentScale);
        // A key the request map lacks is sent as null, never left out.
        ASSERT_TRUE(sent.contains("prompt"));
        EXPECT_TRUE(sent["prompt"].is_null());
    }
}

// The module in the request decides the model. An unknown module, here lineart, and an absent one
// both give an empty string, not null.
TEST_F(TaskDescriptorTest, artFusionPicksTheStructureModelByModule)
{
    const StableDiffusionAdvanceCfg entry = settings();
    const std::pair<Json, const char *> cases[] = {
        {"canny", "diff_control_sd15_canny_fp16 [ea6e3b9c]"},
        {"depth", "diff_control_sd15_depth_fp16 [978ef0a1]"},
        {"softedge_pidinet", "control_v11p_sd15_softedge [a8575a2a]"},
        {"lineart", ""},
        {Json(), ""},
    };
    for (const auto &[module, model] : cases) {
        // Both values would be visible if they were taken over: the model named here must lose to
        // the one picked by module, and the 7 to the fixed 100.
        Json kept = {{"model", "control_v11p_sd15_canny"}, {"threshold_a", 7}};
        if (!module.is_null())
            kept["module"] = module;
        const Json sent = *TaskDescriptor::build(Kind::private_server, Op::art_fusion, kept, &entry);
        // Index 1 is the structure unit; the style unit before it does not depend on the module.
        const Json &control = sent["alwayson_scripts"]["controlnet"]["args"][1];
        EXPECT_EQ(control["model"], model) << module.dump();
        EXPECT_EQ(control["threshold_a"], 100);
    }
}

// Here a null entry is a caller's mistake and throws, unlike an operation without a task, which
// quietly gives no descriptor.
TEST_F(TaskDescriptorTest, aGeneratingOperationWithoutSettingsIsRefused)
{
    EXPECT_THROW(TaskDescriptor::build(Kind::server, Op::repaint, requestMap(), nullptr), std::runtime_error);
    // The upscales read no settings.
    EXPECT_TRUE(TaskDescriptor::build(Kind::server, Op::fix_hd, requestMap(), nullptr));
    EXPECT_TRUE(TaskDescriptor::build(Kind::private_server, Op::non_destructive, requestMap(), nullptr));
}

} // namespace
