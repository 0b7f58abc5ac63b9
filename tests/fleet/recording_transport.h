#pragma once

#include "core/json.h"
#include "fleet/fleet_transport.h"

#include <QString>

#include <functional>
#include <vector>

// A host stand-in for the program side of the library: it records what a window asks and answers
// with a scripted function (which may throw FleetError as a host's error answer).
class RecordingTransport : public FleetTransport {
public:
    struct Call {
        QString channel;
        QString method;
        Json arguments;
    };
    using Answer = std::function<Json(const Call &call)>;

    explicit RecordingTransport(Answer answer = {});

    QCoro::Task<Json> call(QString channel, QString method, Json arguments) override;
    void setIncomingHandler(IncomingHandler handler) override { incoming = std::move(handler); }

    std::vector<Call> calls;
    IncomingHandler incoming;

private:
    Answer m_answer;
};
