#include "photoshop/jsx_client.h"

#include "core/log_x.h"
#include "net/cancel_token.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/ui_completion.h"

#include "photoshop_bridge_services.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

struct JsxClient::Impl {
    std::shared_ptr<GrpcChannel> channel;
    std::unique_ptr<JsxCommand::Stub> stub;
    int sendLimitMs = 0;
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

JsxClient::JsxClient(std::shared_ptr<GrpcChannel> channel, int sendLimitMs)
    : d(std::make_unique<Impl>())
{
    d->channel = std::move(channel);
    d->stub = JsxCommand::NewStub(d->channel->channel());
    d->sendLimitMs = sendLimitMs;
}

JsxClient::~JsxClient() = default;

QCoro::Task<bool> JsxClient::docommand(QString content, std::shared_ptr<CancelToken> cancel)
{
    if (cancel && cancel->isCancelled()) {
        LogX::w(QStringLiteral("Caught error: the command was cancelled before it was sent"));
        co_return false;
    }
    auto call = std::make_shared<CallState>();
    call->request.set_cmd("jsx");
    call->request.set_content(content.toStdString());
    call->request.set_parameter(std::string());
    call->context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(d->sendLimitMs));

    const int limitMs = d->sendLimitMs;
    UiCompletion<CallResult> completion;
    d->stub->async()->DoCommand(&call->context, &call->request, &call->response,
                                [call, completion, limitMs](grpc::Status status) mutable {
                                    CallResult result;
                                    result.ok = status.ok();
                                    if (status.ok()) {
                                        result.result = call->response.result();
                                        result.msg = QString::fromStdString(call->response.msg());
                                    } else if (status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED) {
                                        result.error = QStringLiteral("the plug-in did not take the script within %1 ms").arg(limitMs);
                                    } else {
                                        result.error = QStringLiteral("gRPC status %1: %2")
                                                           .arg(int(status.error_code()))
                                                           .arg(QString::fromStdString(status.error_message()));
                                    }
                                    completion.complete(std::move(result), std::move(call));
                                });
    // Connected after the call started: a cancel before then is the check above. The connection
    // holds the call until it is let go here, on the UI thread.
    QMetaObject::Connection cancelling;
    if (cancel)
        cancelling = QObject::connect(cancel.get(), &CancelToken::cancelled, [call] { call->context.TryCancel(); });
    const CallResult result = co_await completion;
    QObject::disconnect(cancelling);
    if (!result.ok) {
        LogX::w(QStringLiteral("Caught error: ") + result.error);
        co_return false;
    }
    LogX::d(QStringLiteral("DoCommandResponse result: %1 msg: %2").arg(result.result).arg(result.msg));
    co_return true;
}
