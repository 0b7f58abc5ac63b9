#pragma once

#include "core/json.h"
#include "http_double_server.h"
#include "sd_control_net.h"

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// What a generation needs of the service's state, copied when the request arrives so that the
// picture work can run on a worker thread.
struct SdServiceState {
    SdControlNet::Version controlNet = SdControlNet::Version::current;
    std::vector<std::string> controlNetModels;
    QStringList upscalers;
    Json options = Json::object();
    QByteArray fixedPicture; // base64 answered for every generated picture instead of a made one
};

// The generation routes of the Stable Diffusion double, as pure functions of the state and the
// request body: validation as the service does it, then pictures made up from the request.
class SdGeneration {
public:
    enum class Kind { txt2img, img2img };

    // `controlNet`, when given, receives what ControlNet did for a request that named it.
    static HttpDoubleServer::Answer generate(Kind kind, const SdServiceState &state, const QByteArray &body,
                                             std::optional<SdControlNet::Outcome> *controlNet = nullptr);
    static HttpDoubleServer::Answer extraSingleImage(const SdServiceState &state, const QByteArray &body);

    static HttpDoubleServer::Answer json(int status, const Json &body);
    // The request-body refusals all routes share: 400 for a body that is not UTF-8, 422 with the
    // detail list for one that is not a JSON object. Answers the object when it is one.
    static std::optional<Json> readBody(const QByteArray &body, HttpDoubleServer::Answer &refusal);

    static const std::vector<std::string> &samplers();
};
