/*
 * Builds the world the engine tests run in, then supplies the requests they send and the values
 * they compare. SetUp logs in, mounts the machine and group doubles on the one loopback server,
 * writes four pictures and creates both engines over a shared context and file gate. The request
 * map names those pictures by path, while the operation cases and the base64 reader say which
 * picture should turn up where in a sent task. The machine helper drives the cloud engine from
 * submission through polling.
 */
#include "task_engine_fixture.h"

#include "net/account_manager.h"
#include "net/assets_cloud_storage.h"
#include "net/auth_apis.h"

#include <QDir>
#include <QFile>

namespace {

// Each picture has its own flat colour, so their encoded bytes differ and one placed in the wrong
// slot shows up in a comparison.
const std::pair<const char *, QColor> pictures[] = {
    {"img", QColor(200, 40, 40)}, {"mask", Qt::white}, {"img1", QColor(30, 60, 200)}, {"img1_mask", Qt::black}};

} // namespace

// A failed ASSERT leaves SetUp at once with the later members still null; GoogleTest then skips
// the test body.
void TaskEngineFixture::SetUp()
{
    NetFixture::SetUp();
    const BaseResponse<LoginEntity> login = drive(AuthApis(netx).accountLogin(BackendDouble::demoUser().account,
                                                                              BackendDouble::demoUser().password));
    ASSERT_TRUE(login.isDataOK());
    account->setLoginData(login.data);

    machine = new AiMachineDouble(server, QStringLiteral("/machine"));
    ASSERT_EQ(machine->baseUrl(), server.baseUrl() + "/machine");
    // Backend and machine double share one token, so the machine expects the same one the backend
    // holds for it.
    machine->setAccessToken(backend->machineToken());
    group = new PrivateTaskDouble(server, QStringLiteral("/group"));
    privateHost = group->baseUrl();

    folder = TestSupport::dataDir() + "/export/g-17";
    usrPath = TestSupport::dataDir() + "/Usr";
    // Clears what an earlier test left in the export folder, such as a result picture; usrPath is
    // only created, so its contents stay.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QDir().mkpath(usrPath);
    for (const auto &[name, colour] : pictures) {
        // The size matches "w" and "h" in requestMap(); change them together.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(exportPath(QString::fromLatin1(name) + ".png"), "PNG"));
    }

    storage = std::make_shared<AssetsCloudStorage>();
    gate = std::make_shared<EngineFileGate>(QStringList{TestSupport::dataDir()});
    const AIEngineContext context{usrPath, storage, nullptr};
    cloud = std::make_shared<ServerEngine>(AIEngineItemEntity::newDefEntity(true, "server", "-9"), context, netx, gate,
                                           [this](const QString &text) { toasts << text; });
    // The host is read from privateHost at each call, so a test can point the engine elsewhere
    // after SetUp.
    privateEngine = std::make_shared<PrivateEngine>(AIEngineItemEntity::newDefEntity(false, "private", "1700000000001"),
                                                    context, NetX(), gate, [this] { return privateHost; });
}

std::vector<TaskEngineFixture::OperationCase> TaskEngineFixture::operationCases(AIEngineKind engine)
{
    using Op = AIOperateKey;
    // Slot paths are in JSON Pointer form: unitA + "mask" gives
    // /alwayson_scripts/controlnet/args/0/mask, where 0 is an array index.
    const std::string unitA = "/alwayson_scripts/controlnet/args/0/";
    const std::string unitB = "/alwayson_scripts/controlnet/args/1/";
    const std::vector<std::pair<std::string, QString>> expand = {
        {unitA + "input_image", "img1"}, {unitA + "mask", "img1_mask"}, {unitB + "input_image", "img"}};
    std::vector<OperationCase> cases = {
        {Op::text_to_pic, "pixvane_txt2img", {}},
        {Op::repaint, "pixvane_outpainting", expand},
        {Op::expand_pic, "pixvane_outpainting", expand},
        {Op::similarity_graph, "pixvane_inpaint", {{"/init_images/0", "img"}}},
        {Op::line_draft_coloring, "pixvane_sketch", {{unitA + "input_image", "img"}}},
        {Op::non_destructive, "pixvane_upscale", {{"/image", "img"}}},
        {Op::art_fusion, "pixvane_style", {{unitA + "input_image", "img1"}, {unitB + "input_image", "img"}}},
    };
    // The server engine gets eight cases, other kinds seven. This one has the same task type and
    // slot as non_destructive, so only the operation tells them apart.
    if (engine == AIEngineKind::server)
        cases.push_back({Op::fix_hd, "pixvane_upscale", {{"/image", "img"}}});
    return cases;
}

// One map serves every operation. SetUp writes no ai.png, so "ai" names a file that does not exist
// at first.
Json TaskEngineFixture::requestMap() const
{
    const auto path = [this](const char *name) { return exportPath(QString::fromLatin1(name) + ".png").toStdString(); };
    return Json{{"img", path("img")},
                {"mask", path("mask")},
                {"ai", exportPath("ai.png").toStdString()},
                {"w", 64},
                {"h", 48},
                {"prompt", "a lighthouse at dusk"},
                {"negative_prompt", "blurry"},
                {"resize_mode", 0},
                {"img1", path("img1")},
                {"img1_mask", path("img1_mask")},
                {"upscaling_resize", 2},
                {"upscaler_1", "SwinIR_4x"},
                {"upscale_rate", 2},
                {"threshold_b", 200},
                {"module", "canny"},
                {"weight", 0.8},
                {"folder_id", "g-17"},
                {"output", folder.toStdString()}};
}

// Encodes the file's raw bytes, not decoded pixels, so a match means the identical PNG. An
// unopenable file records a failure and yields an empty string; ASSERT cannot be used in a
// function that returns a value.
std::string TaskEngineFixture::pictureOf(const QString &name) const
{
    QFile file(exportPath(name + ".png"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll().toBase64().toStdString();
}

AITaskResult TaskEngineFixture::cloudTaskWithMachine(AIOperateKey operation)
{
    AITaskResult submitted = run(cloud->aiFunc(operation, requestMap(), nullptr));
    EXPECT_TRUE(submitted.isSuc()) << submitted.msg.toStdString();
    if (!submitted.isSuc())
        return submitted;
    const QString taskId = std::get<AiTaskInfo>(*submitted.data).taskId;
    // The limit of ten polls makes a machine that is never assigned end in a failure instead of an
    // endless loop.
    for (int poll = 0; poll < 10; ++poll) {
        const AITaskResult polled = run(cloud->aiProgress(Json{{"task_id", taskId.toStdString()}}));
        EXPECT_TRUE(polled.isSuc());
        // Leaves for the ADD_FAILURE below, so the caller gets the submission without the
        // machine's keys in its body.
        if (!polled.isSuc())
            break;
        const AiMachineDetail detail = std::get<AiMachineDetail>(*polled.data);
        if (detail.hasMachine()) {
            (*submitted.body)["al_api"] = detail.alApi.toStdString();
            (*submitted.body)["al_token"] = detail.alToken.toStdString();
            (*submitted.body)["task_id"] = taskId.toStdString();
            return submitted;
        }
    }
    ADD_FAILURE() << "no machine was assigned";
    return submitted;
}
