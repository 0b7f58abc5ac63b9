#pragma once

#include "platform/method_channel.h"

// A channel with no native side: nothing calls in, and a call out fails as one that no native
// side takes.
class SilentMethodChannel : public MethodChannel {
public:
    explicit SilentMethodChannel(QString name);

    QString name() const override { return m_name; }
    QCoro::Task<Json> invokeMethod(QString method, Json arguments) override;
    void setMethodCallHandler(CallHandler handler) override;

private:
    QString m_name;
    CallHandler m_handler;
};
