#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class CancelToken;
class GrpcChannel;

// The program's client of the plug-in's command service: sends one JSX script to Photoshop.
class JsxClient {
public:
    static constexpr const char *serviceName = "JsxClient";

    // How long the plug-in has to take a script. It answers the send as soon as Photoshop has the
    // script, and the script's own answer comes later through the callback file; a plug-in that
    // holds the call (a modal dialog in Photoshop, a hung script engine) would otherwise hold the
    // command, and the window waiting for it, for ever. Well within the 35 s the command then waits
    // for the script's answer.
    static constexpr int defaultSendLimitMs = 10 * 1000;

    explicit JsxClient(std::shared_ptr<GrpcChannel> channel, int sendLimitMs = defaultSendLimitMs);
    ~JsxClient();

    // Sends `content` as a "jsx" command. True once the plug-in has answered, whatever it
    // answered (a script reports its result through the callback file); false on any failure
    // (no plug-in, transport error, error status, no answer within the send limit), which is
    // logged, never thrown. `cancel`: a cancel ends the send at once, as a failure; a send started
    // with a token already cancelled sends nothing.
    QCoro::Task<bool> docommand(QString content, std::shared_ptr<CancelToken> cancel = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
