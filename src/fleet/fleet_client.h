#pragma once

#include "fleet/fleet_transport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class FleetCompletion;
class FleetConnection;
class TimerHandle;

// A tool window's link to the multi-window host of its main window. It says hello with its window
// id and the per-run token; calls made before the host welcomed it wait for the welcome.
class FleetClient : public QObject, public FleetTransport {
    Q_OBJECT
public:
    struct Settings {
        QString serverName;
        QByteArray token;
    };

    // Reads where the host listens and the token from the environment and removes both, so that
    // programs this window starts (Photoshop, installers) never see the token. Nothing when the
    // process was not started by a host.
    static std::optional<Settings> takeFromEnvironment();

    FleetClient(int windowId, Settings settings, QObject *parent = nullptr);
    ~FleetClient() override;

    // Starts connecting; connected() or failed() follows.
    void connectToHost(int handshakeTimeoutMs = 10000);
    bool isConnected() const;
    // Closes the link from this side, as the window's process ends (which calls it); no hostLost()
    // follows, and later calls fail.
    void leave();

    QCoro::Task<Json> call(QString channel, QString method, Json arguments) override;
    void setIncomingHandler(IncomingHandler handler) override;

signals:
    void connected();
    // The host could not be reached or refused this window.
    void failed(const QString &reason);
    // The host went away after it had welcomed this window.
    void hostLost();

private:
    void onHandshake(const Json &message);
    void fail(const QString &reason);

    int m_windowId;
    Settings m_settings;
    QPointer<FleetConnection> m_connection;
    std::shared_ptr<FleetCompletion> m_welcome;
    std::unique_ptr<TimerHandle> m_handshakeTimer;
    IncomingHandler m_handler;
    bool m_welcomed = false;
    bool m_finished = false;
};
