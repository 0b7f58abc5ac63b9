#include "photoshop/grpc_server.h"

#include "core/log_x.h"
#include "photoshop/grpc_service.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

namespace {

std::shared_ptr<GrpcServer> &registered()
{
    static std::shared_ptr<GrpcServer> server;
    return server;
}

} // namespace

GrpcServer::GrpcServer() = default;

GrpcServer::~GrpcServer()
{
    shutdown();
}

bool GrpcServer::start(const std::vector<std::shared_ptr<GrpcService>> &services, const QString &address, int port)
{
    shutdown();
    m_error.clear();
    const QString target = address + QLatin1Char(':') + QString::number(port);
    grpc::ServerBuilder builder;
    // gRPC sets SO_REUSEPORT by default on Linux, which lets a second Pixvane bind the same port
    // and steal half of the plug-in's events.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    int selectedPort = 0;
    builder.AddListeningPort(target.toStdString(), grpc::InsecureServerCredentials(), &selectedPort);
    for (const auto &service : services)
        builder.RegisterService(service->grpcService());
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || selectedPort == 0) {
        if (server)
            server->Shutdown();
        m_error = QStringLiteral("cannot listen on %1: the address is in use or not available").arg(target);
        return false;
    }
    m_services = services;
    m_server = std::move(server);
    m_port = selectedPort;
    return true;
}

void GrpcServer::shutdown()
{
    if (!m_server)
        return;
    for (const auto &service : m_services)
        service->abandonCalls();
    m_server->Shutdown(std::chrono::system_clock::now());
    m_server->Wait();
    m_server.reset();
    m_services.clear();
    m_port = 0;
}

QCoro::Task<std::shared_ptr<GrpcServer>> RegisterGrpcServer(std::vector<std::shared_ptr<GrpcService>> services,
                                                            QString address, int port)
{
    auto server = std::make_shared<GrpcServer>();
    if (server->start(services, address, port))
        LogX::i(QStringLiteral("gRPC server listening on %1:%2").arg(address).arg(server->port()));
    else
        LogX::e(QStringLiteral("gRPC server failed: ") + server->error());
    registered() = server;
    co_return server;
}

std::shared_ptr<GrpcServer> registeredGrpcServer()
{
    return registered();
}
