#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class SocketAcceptor;

// Where the host listens for its tool windows: a local socket only this user can reach. It never
// stops listening on its own: a connection that cannot be taken now (the process is out of
// descriptors) is taken once it can, and every later tool window still finds the host.
class FleetListener : public QObject {
    Q_OBJECT
public:
    explicit FleetListener(QObject *parent = nullptr);
    ~FleetListener() override;

    // Listens under `name` (a file in the temporary folder, or a pipe name on Windows); false,
    // with errorString(), when it cannot.
    bool listen(const QString &name);
    bool isListening() const;
    // What a window connects to.
    QString fullServerName() const { return m_fullName; }
    QString errorString() const { return m_error; }
    // Stops listening and removes the socket's file.
    void close();

signals:
    // A new link; its receiver takes the socket.
    void connected(QLocalSocket *socket);

private:
    std::unique_ptr<SocketAcceptor> m_acceptor;
    QLocalServer *m_server = nullptr;
    QString m_fullName;
    QString m_error;
};
