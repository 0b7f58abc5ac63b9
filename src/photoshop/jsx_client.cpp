#include "photoshop/jsx_client.h"

#include "core/log_x.h"
#include "net/cancel_token.h"
#include "photoshop/call_limit_watch.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/ui_completion.h"

#include "photoshop_bridge_services.h"

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include <atomic>

struct JsxClient::Impl {
    std::shared_ptr<GrpcChannel> channel;
    std::unique_ptr<JsxCommand::Stub> stub;
    // Shared with the sends under way, which may outlive the client.
    std::shared_ptr<CallLimitWatch> sendLimit;
};

namespace {

// Lives until the gRPC callback has run, and is then let go on the UI thread.
struct CallState {
    grpc::ClientContext context;
    DoCommandRequest request;
    DoCommandResponse response;
    // Set on the UI thread before the call is cancelled for its limit, read on gRPC's.
    std::atomic<bool> overLimit{false};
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
    d->sendLimit = std::make_shared<CallLimitWatch>(sendLimitMs);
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

    const std::shared_ptr<CallLimitWatch> sendLimit = d->sendLimit;
    const int limitMs = sendLimit->limitMs();
    UiCompletion<CallResult> completion;
    d->stub->async()->DoCommand(&call->context, &call->request, &call->response,
                                [call, completion, limitMs](grpc::Status status) mutable {
                                    CallResult result;
                                    result.ok = status.ok();
                                    if (status.ok()) {
                                        result.result = call->response.result();
                                        result.msg = QString::fromStdString(call->response.msg());
                                    } else if (call->overLimit) {
                                        result.error = QStringLiteral("the plug-in did not take the script within %1 ms").arg(limitMs);
                                    } else {
                                        result.error = QStringLiteral("gRPC status %1: %2")
                                                           .arg(int(status.error_code()))
                                                           .arg(QString::fromStdString(status.error_message()));
                                    }
                                    completion.complete(std::move(result), std::move(call));
                                });
    // Both hold the call until they are let go here, on the UI thread. Started after the call: a
    // cancel before then is the check above, and no limit can pass before this turn ends.
    const CallLimitWatch::Ticket watched = sendLimit->watch([call] {
        call->overLimit = true;
        call->context.TryCancel();
    });
    QMetaObject::Connection cancelling;
    if (cancel)
        cancelling = QObject::connect(cancel.get(), &CancelToken::cancelled, [call] { call->context.TryCancel(); });
    const CallResult result = co_await completion;
    QObject::disconnect(cancelling);
    sendLimit->release(watched);
    if (!result.ok) {
        LogX::w(QStringLiteral("Caught error: ") + result.error);
        co_return false;
    }
    LogX::d(QStringLiteral("DoCommandResponse result: %1 msg: %2").arg(result.result).arg(result.msg));
    co_return true;
}
