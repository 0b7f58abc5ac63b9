#include "grpc_callback_hold.h"

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// The user that holds the queue: a server with a callback service, which takes its place on the
// queue when it is built and gives it up only when it shuts down. It has no port and no
// in-process channel, so no call ever reaches it. Reachable from a static pointer and never
// destroyed: no destructor runs at exit while gRPC's threads still poll.
struct Hold {
    grpc::CallbackGenericService *service = nullptr;
    grpc::Server *server = nullptr;
};

Hold *makeHold()
{
    auto *hold = new Hold;
    hold->service = new grpc::CallbackGenericService;
    grpc::ServerBuilder builder;
    builder.RegisterCallbackGenericService(hold->service);
    hold->server = builder.BuildAndStart().release();
    // A server without ports builds unless gRPC cannot start at all, and then no channel or server
    // of the process will work either: the process goes on as it would without the hold.
    if (!hold->server)
        std::fputs("gRPC: the callback queue has no holder; its users may abort when the last goes\n", stderr);
    return hold;
}

// Where the hold lives, for the leak checker too: a pointer that is never read could be left out
// by the compiler, and the hold would then count as leaked.
std::atomic<Hold *> processHold{nullptr};

} // namespace

void GrpcCallbackHold::take()
{
    // Built once, by the first caller; the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { processHold.store(makeHold()); });
}
