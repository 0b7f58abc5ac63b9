/*
 * Gives each test a fresh export folder, a configuration file that names the local server as its
 * host, and an engine made over that file's directory. SetUp starts the server first, because the
 * address written into the file exists only once it listens. Tests then write input pictures, pass
 * a request map to run(), which waits for the engine's coroutine to end, and look at the result on
 * disk or at the server.
 */
#include "sd_engine_fixture.h"

#include "engine/ai_engine_item_entity.h"
#include "model/raw_file.h"
#include "net/cancel_token.h"

#include <QDir>
#include <QFile>

namespace {

AIEngineItemEntity sdEntry()
{
    return AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), QStringLiteral("1700000000000"));
}

} // namespace

void SdEngineFixture::SetUp()
{
    ASSERT_TRUE(server.listen());
    // Tests assert that no result file exists, so a picture left by an earlier test has to go.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QDir().mkpath(usrPath);
    writeConfig();
    engine = newEngine();
}

void SdEngineFixture::writeConfig(const QString &host, const std::function<void(StableDiffusionGlobalCfg &)> &edit)
{
    StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
    cfg.stableDiffusion.host = host.isEmpty() ? server.baseUrl() : host;
    if (edit)
        edit(cfg);
    // The name comes from the same entry that newEngine() passes on, so file and engine agree.
    RawFile::write(usrPath + "/" + *sdEntry().cfgFileName(), QByteArray::fromStdString(cfg.toJson().dump()));
}

std::shared_ptr<StableDiffusionEngine> SdEngineFixture::newEngine() const
{
    return std::make_shared<StableDiffusionEngine>(sdEntry(), AIEngineContext{usrPath, storage, nullptr});
}

QString SdEngineFixture::picture(const QString &name, QSize size, QColor colour) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + "/" + name;
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

std::string SdEngineFixture::base64Of(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toBase64().toStdString();
}

QImage SdEngineFixture::fileImage(const QString &path)
{
    return QImage(path);
}

AITaskResult SdEngineFixture::run(AIOperateKey operation, const Json &map, std::shared_ptr<CancelToken> cancel)
{
    return TestSupport::runTask(engine->aiFunc(operation, map, std::move(cancel)), 30000);
}

Json SdEngineFixture::baseMap()
{
    Json map = Json::object();
    map["prompt"] = "a lighthouse at dusk";
    map["negative_prompt"] = "blurry";
    map["w"] = 64.0;
    map["h"] = 48.0;
    map["resize_mode"] = 0;
    return map;
}
