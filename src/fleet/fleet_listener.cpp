/*
 * Turns incoming local connections into QLocalSocket objects and hands each out through
 * connected(), whose receiver must take ownership. There are two builds of listen, isListening and
 * close: on Unix a SocketAcceptor supplies raw descriptors, elsewhere a QLocalServer supplies
 * ready sockets. Each listen() first closes what was open before.
 */
#include "fleet/fleet_listener.h"

#include "core/socket_acceptor.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

FleetListener::FleetListener(QObject *parent)
    : QObject(parent)
{
}

FleetListener::~FleetListener()
{
    close();
}

#ifdef Q_OS_UNIX

// QLocalServer is not used here: it closes its socket for good when one accept() fails.
bool FleetListener::listen(const QString &name)
{
    close();
    const QString path = QDir::tempPath() + QLatin1Char('/') + name;
    SocketAcceptor::Listening listening = SocketAcceptor::listenLocal(path, QStringLiteral("the window host"), [this](int descriptor) {
        auto *socket = new QLocalSocket;
        if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            // The descriptor was not taken over by the socket, so it has to be closed separately
            // or it would leak.
            delete socket;
            ::close(descriptor);
            return;
        }
        emit connected(socket);
    });
    m_acceptor = std::move(listening.acceptor);
    m_error = listening.error;
    // Empty after a failed listen, so no stale path is reported.
    m_fullName = m_acceptor ? path : QString();
    return m_acceptor != nullptr;
}

bool FleetListener::isListening() const
{
    return m_acceptor != nullptr;
}

void FleetListener::close()
{
    m_acceptor.reset();
}

#else

// Named pipes: accepting a client takes no descriptor, so QLocalServer's way of giving up on a
// failed accept() is not met here.
bool FleetListener::listen(const QString &name)
{
    close();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting clients, so the loop drains them.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            // Pending sockets are children of the server; detached, they survive its deletion in
            // close().
            socket->setParent(nullptr);
            emit connected(socket);
        }
    });
    if (!m_server->listen(name)) {
        m_error = m_server->errorString();
        return false;
    }
    m_fullName = m_server->fullServerName();
    return true;
}

bool FleetListener::isListening() const
{
    return m_server && m_server->isListening();
}

void FleetListener::close()
{
    delete m_server;
    m_server = nullptr;
}

#endif

#include "moc_fleet_listener.cpp"
