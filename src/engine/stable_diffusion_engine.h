#pragma once

#include "engine/abs_ai_engine.h"
#include "engine/engine_picture_io.h"
#include "engine/picture_json_body.h"
#include "net/netx.h"

#include <QStringList>

#include <variant>

// The engine of a Stable Diffusion web service that the user runs (with the ControlNet extension
// for line-draft colouring, art fusion and expand). Every operation is one long request: the
// service answers when the picture is made, and the callers show simulated progress meanwhile.
//
// The host is outside input: only an absolute http or https address is used, always cut to its
// origin. Pictures the service returns are checked before they reach the result file.
class StableDiffusionEngine : public AbsAIEngine {
public:
    static constexpr int connectTestTimeoutMs = 2000;
    static constexpr int optionsPostConnectMs = 15000;
    static constexpr int optionsPostReceiveMs = 180000;
    static constexpr int styleFetchReceiveMs = 30000;

    StableDiffusionEngine(AIEngineItemEntity entity, AIEngineContext context, NetX netx = NetX());

    AIEngineKind kind() const override { return AIEngineKind::stable_diffusion; }

    // Cuts the host to its origin (in memory) and reads the service's model list into it.
    QCoro::Task<AITaskResult> tryConnect(std::shared_ptr<CancelToken> cancelToken = {}) override;
    // Switches the service's checkpoint to the operation's "model".
    QCoro::Task<AITaskResult> setModelOption(AIOperateKey operation) override;
    // The checkpoint the service has loaded, by its "model_name" when the model list knows it.
    QCoro::Task<AIResult<QString>> getCurModel() override;
    void setHost(const QString &host) override;
    QCoro::Task<AITaskResult> aiProgress(Json query) override;

    // scheme://host[:port] of an absolute http or https address (the scheme's default port left
    // out); nothing for any other text.
    static std::optional<QString> originOf(const QString &host);

protected:
    QCoro::Task<AITaskResult> runOperation(AIOperateKey operation, Json kept, QString settingsKey) override;

private:
    // What one step hands on: its value, or the result that ends the operation.
    template<typename T>
    using Step = std::variant<T, AITaskResult>;

    QCoro::Task<AITaskResult> txt2img(Json map, QString settingsKey);
    QCoro::Task<AITaskResult> inpaint(Json map, QString settingsKey);
    // `handedOn` is the picture expand hands on to its chained upscale; else "img" names the file.
    QCoro::Task<AITaskResult> upscale(Json map, QString settingsKey, Json upscalingResize,
                                      std::optional<EnginePictureIO::AnswerPicture> handedOn = std::nullopt);
    QCoro::Task<AITaskResult> draftColoring(Json map, QString settingsKey);
    QCoro::Task<AITaskResult> artFusion(Json map, QString settingsKey);
    QCoro::Task<AITaskResult> expand(Json map, QString settingsKey);

    // Reloads the file and gives the origin of its host and the operation's settings.
    struct Prepared;
    QCoro::Task<Prepared> prepare(QString settingsKey);
    // How a generation the service refuses for want of the ControlNet script ends. Colouring and
    // art fusion have found ControlNet's model list first, so such a refusal comes from something
    // in front of the service and tells the user ControlNet is missing; expand never asks for the
    // list, and its refusals are plain failures.
    enum class ScriptRefusal { failure, noControlNet };

    // POSTs `payload`, with `pictures` in their places, to `path`; the answer's picture text (the
    // first of "images", or "image" of the upscale route), or the result that ends the operation.
    QCoro::Task<Step<EnginePictureIO::AnswerPicture>> post(QString origin, QString path, Json payload,
                                                           PictureJsonBody pictures = {},
                                                           ScriptRefusal refusal = ScriptRefusal::failure);
    // post(), then the picture checked and written to `aiPath`.
    QCoro::Task<AITaskResult> postAndWrite(QString origin, QString path, Json payload, PictureJsonBody pictures,
                                           QString aiPath, ScriptRefusal refusal = ScriptRefusal::failure);
    // ControlNet's model list: no_controlnet when the service has no such route.
    QCoro::Task<Step<QStringList>> controlNetModels(QString origin);
    // The service's spelling of `wanted`, or `wanted` when the list cannot be read.
    QCoro::Task<QString> upscalerNamed(QString origin, QString wanted);
    // The art-fusion style picture from an http(s) address or a file, added to `pictures`.
    QCoro::Task<Json> stylePicture(QString source, PictureJsonBody &pictures);

    NetX m_netx;
};
