#pragma once

namespace grpc {
class Service;
}

// A service that a GrpcServer can host. The gRPC type stays behind a forward declaration.
class GrpcService {
public:
    virtual ~GrpcService() = default;
    virtual grpc::Service *grpcService() = 0;
    // Answers every call still waiting for the UI thread with "cancelled", so that the server can
    // shut down while the UI thread waits for it.
    virtual void abandonCalls() {}
};
