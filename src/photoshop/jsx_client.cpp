#include "photoshop/jsx_client.h"

#include "core/log_x.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/ui_completion.h"

#include "photoshop_bridge_services.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

struct JsxClient::Impl {
    std::shared_ptr<GrpcChannel> channel;
    std::unique_ptr<JsxCommand::Stub> stub;
};

namespace {

// Lives until the gRPC callback has run, and is then let go on the UI thread.
struct CallState {
    grpc::ClientContext context;
    DoCommandRequest request;
    DoCommandResponse response;
};

struct CallResult {
    bool ok = false;
    QString error;
    int result = 0;
    QString msg;
};

} // namespace

JsxClient::JsxClient(std::shared_ptr<GrpcChannel> channel)
    : d(std::make_unique<Impl>())
{
    d->channel = std::move(channel);
    d->stub = JsxCommand::NewStub(d->channel->channel());
}

JsxClient::~JsxClient() = default;

QCoro::Task<bool> JsxClient::docommand(QString content)
{
    auto call = std::make_shared<CallState>();
    call->request.set_cmd("jsx");
    call->request.set_content(content.toStdString());
    call->request.set_parameter(std::string());

    UiCompletion<CallResult> completion;
    d->stub->async()->DoCommand(&call->context, &call->request, &call->response,
                                [call, completion](grpc::Status status) mutable {
                                    CallResult result;
                                    result.ok = status.ok();
                                    if (status.ok()) {
                                        result.result = call->response.result();
                                        result.msg = QString::fromStdString(call->response.msg());
                                    } else {
                                        result.error = QStringLiteral("gRPC status %1: %2")
                                                           .arg(int(status.error_code()))
                                                           .arg(QString::fromStdString(status.error_message()));
                                    }
                                    completion.complete(std::move(result), std::move(call));
                                });
    const CallResult result = co_await completion;
    if (!result.ok) {
        LogX::w(QStringLiteral("Caught error: ") + result.error);
        co_return false;
    }
    LogX::d(QStringLiteral("DoCommandResponse result: %1 msg: %2").arg(result.result).arg(result.msg));
    co_return true;
}
