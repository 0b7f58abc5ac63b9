#pragma once

#include "engine/stable_diffusion_engine.h"

#include "core/json.h"
#include "http_double_server.h"
#include "net/assets_cloud_storage.h"
#include "sd_webui_double.h"
#include "support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

// A Stable Diffusion engine whose configuration file points at the web service double, with
// input pictures on disk, so tests run real requests and read them back off the wire.
class SdEngineFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Writes the engine's file with `host` (the double's by default) and the default settings,
    // changed by `edit`.
    void writeConfig(const QString &host = {}, const std::function<void(StableDiffusionGlobalCfg &)> &edit = {});
    std::shared_ptr<StableDiffusionEngine> newEngine() const;

    // A PNG picture of `size` in one colour, written under the test's folder.
    QString picture(const QString &name, QSize size, QColor colour = Qt::darkCyan) const;
    static std::string base64Of(const QString &path);
    QString aiPath() const { return folder + "/ai.png"; }
    static QImage fileImage(const QString &path);

    AITaskResult run(AIOperateKey operation, const Json &map, std::shared_ptr<CancelToken> cancel = {});

    // The request map every generation shares.
    static Json baseMap();

    HttpDoubleServer server;
    SdWebuiDouble sd{server};
    QString usrPath = TestSupport::dataDir() + "/Usr";
    QString folder = TestSupport::dataDir() + "/export";
    std::shared_ptr<AssetsCloudStorage> storage = std::make_shared<AssetsCloudStorage>();
    std::shared_ptr<StableDiffusionEngine> engine;
};
