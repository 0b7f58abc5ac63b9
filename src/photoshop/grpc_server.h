#pragma once

#include <QString>

#include <memory>
#include <vector>

class GrpcService;
class Http2Relay;
class SocketAcceptor;

namespace grpc {
class Server;
}

// What one server lets its callers hold. The event port is open to every local user: without a
// limit, one of them holding a thousand connections takes the descriptors the main window needs
// for its tool windows, its files and its own links.
struct GrpcServerLimits {
    // Connections held at once; one more is closed as soon as it arrives.
    int maxConnections = 64;
    // Calls at once on one connection.
    int maxStreamsPerConnection = 16;
    // A connection that carries no call for this long is closed (its client reconnects at its next
    // call), so connections left open and silent give their place back.
    int idleMs = 120000;
    // How long a new connection's client may take to acknowledge the server's settings (or
    // idleMs, when shorter); a client that has not is closed.
    int acknowledgeMs = 10000;
    // What the calls under way on all connections together may have sent: room for one request of
    // the most gRPC takes (4 MB) beside the others. Past it, the connection whose calls hold the
    // most is closed (see Http2Relay).
    qint64 heldBytes = 6 * 1024 * 1024;
    // What gRPC may hold for the server's connections and calls; past it, it closes idle
    // connections and cancels calls. The event service's requests are small: this is room for all
    // the connections above at once.
    qint64 memoryBytes = 64 * 1024 * 1024;
    // gRPC threads for the server's synchronous methods. Its services are callback services, whose
    // calls run on gRPC's shared threads and are handed to the UI thread: none is made for them.
    int maxThreads = 4;
};

// A gRPC server without transport security on one local address. The port is never shared: a
// second server on the same port fails to listen instead of silently splitting the callers
// between two processes.
class GrpcServer {
public:
    GrpcServer();
    ~GrpcServer();
    GrpcServer(const GrpcServer &) = delete;
    GrpcServer &operator=(const GrpcServer &) = delete;

    // Listens on address:port (port 0: a free port chosen by the system). False, with error(),
    // when the address cannot be bound; nothing is thrown.
    bool start(const std::vector<std::shared_ptr<GrpcService>> &services, const QString &address, int port,
               GrpcServerLimits limits = {});
    void shutdown();

    bool isListening() const { return m_server != nullptr; }
    int port() const { return m_port; }
    const QString &error() const { return m_error; }
    // The last start failed because another process holds the address.
    bool addressInUse() const { return m_addressInUse; }

private:
    std::vector<std::shared_ptr<GrpcService>> m_services;
    std::unique_ptr<grpc::Server> m_server;
    std::unique_ptr<Http2Relay> m_relay;
    std::unique_ptr<SocketAcceptor> m_acceptor;
    int m_port = 0;
    QString m_error;
    bool m_addressInUse = false;
};
