#include "photoshop/grpc_channel.h"

#include <grpc/grpc.h>

#include <thread>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

GrpcChannel::GrpcChannel(std::shared_ptr<grpc::Channel> channel, QString target)
    : m_channel(std::move(channel))
    , m_target(std::move(target))
{
}

GrpcChannel::~GrpcChannel() = default;

std::shared_ptr<GrpcChannel> NewGrpcChannel(const QString &host, int port)
{
    const QString target = host + QLatin1Char(':') + QString::number(port);
    grpc::ChannelArguments args;
    // An idle connection is closed after 300 s and opened again by the next call.
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, 300 * 1000);
    // gRPC's own back-off grows to two minutes; a Photoshop started a minute after Pixvane would
    // look absent for that long. A local peer is retried at most a second apart instead.
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 100);
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 100);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
    // Each window keeps its own connections; a shared subchannel pool would tie their states.
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    auto channel = grpc::CreateCustomChannel(target.toStdString(), grpc::InsecureChannelCredentials(), args);
    return std::make_shared<GrpcChannel>(std::move(channel), target);
}

void WarmUpGrpc()
{
    // grpc_init() is reference counted and thread safe; the runtime then lives as long as the
    // process, like the window's channels and server.
    std::thread([] { grpc_init(); }).detach();
}
