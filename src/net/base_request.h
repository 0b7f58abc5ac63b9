#pragma once

#include "net/netx_abs_request.h"

// The request kinds of the program: the backend host of this build, and the common parameters
// added when the URL is built.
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

    // Applied to every answer by NetX; the backend's answers are not encrypted.
    virtual QString decryptResponse(const QString &data) const { return data; }
    virtual Json decryptResponse(const Json &data) const { return data; }
};
