#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

// A failure the native side answered on a channel, or a call that no native side takes.
class MethodChannelError : public std::runtime_error {
public:
    MethodChannelError(QString code, const QString &message);
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// A named channel of method calls between the program and its native side. Arguments and answers
// are the values of the standard method codec (null, bool, int, double, text, list, map).
class MethodChannel {
public:
    // Answers a call from the native side; throws MethodChannelError to answer with a failure.
    using CallHandler = std::function<Json(const QString &method, const Json &argument)>;

    virtual ~MethodChannel() = default;

    virtual QString name() const = 0;
    // Calls `method` on the native side. Fails with MethodChannelError when the native side fails
    // the call or nothing there takes it.
    virtual QCoro::Task<Json> invokeMethod(QString method, Json arguments) = 0;
    // The handler of calls from the native side, replacing the one before; an empty one removes it.
    virtual void setMethodCallHandler(CallHandler handler) = 0;
};
