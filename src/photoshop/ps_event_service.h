#pragma once

#include "photoshop/grpc_service.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

struct PsEventProviders;

// A request payload that is not what the request name expects. The caller gets an error status.
class PsEventPayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The main window's event service: Photoshop events from the plug-in, and the tool windows'
// requests for data only the main window holds. Requests of tool windows must carry this run's
// secret; the plug-in's own events cannot be signed and stay open. What it answers comes from its
// providers (see PsEventProviders).
class PsEventService : public GrpcService {
public:
    // `lastCloseTimeMs`: the main window's start time, so that no close is confirmed in the first
    // half second. `secret`: this run's event secret. `providers`: read at every request, so the
    // entries filled after the service started count from then on; null: no providers at all.
    PsEventService(qint64 lastCloseTimeMs, QByteArray secret, std::shared_ptr<const PsEventProviders> providers);
    ~PsEventService() override;

    grpc::Service *grpcService() override;
    void abandonCalls() override;
    void reopenCalls() override;

    // Whether a request of this name must carry the secret: all but the plug-in's events.
    static bool needsSecret(const QString &name);

    // The reply text to one request that passed the secret check. Throws PsEventPayloadError
    // (or the provider's error) when the request cannot be answered.
    QCoro::Task<QString> onEvent(QString name, QString data);

    qint64 lastCloseTime() const { return m_lastCloseTime; }

private:
    QCoro::Task<QString> closeSubWindow(QString data);

    struct Impl;
    std::unique_ptr<Impl> d;
    std::shared_ptr<const PsEventProviders> m_providers;
    qint64 m_lastCloseTime = 0;
};
