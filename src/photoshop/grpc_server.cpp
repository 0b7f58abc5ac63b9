#include "photoshop/grpc_server.h"

#include "core/log_x.h"
#include "core/repeated_line.h"
#include "core/socket_acceptor.h"
#include "photoshop/grpc_service.h"
#include "photoshop/http2_relay.h"

#include "grpc_callback_hold.h"

#include <grpcpp/resource_quota.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_posix.h>

#include <algorithm>
#include <chrono>

#ifdef GPR_SUPPORT_CHANNELS_FROM_FD
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef GPR_SUPPORT_CHANNELS_FROM_FD

// The connections handed to gRPC, which closes them on its own threads without telling anyone:
// a connection counts for as long as its descriptor still names the same socket.
class ConnectionCensus {
public:
    ConnectionCensus(int limit, QString label)
        : m_limit(size_t(std::max(limit, 1)))
        , m_label(std::move(label))
    {
    }

    // Counts `descriptor` in, or answers false when the limit is reached.
    bool admit(int descriptor)
    {
        std::erase_if(m_live, [](const Held &held) { return !held.stillOpen(); });
        if (m_live.size() >= m_limit) {
            if (const std::optional<int> refused = m_refusals.happened()) {
                LogX::w(QStringLiteral("%1 holds %2 connections: it closed %3 new one(s) until some end")
                            .arg(m_label)
                            .arg(m_limit)
                            .arg(*refused));
            }
            return false;
        }
        struct stat info {};
        ::fstat(descriptor, &info);
        m_live.push_back(Held{descriptor, info.st_dev, info.st_ino});
        return true;
    }

private:
    struct Held {
        int descriptor;
        dev_t device;
        ino_t inode;

        bool stillOpen() const
        {
            struct stat info {};
            return ::fstat(descriptor, &info) == 0 && info.st_dev == device && info.st_ino == inode;
        }
    };

    size_t m_limit;
    QString m_label;
    std::vector<Held> m_live;
    // A client connecting again and again fills the server time after time.
    RepeatedLine m_refusals{std::chrono::seconds(10)};
};

// What gRPC's own listener would have set on an accepted connection.
void prepareConnection(int descriptor)
{
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
#ifdef SO_NOSIGPIPE
    ::setsockopt(descriptor, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof(on));
#endif
}

#endif

} // namespace

GrpcServer::GrpcServer() = default;

GrpcServer::~GrpcServer()
{
    shutdown();
}

bool GrpcServer::start(const std::vector<std::shared_ptr<GrpcService>> &services, const QString &address, int port,
                       GrpcServerLimits limits)
{
    shutdown();
    m_error.clear();
    m_addressInUse = false;
    const QString target = address + QLatin1Char(':') + QString::number(port);
    GrpcCallbackHold::take();
    grpc::ServerBuilder builder;
    builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, limits.maxStreamsPerConnection);
    builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_IDLE_MS, limits.idleMs);
    grpc::ResourceQuota quota(target.toStdString());
    quota.Resize(size_t(std::max<qint64>(limits.memoryBytes, 1)));
    quota.SetMaxThreads(std::max(limits.maxThreads, 1));
    builder.SetResourceQuota(quota);
    for (const auto &service : services) {
        service->reopenCalls();
        builder.RegisterService(service->grpcService());
    }
#ifdef GPR_SUPPORT_CHANNELS_FROM_FD
    // gRPC 1.51 has no limit on the connections a server holds, and its listener gives its port up
    // for good when one accept() fails: this server accepts on its own socket and hands gRPC each
    // connection it admits. It accepts on a thread of its own, as gRPC would: the clients' connect
    // time-out is short, and the UI thread may be busy when they connect.
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server) {
        m_error = QStringLiteral("cannot start a gRPC server for %1").arg(target);
        return false;
    }
    const QString label = QStringLiteral("the gRPC server on ") + target;
    auto census = std::make_shared<ConnectionCensus>(limits.maxConnections, label);
    grpc::Server *serving = server.get();
    const Http2Relay::Limits relayed{limits.maxStreamsPerConnection, std::min(limits.acknowledgeMs, limits.idleMs),
                                     uint64_t(std::max<qint64>(limits.heldBytes, 0))};
    auto relay = std::make_unique<Http2Relay>(relayed, label,
                                              [serving](int descriptor) { grpc::AddInsecureChannelFromFd(serving, descriptor); });
    Http2Relay *relaying = relay.get();
    SocketAcceptor::Listening listening = SocketAcceptor::listenTcp(address, port, label, [relaying, census](int descriptor) {
        if (!census->admit(descriptor)) {
            ::close(descriptor);
            return;
        }
        prepareConnection(descriptor);
        relaying->admit(descriptor);
    }, SocketAcceptor::Delivery::ownThread);
    if (!relay->isRunning() || !listening.acceptor) {
        listening.acceptor.reset();
        relay.reset();
        server->Shutdown(std::chrono::system_clock::now());
        server->Wait();
        m_error = listening.error.isEmpty() ? label + QStringLiteral(" cannot hold its new connections") : listening.error;
        m_addressInUse = listening.addressInUse;
        return false;
    }
    m_port = listening.acceptor->port();
    m_relay = std::move(relay);
    m_acceptor = std::move(listening.acceptor);
#else
    // gRPC sets SO_REUSEPORT by default, which lets a second Pixvane bind the same port and steal
    // half of the plug-in's events.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    int selectedPort = 0;
    builder.AddListeningPort(target.toStdString(), grpc::InsecureServerCredentials(), &selectedPort);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || selectedPort == 0) {
        if (server)
            server->Shutdown();
        m_error = QStringLiteral("cannot listen on %1: the address is in use or not available").arg(target);
        return false;
    }
    m_port = selectedPort;
#endif
    m_services = services;
    m_server = std::move(server);
    return true;
}

void GrpcServer::shutdown()
{
    if (!m_server)
        return;
    // No connection is handed to a server that is shutting down.
    m_acceptor.reset();
    m_relay.reset();
    for (const auto &service : m_services)
        service->abandonCalls();
    m_server->Shutdown(std::chrono::system_clock::now());
    m_server->Wait();
    m_server.reset();
    m_services.clear();
    m_port = 0;
}
