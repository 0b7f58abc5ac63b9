#include "photoshop/ps_event.h"

#include "core/log_x.h"
#include "photoshop/event_secret.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/ui_completion.h"

// Only the messages: this client calls the method by its path through a typed generic stub and
// needs none of the generated service code (see photoshop_bridge_services.h on its class name).
#include "photoshop_bridge.pb.h"

#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/channel.h>
#include <grpcpp/impl/codegen/proto_utils.h>

namespace {

constexpr const char *onEventPath = "/PsEvent/OnEvent";

using OnEventStub = grpc::TemplatedGenericStub<OnEventRequest, OnEventResponse>;

struct EventCallState {
    grpc::ClientContext context;
    OnEventRequest request;
    OnEventResponse response;
};

struct EventCallResult {
    bool ok = false;
    QString error;
    PsEventReply reply;
};

} // namespace

struct PsEvent::Impl {
    std::shared_ptr<GrpcChannel> channel;
    std::unique_ptr<OnEventStub> stub;
    std::string secret;

    OnEventStub &onEventStub()
    {
        // Made at the first request, not with the client: the channel may still be in the making
        // on the warm-up thread, and a tool window makes its client before its first frame.
        if (!stub)
            stub = std::make_unique<OnEventStub>(channel->channel());
        return *stub;
    }
};

PsEvent::PsEvent(std::shared_ptr<GrpcChannel> channel, QByteArray secret)
    : d(std::make_unique<Impl>())
{
    d->channel = std::move(channel);
    d->secret = secret.toStdString();
}

PsEvent::~PsEvent() = default;

QCoro::Task<std::optional<PsEventReply>> PsEvent::onEvent(QString name, QString data, int deadlineMs)
{
    auto call = std::make_shared<EventCallState>();
    call->request.set_name(name.toStdString());
    call->request.set_data(data.toStdString());
    if (!d->secret.empty())
        call->context.AddMetadata(EventSecret::metadataKey, d->secret);
    if (deadlineMs > 0)
        call->context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(deadlineMs));

    UiCompletion<EventCallResult> completion;
    d->onEventStub().UnaryCall(&call->context, onEventPath, grpc::StubOptions(), &call->request, &call->response,
                       [call, completion](grpc::Status status) mutable {
                           EventCallResult result;
                           result.ok = status.ok();
                           if (status.ok()) {
                               result.reply.result = call->response.result();
                               result.reply.msg = QString::fromStdString(call->response.msg());
                           } else {
                               result.error = QStringLiteral("gRPC status %1: %2")
                                                  .arg(int(status.error_code()))
                                                  .arg(QString::fromStdString(status.error_message()));
                           }
                           completion.complete(std::move(result), std::move(call));
                       });
    EventCallResult result = co_await completion;
    if (!result.ok) {
        LogX::w(QStringLiteral("Caught error: ") + result.error);
        co_return std::nullopt;
    }
    co_return std::move(result.reply);
}
