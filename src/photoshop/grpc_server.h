#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class GrpcService;

namespace grpc {
class Server;
}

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
    bool start(const std::vector<std::shared_ptr<GrpcService>> &services, const QString &address, int port);
    void shutdown();

    bool isListening() const { return m_server != nullptr; }
    int port() const { return m_port; }
    const QString &error() const { return m_error; }

private:
    std::vector<std::shared_ptr<GrpcService>> m_services;
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
    QString m_error;
};

// The window's server: started over `services` on address:port and kept for the life of the
// process. Completes once the server listens, or with the failure to listen (logged), so the
// start-up can tell the user that another Pixvane holds the port.
QCoro::Task<std::shared_ptr<GrpcServer>> RegisterGrpcServer(std::vector<std::shared_ptr<GrpcService>> services,
                                                            QString address, int port);

// The server that RegisterGrpcServer keeps, or nullptr.
std::shared_ptr<GrpcServer> registeredGrpcServer();
