#pragma once

#include <QString>

#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace grpc {
class Channel;
}

// A client channel to one local gRPC peer. Making one opens no connection; the first call does.
// The gRPC type stays behind a forward declaration so that users of this library need no gRPC
// headers.
class GrpcChannel {
public:
    using Future = std::shared_future<std::shared_ptr<grpc::Channel>>;

    GrpcChannel(std::shared_ptr<grpc::Channel> channel, QString target);
    // A channel that another thread is still building; channel() waits for it.
    GrpcChannel(Future channel, QString target);
    ~GrpcChannel();

    std::shared_ptr<grpc::Channel> channel() const { return m_channel.get(); }
    // "host:port", for logs.
    const QString &target() const { return m_target; }

private:
    Future m_channel;
    QString m_target;
};

// A channel to host:port without transport security. Both local peers come and go (Photoshop is
// started after Pixvane, the main window restarts): the channel retries a lost peer at most one
// second apart, so a peer that just appeared is reached by the next call.
std::shared_ptr<GrpcChannel> NewGrpcChannel(const QString &host, int port);

// A channel a window knows it will open, named before the window starts.
struct GrpcWarmTarget {
    QString host;
    int port = 0;
    // Also connect at once, for a peer the window calls as soon as it starts.
    bool connect = false;
};

// Starts gRPC's runtime (its threads and resolvers) on a thread of its own, and builds the
// channels to `targets` there, so that a window's start-up finds them ready instead of paying for
// them on the UI thread: the first NewGrpcChannel() to each target takes the one built here.
// Safe to call more than once and alongside any gRPC use. The returned thread is joined when it is
// dropped; keep it until the process winds down, so that exit never meets a half-built channel.
[[nodiscard]] std::jthread WarmUpGrpc(const std::vector<GrpcWarmTarget> &targets = {});
