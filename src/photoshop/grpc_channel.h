#pragma once

#include <QString>

#include <memory>

namespace grpc {
class Channel;
}

// A client channel to one local gRPC peer. Making one opens no connection; the first call does.
// The gRPC type stays behind a forward declaration so that users of this library need no gRPC
// headers.
class GrpcChannel {
public:
    GrpcChannel(std::shared_ptr<grpc::Channel> channel, QString target);
    ~GrpcChannel();

    const std::shared_ptr<grpc::Channel> &channel() const { return m_channel; }
    // "host:port", for logs.
    const QString &target() const { return m_target; }

private:
    std::shared_ptr<grpc::Channel> m_channel;
    QString m_target;
};

// A channel to host:port without transport security. Both local peers come and go (Photoshop is
// started after Pixvane, the main window restarts): the channel retries a lost peer at most one
// second apart, so a peer that just appeared is reached by the next call.
std::shared_ptr<GrpcChannel> NewGrpcChannel(const QString &host, int port);

// Starts gRPC's runtime (its threads and resolvers) on a thread of its own, so that a window's
// start-up finds it ready instead of paying for it on the UI thread. Safe to call more than once
// and alongside any gRPC use.
void WarmUpGrpc();
