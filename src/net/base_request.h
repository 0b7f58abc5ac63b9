#pragma once

#include "net/netx_abs_request.h"

// The request kinds of the program: the backend host of this build, and the common parameters
// added when the URL is built.
//
// A request is a plain value: it looks nothing up. The window's common parameters belong to the
// sender, which hands them over just before it sends (NetX::sendText/send). They are merged when
// the URL is built, as before: the client builds the URL before it reads params, so they reach the
// form body in the same places whoever made the request.
class BaseRequest : public NetXAbsRequest {
public:
    // Host (and port) of the backend of this build.
    QString authority() const override;
    // True for the release and test hosts; only an http address given through the environment
    // (the loopback doubles) turns it off.
    bool https() const override;
    // Adds every common parameter first when needPublicParams is set (overwriting caller entries
    // of the same name), then builds the URL.
    QString url() override;

    const Json &getParams() const { return params; }
    // The sender's common parameters for url(); a request nobody handed any adds none.
    void setCommonParams(Json commonParams) { m_commonParams = std::move(commonParams); }

    // Applied to every answer by NetX; the backend's answers are not encrypted.
    // The answer is handed over, not copied: it may hold a picture.
    virtual QString decryptResponse(QString data) const { return data; }
    virtual Json decryptResponse(Json data) const { return data; }

private:
    Json m_commonParams = Json::object();
};
