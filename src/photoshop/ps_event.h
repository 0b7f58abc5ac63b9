#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class GrpcChannel;

// The reply of the main window's event service.
struct PsEventReply {
    int result = 0;
    QString msg;
};

// A tool window's client of the main window's event service.
class PsEvent {
public:
    static constexpr const char *serviceName = "PsEvent";

    // `secret` goes with every request (see EventSecret).
    PsEvent(std::shared_ptr<GrpcChannel> channel, QByteArray secret);
    ~PsEvent();

    // Sends one request by name. Nothing on any failure (no main window, refused, error status,
    // no answer within `deadlineMs` when that is above 0), which is logged, never thrown.
    QCoro::Task<std::optional<PsEventReply>> onEvent(QString name, QString data = {}, int deadlineMs = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
