#pragma once

#include "core/json.h"
#include "http_double_server.h"
#include "sd_control_net.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

// The Stable Diffusion web service (started with --api) and its ControlNet extension on loopback.
// It validates bodies as the service does, answers with real pictures of the requested size made
// off the server's thread, and can be told to fail a route in each of the ways a real server fails.
// Every request stays recorded by the server as it came (one copy of its body, pictures included).
class SdWebuiDouble : public QObject {
    Q_OBJECT
public:
    enum class Fault { none, stallBeforeHeaders, held, stallMidBody, dropMidBody, closeWithoutAnswer, status404, status500, nonsense };

    struct Model {
        std::string title;      // path under the models folder, " [<10 hex>]" once hashed
        std::string modelName;  // path without extension, "/" as "_"
        std::string sha256;     // "" until hashed (sent as null)
        std::string file;       // path under the models folder
    };

    // Installs the routes on `server`, which must outlive the double.
    explicit SdWebuiDouble(HttpDoubleServer &server);

    // "/sdapi/v1/txt2img", ... and "/controlnet/model_list".
    static QStringList routes();
    static Fault faultFromName(const QString &name);

    // A fault for one route, or for all of them with an empty path.
    void setFault(const QString &route, Fault fault);
    // ControlNet's release, or none installed (its routes 404, its script is unknown).
    void setControlNet(SdControlNet::Version version) { m_controlNet = version; }
    SdControlNet::Version controlNet() const { return m_controlNet; }
    // The checkpoints; the first is loaded. An empty list leaves no model loaded.
    void setModels(const QList<Model> &models);
    const QList<Model> &models() const { return m_models; }
    void setControlNetModels(const std::vector<std::string> &models) { m_controlNetModels = models; }
    // Whether models/SwinIR/SwinIR_4x.pth exists: the upscaler is then "SwinIR_4x", else "SwinIR 4x".
    void setSwinIrDownloaded(bool downloaded) { m_swinIrDownloaded = downloaded; }
    // An option as GET /sdapi/v1/options shows it ("samples_format", "control_net_unit_count", ...).
    void setOption(const std::string &key, const Json &value) { m_options[key] = value; }
    Json option(const std::string &key) const { return m_options.value(key, Json()); }
    // Every POST to the options fails as with the service's --freeze-settings.
    void setFreezeSettings(bool frozen) { m_freezeSettings = frozen; }
    // How long loading another checkpoint holds the POST to the options (real: up to minutes).
    void setModelLoadDelayMs(int ms) { m_modelLoadDelayMs = ms; }
    // How long txt2img, img2img and extra-single-image take before they answer.
    void setGenerationDelayMs(int ms) { m_generationDelayMs = ms; }
    // Answers txt2img and img2img with this encoded picture (PNG or JPEG bytes) for every picture
    // instead of making one, so that a benchmark measures the client alone; empty bytes: made again.
    void setFixedPicture(const QByteArray &encoded) { m_fixedPicture = encoded.toBase64(); }
    // The title of the loaded checkpoint ("" when none).
    std::string currentModel() const { return m_options.value("sd_model_checkpoint", ""); }

    // What ControlNet did in one generation that named it, as the answer reports it: the modules
    // of the units that shaped the picture (each adds its detected map to the answer's pictures)
    // and the faults the service only logged (the info's "ControlNet errors").
    struct ControlNetRun {
        std::vector<std::string> applied;
        std::vector<std::string> errors;
    };
    // ControlNet's part of each generation answered so far, in the order of the answers.
    QList<ControlNetRun> controlNetRuns() const;

    // Requests to one route, in arrival order.
    QList<RecordedRequest> requests(const QString &route) const;
    // The bodies of the requests to one route, parsed (null for a body that is not JSON).
    QList<Json> bodies(const QString &route) const;

    static QList<Model> defaultModels();
    static std::vector<std::string> defaultControlNetModels();
    static QStringList upscalerNames(bool swinIrDownloaded);

private:
    HttpDoubleServer::Answer handle(const QString &route, const RecordedRequest &request);
    HttpDoubleServer::Answer handleUnguarded(const QString &route, const RecordedRequest &request);
    HttpDoubleServer::Answer answerRoute(const QString &route, const RecordedRequest &request);
    HttpDoubleServer::Answer setOptions(const RecordedRequest &request);
    Json sdModels() const;
    Json upscalers() const;

    HttpDoubleServer &m_server;
    QHash<QString, Fault> m_faults;
    Fault m_allFault = Fault::none;
    SdControlNet::Version m_controlNet = SdControlNet::Version::current;
    QList<Model> m_models;
    std::vector<std::string> m_controlNetModels;
    bool m_swinIrDownloaded = false;
    bool m_freezeSettings = false;
    QByteArray m_fixedPicture;
    int m_modelLoadDelayMs = 0;
    int m_generationDelayMs = 0;
    Json m_options = Json::object();
    // Written by the generations' worker threads.
    struct ControlNetLog {
        mutable QMutex mutex;
        QList<ControlNetRun> runs;
    };
    std::shared_ptr<ControlNetLog> m_controlNetLog = std::make_shared<ControlNetLog>();
};
