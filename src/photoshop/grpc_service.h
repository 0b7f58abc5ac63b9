#pragma once

namespace grpc {
class Service;
}

// A service that a GrpcServer can host. The gRPC type stays behind a forward declaration.
class GrpcService {
public:
    virtual ~GrpcService() = default;
    virtual grpc::Service *grpcService() = 0;
    // Answers every call still waiting for the UI thread with "cancelled", and every call that
    // comes in after it at once, so that the server can shut down while the UI thread waits for
    // it: gRPC's shutdown waits for each call it has taken to be answered.
    virtual void abandonCalls() {}
    // Takes calls to the UI thread again, for a server that starts (again) with this service.
    virtual void reopenCalls() {}
};
