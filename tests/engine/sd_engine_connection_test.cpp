// The Stable Diffusion engine's connection test, model list and checkpoint switch against the
// web service double.
#include "sd_engine_fixture.h"

#include "net/cancel_token.h"

#include <QTimer>

namespace {

using SdEngineConnectionTest = SdEngineFixture;

// Keeps the order of the list, so comparing the result checks the order of the models as well as
// their names.
QStringList modelNames(const StableDiffusionGlobalCfg &cfg)
{
    QStringList names;
    for (const StableDiffusionModel &model : cfg.stableDiffusion.modelList)
        names.append(model.model_name);
    return names;
}

TEST_F(SdEngineConnectionTest, tryConnect_cutsTheHostToItsOrigin_andReadsTheModelList)
{
    // The configured address carries a path and a query. Neither may turn up in the request, which
    // goes to the root of the origin, nor in the host that the config holds afterwards.
    writeConfig(server.baseUrl() + "/ui/?x=1");
    const AITaskResult result = TestSupport::runTask(engine->tryConnect());
    ASSERT_EQ(result.code, AIResultCode::suc) << result.msg.toStdString();
    EXPECT_EQ(server.requests().last().target, "/sdapi/v1/sd-models");
    const auto cfg = engine->getConfig();
    EXPECT_EQ(cfg->stableDiffusion.host, server.baseUrl());
    EXPECT_EQ(modelNames(*cfg), QStringList({"v1-5-pruned-emaonly", "anything-v5-PrtRE", "sdxl_juggernautXL_v9"}));
    EXPECT_EQ(cfg->stableDiffusion.modelList[0].title, "v1-5-pruned-emaonly.safetensors [6ce0161689]");
    EXPECT_EQ(cfg->stableDiffusion.modelList[1].sha256, "") << "a model not yet hashed has a null sha256";
}

TEST_F(SdEngineConnectionTest, originsDropTheDefaultPortAndEverythingAfterTheAuthority)
{
    // A port is dropped only when it is the default of its own scheme, 80 for http and 443 for
    // https, so 8443 and 7860 stay. User name and password go, and scheme and host end up in lower
    // case. The nullopt rows have no usable origin: an IPv6 host without brackets, a scheme other
    // than http or https, no scheme, or no host.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"http://host.example:80/a/b/", "http://host.example"},
        {"https://host.example:443", "https://host.example"},
        {"HTTPS://user:pw@Host.example:8443/x?y#z", "https://host.example:8443"},
        {"http://127.0.0.1:7860/", "http://127.0.0.1:7860"},
        // IPv6 hosts keep their brackets, in every form the user may type them.
        {"http://[::1]:7860/", "http://[::1]:7860"},
        {"http://[::1]", "http://[::1]"},
        {"https://[2001:DB8::A]:443/sdapi/v1", "https://[2001:db8::a]"},
        {"http://[::ffff:192.168.1.7]:7860", "http://[::ffff:192.168.1.7]:7860"},
        {"http://[fe80::1%25eth0]:7860/", "http://[fe80::1%25eth0]:7860"},
        {"http://::1:7860", std::nullopt},
        {"ftp://host.example", std::nullopt},
        {"127.0.0.1:7860", std::nullopt},
        {"", std::nullopt},
        {"http://", std::nullopt},
    };
    for (const auto &[host, origin] : cases)
        EXPECT_EQ(StableDiffusionEngine::originOf(host), origin) << host.toStdString();
}

// A service on an IPv6 address: the connection test, the stored host and a generation all reach it.
TEST_F(SdEngineConnectionTest, aServiceOnAnIpv6AddressIsConnectedAndGenerates)
{
    HttpDoubleServer server6;
    SdWebuiDouble sd6{server6};
    if (!server6.listenIpv6())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    writeConfig(server6.baseUrl() + "/");
    engine = newEngine();
    const AITaskResult connected = TestSupport::runTask(engine->tryConnect());
    ASSERT_EQ(connected.code, AIResultCode::suc) << connected.msg.toStdString();
    EXPECT_EQ(engine->getConfig()->stableDiffusion.host, server6.baseUrl());

    // The connection test alone would not show that a generation can use the bracketed address, so
    // a picture is made as well and its file checked.
    Json map = baseMap();
    map["ai"] = aiPath().toStdString();
    const AITaskResult generated = run(AIOperateKey::text_to_pic, map);
    ASSERT_EQ(generated.code, AIResultCode::suc) << generated.msg.toStdString();
    EXPECT_EQ(sd6.requests("/sdapi/v1/txt2img").size(), 1);
    EXPECT_EQ(fileImage(aiPath()).size(), QSize(64, 48));
}

TEST_F(SdEngineConnectionTest, anEmptyModelListAddsOneNullModelEachTime)
{
    sd.setModels({});
    // The list is not cleared between connections: the first pass expects one NULL entry and the
    // second expects two.
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(TestSupport::runTask(engine->tryConnect()).isSuc());
        EXPECT_EQ(modelNames(*engine->getConfig()), QStringList(i, "NULL"));
    }
}

