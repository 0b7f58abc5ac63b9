#pragma once

#include "recorded_request.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A scriptable HTTP/1.1 server on loopback for tests and the demo. Each path gets a handler; every
// request is recorded; an answer can stall before its headers, stall in the middle of its body,
// or close the connection without answering.
class HttpDoubleServer : public QObject {
    Q_OBJECT
public:
    enum class Stall { none, beforeHeaders, midBody, closeWithoutAnswer };

    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray body;
        Stall stall = Stall::none;
        int delayMs = 0; // answer after this many milliseconds (real time)
    };
    using Handler = std::function<Answer(const RecordedRequest &)>;

    explicit HttpDoubleServer(QObject *parent = nullptr);
    ~HttpDoubleServer() override;

    // Listens on 127.0.0.1; port 0 takes a free port.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // Handles requests whose path is exactly `path`.
    void route(const QString &path, Handler handler);
    // Handles requests whose path begins with `prefix` (the longest matching prefix wins).
    void routePrefix(const QString &prefix, Handler handler);
    // Handles everything else (default: 404).
    void setFallback(Handler handler);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Connections the clients still hold open (stalled answers keep theirs).
    int openConnections() const { return int(m_buffers.size()); }

signals:
    void requestReceived(const RecordedRequest &request);

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);
    void write(QTcpSocket *socket, const Answer &answer);
    Handler handlerFor(const QString &path) const;

    QTcpServer *m_server;
    QHash<QString, Handler> m_routes;
    QList<QPair<QString, Handler>> m_prefixRoutes;
    Handler m_fallback;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<RecordedRequest> m_requests;
};
