#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

// A peer on loopback that answers every connection with bytes as a test crafted them, not as a
// server would: the answers of hostile or broken services. It reads the request's head (and the
// body its Content-Length announces), writes `answer` once the head is in, `afterBody` once the
// body is, then `fill` over and over up to `limit` bytes in all, as fast as the client takes them
// (or a byte at a time with `drip`), then `tail`: an answer without end costs the peer no memory
// and still stops. With `close` the connection closes once everything is written; over TLS as
// `tlsEnd` says.
class RawAnswerPeer : public QObject {
public:
    // How a TLS connection closes.
    enum class TlsEnd {
        closeNotify, // close_notify, then the TCP close: a server's own end
        bare,        // a TCP close without close_notify: a cut, or someone on the way
        closeNotifyKeptOpen, // close_notify, with the TCP connection left open (a relay in front)
    };
    struct Script {
        QByteArray answer;
        QByteArray afterBody{};
        QByteArray fill{};
        qint64 limit = 0;
        QByteArray tail{};
        bool drip = false;
        bool close = false;
        TlsEnd tlsEnd = TlsEnd::closeNotify;
    };

    explicit RawAnswerPeer(Script script);
    ~RawAnswerPeer() override;

    // Listens on 127.0.0.1; over TLS with this certificate and key.
    bool listen();
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key);
    quint16 port() const;
    // "http://127.0.0.1:<port>" (https over TLS) followed by `pathAndQuery`.
    QString url(const QString &pathAndQuery) const;

    // Connections accepted so far, and those still open (the client's side of the relay too).
    int connections() const { return m_connections; }
    int openConnections() const { return int(m_open.size() + m_relayed.size()); }
    // Bytes of answers handed to the sockets so far.
    qint64 written() const { return m_written; }
    // The heads of the requests, in the order they came (their bodies are only counted).
    const QByteArray &heads() const { return m_heads; }

private:
    struct Connection {
        QTcpSocket *socket = nullptr;
        QByteArray head;
        qint64 bodyLeft = 0;
        bool answered = false;
        bool bodyIn = false;
        bool ended = false;
        qint64 sent = 0;
    };
    void accept();
    void read(Connection &connection);
    void pump(Connection &connection);
    // Closes the connection once everything is written, as the script says.
    void close(Connection &connection);
    // Passes a client's bytes to the TLS server and back, and keeps the client's connection open
    // when the server closes its own.
    void relay();

    Script m_script;
    bool m_tls = false;
    QTcpServer *m_server = nullptr;
    QTcpServer *m_front = nullptr; // the relay, for closeNotifyKeptOpen
    QList<QTcpSocket *> m_relayed;
    QTimer *m_drip = nullptr;
    QHash<QTcpSocket *, Connection> m_open;
    int m_connections = 0;
    qint64 m_written = 0;
    QByteArray m_heads;
};
