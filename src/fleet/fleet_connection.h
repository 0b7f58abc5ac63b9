#pragma once

#include "core/json_fwd.h"
#include "fleet/frame_codec.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>

class FleetCompletion;
class QLocalSocket;

// One link between the host and a window process. Before the handshake is done the link only
// passes handshake messages up (handshakeMessage); once open it carries requests both ways:
//   {"kind":"call","id","channel","method","arguments"}
//   {"kind":"reply","id","result"} or {"kind":"reply","id","error":{"code","message"}}
// Anything else on an open link, or a frame it cannot decode, closes the link.
class FleetConnection : public QObject {
    Q_OBJECT
public:
    using IncomingHandler = std::function<QCoro::Task<Json>(QString channel, QString method, Json arguments)>;

    FleetConnection(QLocalSocket *socket, qsizetype maxFrameSize, QObject *parent = nullptr);
    ~FleetConnection() override;

    void setMaxFrameSize(qsizetype maxFrameSize);
    void open() { m_open = true; }
    bool isOpen() const { return m_open; }
    bool isConnected() const { return !m_closed; }

    void setIncomingHandler(IncomingHandler handler) { m_handler = std::move(handler); }

    void send(const Json &message);

    // Sends a call and answers the peer's result; a peer's error answer, or the link closing
    // first, is thrown as FleetError.
    QCoro::Task<Json> request(QString channel, QString method, Json arguments);

    // Writes what is buffered and closes the link.
    void close();

signals:
    void handshakeMessage(const Json &message);
    void closed();

private:
    void readAvailable();
    void handle(const Json &message);
    void serve(qint64 id, QString channel, QString method, Json arguments);
    void markClosed(const QString &why);

    QLocalSocket *m_socket;
    FrameCodec m_codec;
    IncomingHandler m_handler;
    std::map<qint64, std::shared_ptr<FleetCompletion>> m_pending;
    qint64 m_nextId = 1;
    bool m_open = false;
    bool m_closed = false;
};
