#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class GrpcChannel;

// The program's client of the plug-in's command service: sends one JSX script to Photoshop.
class JsxClient {
public:
    static constexpr const char *serviceName = "JsxClient";

    explicit JsxClient(std::shared_ptr<GrpcChannel> channel);
    ~JsxClient();

    // Sends `content` as a "jsx" command. True once the plug-in has answered, whatever it
    // answered (a script reports its result through the callback file); false on any failure
    // (no plug-in, transport error, error status), which is logged, never thrown.
    QCoro::Task<bool> docommand(QString content);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