TEST_F(SdEngineConnectionTest, failedConnectionsAreFailuresAndACancelIsACancel)
{
    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::status500);
    EXPECT_EQ(TestSupport::runTask(engine->tryConnect()).msg, "data is null");

    sd.setFault("/sdapi/v1/sd-models", SdWebuiDouble::Fault::nonsense);
    EXPECT_EQ(TestSupport::runTask(engine->tryConnect()).code, AIResultCode::fail);

    // Both bodies are valid JSON in the wrong form: an object where the list should be, and a list
    // whose second element is a number. They must fail differently from a service that gave no
    // data.
    for (const QByteArray &body : {QByteArray(R"({"models":[]})"), QByteArray(R"([{"title":"a"},3])")}) {
        server.route("/sdapi/v1/sd-models", [body](const RecordedRequest &) {
            HttpDoubleServer::Answer answer;
            answer.body = body;
            return answer;
        });
        const AITaskResult wrongForm = TestSupport::runTask(engine->tryConnect());
        EXPECT_EQ(wrongForm.code, AIResultCode::fail) << body.toStdString();
        EXPECT_NE(wrongForm.msg, "data is null") << "the reason is the decoding error";
    }
    // This route accepts the request and sends nothing back. It stays in place for the cancel
    // below, which needs a request that is still waiting.
    server.route("/sdapi/v1/sd-models", [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.stall = HttpDoubleServer::Stall::beforeHeaders;
        return answer;
    });

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(TestSupport::runTask(engine->tryConnect()).msg, "data is null");
    // The bound lies 100 ms under the limit, so a timer that fires slightly early does not fail
    // the test.
    EXPECT_GE(clock.elapsed(), StableDiffusionEngine::connectTestTimeoutMs - 100) << "the 2 s time-out";

    auto cancel = std::make_shared<CancelToken>();
    // The cancel comes after 100 ms, long before the time-out could end the stalled request, so
    // the result must be a cancel and not a failure. The lambda holds the token, which is also the
    // timer's context object.
    QTimer::singleShot(100, cancel.get(), [cancel] { cancel->cancel(); });
    EXPECT_EQ(TestSupport::runTask(engine->tryConnect(cancel)).code, AIResultCode::cancel);

    writeConfig("file:///tmp");
    auto other = newEngine();
    EXPECT_EQ(TestSupport::runTask(other->tryConnect()).code, AIResultCode::fail);
}

TEST_F(SdEngineConnectionTest, currentModelAndCheckpointSwitchUseTheModelList)
{
    // Must come before tryConnect, which fills the model list that the current model is looked up
    // in.
    EXPECT_EQ(TestSupport::runTask(engine->getCurModel()).msg, "def") << "nothing loaded yet";
    ASSERT_TRUE(TestSupport::runTask(engine->tryConnect()).isSuc());
    const AIResult<QString> current = TestSupport::runTask(engine->getCurModel());
    ASSERT_TRUE(current.isSuc());
    EXPECT_EQ(current.data, "v1-5-pruned-emaonly");

    // The config names the model without its file ending, while the service is sent the name with
    // it. The switch therefore depends on the list that tryConnect has loaded.
    engine->getConfig()->advanced(AIOperateKey::text_to_pic)->model = "anything-v5-PrtRE";
    ASSERT_TRUE(TestSupport::runTask(engine->setModelOption(AIOperateKey::text_to_pic)).isSuc());
    const Json posted = server.requestsTo("/sdapi/v1/options").last().json();
    EXPECT_EQ(server.requestsTo("/sdapi/v1/options").last().method, "POST");
    EXPECT_EQ(posted["sd_model_checkpoint"], "anything-v5-PrtRE.safetensors");
    EXPECT_EQ(posted["samples_format"], "png") << "the service's other options go back unchanged";
    EXPECT_TRUE(QString::fromStdString(sd.currentModel()).startsWith("anything-v5-PrtRE.safetensors"));

    engine->getConfig()->advanced(AIOperateKey::text_to_pic)->model = "";
    // A switch first fetches the service's options and then posts them back with the new
    // checkpoint. With an empty model name it stops after the fetch, so the count rises by one and
    // not by two.
    const qsizetype before = server.requestsTo("/sdapi/v1/options").size();
    EXPECT_EQ(TestSupport::runTask(engine->setModelOption(AIOperateKey::text_to_pic)).msg, "data is null");
    EXPECT_EQ(server.requestsTo("/sdapi/v1/options").size(), before + 1) << "only the GET";
}

TEST_F(SdEngineConnectionTest, setHostChangesNothingBeforeALoad)
{
    // The same call is made before and after loadConfig, so the load is the only difference. Once
    // loaded, both the config and the engine's entity must show the new host.
    engine->setHost("http://elsewhere:1");
    EXPECT_EQ(engine->getConfig()->stableDiffusion.host, StableDiffusion::defaultHost());
    TestSupport::runTask(engine->loadConfig());
    engine->setHost("http://elsewhere:1");
    EXPECT_EQ(engine->getConfig()->stableDiffusion.host, "http://elsewhere:1");
    EXPECT_EQ(engine->entity().stableDiffusionCfg->host, "http://elsewhere:1");
}

} // namespace
