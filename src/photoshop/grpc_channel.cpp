#include "photoshop/grpc_channel.h"

#include "grpc_callback_hold.h"

#include <grpc/grpc.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <mutex>
#include <optional>
#include <thread>

namespace {

QString targetOf(const QString &host, int port)
{
    return host + QLatin1Char(':') + QString::number(port);
}

std::shared_ptr<grpc::Channel> createChannel(const QString &target)
{
    GrpcCallbackHold::take();
    grpc::ChannelArguments args;
    // An idle connection is closed after 300 s and opened again by the next call.
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, 300 * 1000);
    // gRPC's own back-off grows to two minutes; a Photoshop started a minute after Pixvane would
    // look absent for that long. A local peer is retried at most a second apart instead.
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 100);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 1000);
    // Despite its name, gRPC takes the "minimum reconnect back-off" as the time one connection
    // attempt may take, up to the peer's first HTTP/2 frame; a call whose attempt runs out fails as
    // if the peer were absent. A busy machine can hold a peer's greeting back for far longer than
    // the back-off above, so an attempt keeps gRPC's own allowance. An absent peer refuses at once
    // and is still retried at the pace above.
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 20 * 1000);
    // Each window keeps its own connections; a shared subchannel pool would tie their states.
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return grpc::CreateCustomChannel(target.toStdString(), grpc::InsecureChannelCredentials(), args);
}

// Channels built ahead by WarmUpGrpc() and not yet taken.
struct WarmChannel {
    QString target;
    GrpcChannel::Future channel;
};

std::mutex warmMutex;
std::vector<WarmChannel> warmChannels;

std::optional<GrpcChannel::Future> takeWarmChannel(const QString &target)
{
    const std::lock_guard lock(warmMutex);
    for (auto it = warmChannels.begin(); it != warmChannels.end(); ++it) {
        if (it->target == target) {
            GrpcChannel::Future channel = it->channel;
            warmChannels.erase(it);
            return channel;
        }
    }
    return std::nullopt;
}

} // namespace

GrpcChannel::GrpcChannel(std::shared_ptr<grpc::Channel> channel, QString target)
    : m_target(std::move(target))
{
    std::promise<std::shared_ptr<grpc::Channel>> ready;
    ready.set_value(std::move(channel));
    m_channel = ready.get_future().share();
}

GrpcChannel::GrpcChannel(Future channel, QString target)
    : m_channel(std::move(channel))
    , m_target(std::move(target))
{
}

GrpcChannel::~GrpcChannel() = default;

std::shared_ptr<GrpcChannel> NewGrpcChannel(const QString &host, int port)
{
    const QString target = targetOf(host, port);
    if (auto warm = takeWarmChannel(target))
        return std::make_shared<GrpcChannel>(std::move(*warm), target);
    return std::make_shared<GrpcChannel>(createChannel(target), target);
}

std::jthread WarmUpGrpc(const std::vector<GrpcWarmTarget> &targets)
{
    struct Job {
        QString target;
        bool connect;
        std::shared_ptr<std::promise<std::shared_ptr<grpc::Channel>>> ready;
    };
    std::vector<Job> jobs;
    {
        const std::lock_guard lock(warmMutex);
        for (const GrpcWarmTarget &warm : targets) {
            Job job{targetOf(warm.host, warm.port), warm.connect,
                    std::make_shared<std::promise<std::shared_ptr<grpc::Channel>>>()};
            warmChannels.push_back({job.target, job.ready->get_future().share()});
            jobs.push_back(std::move(job));
        }
    }
    // grpc_init() is reference counted and thread safe; the runtime then lives as long as the
    // process, like the window's channels and server. The first channel pays for gRPC's client
    // machinery (its executors and threads), which is what makes building it here worthwhile.
    return std::jthread([jobs = std::move(jobs)] {
        grpc_init();
        // Taken here, not by the UI thread's first channel: it starts the callback queue's threads.
        GrpcCallbackHold::take();
        for (const Job &job : jobs) {
            std::shared_ptr<grpc::Channel> channel = createChannel(job.target);
            if (job.connect)
                channel->GetState(/*try_to_connect=*/true);
            job.ready->set_value(std::move(channel));
        }
    });
}
