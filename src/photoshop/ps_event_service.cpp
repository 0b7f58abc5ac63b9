/*
 * Answers event requests that arrive over gRPC with data that belongs to the UI thread. A call is
 * checked for the secret, registered as pending and queued to the UI thread, where the request
 * name selects the answer and the providers supply its data; the reply or the error then finishes
 * the call. Shutting down finishes the pending calls as cancelled and refuses later ones until the
 * service is reopened. One mutex guards the pending set and the shutdown flag, while the providers
 * and the last close time are used without it.
 */
#include "photoshop/ps_event_service.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "model/typed_json.h"
#include "photoshop/event_secret.h"
#include "photoshop/i_account_data_source.h"
#include "photoshop/i_art_style_categories.h"
#include "photoshop/i_common_params_source.h"
#include "photoshop/i_generation_state_source.h"
#include "photoshop/i_open_windows_source.h"
#include "photoshop/i_prompt_history_sink.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/ps_event_providers.h"

#include "photoshop_bridge_services.h"

#include <QObject>
#include <QRegularExpression>

#include <grpcpp/server_context.h>

#include <mutex>
#include <set>

namespace {

// One call waiting for its answer from the UI thread. Finished exactly once: by the answer, or
// by the server shutting down first.
class PendingCall {
public:
    PendingCall(grpc::ServerUnaryReactor *reactor, OnEventResponse *response)
        : m_reactor(reactor)
        , m_response(response)
    {
    }

    // The UI thread's answer and the shutdown may race for the same call. The first one in sets
    // the flag and the second returns without touching the reactor, because gRPC allows only one
    // Finish per reactor. An error status leaves the response unfilled.
    void finish(const grpc::Status &status, const QString &msg = {})
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_finished = true;
        if (status.ok()) {
            m_response->set_result(0);
            m_response->set_msg(msg.toStdString());
        }
        // Comes after the response is filled: from here on gRPC may send and release it.
        m_reactor->Finish(status);
    }

private:
    std::mutex m_mutex;
    bool m_finished = false;
    grpc::ServerUnaryReactor *m_reactor;
    OnEventResponse *m_response;
};

QString jsonText(const Json &value)
{
    return QString::fromStdString(value.dump());
}

// Throws for text that does not parse, which the caller of the service sees as an error status.
// Whether the value has the right shape is left to the request that uses it.
Json decodePayload(const QString &name, const QString &data)
{
    Json decoded = JsonReader::readText(data.toUtf8()).value;
    if (decoded.is_discarded())
        throw PsEventPayloadError(name.toStdString() + ": the payload is not JSON");
    return decoded;
}

// `what` names the value in the error text, for example sendAliLog "ev" is not a text.
QString asText(const Json &value, const char *what)
{
    if (!value.is_string())
        throw PsEventPayloadError(std::string(what) + " is not a text");
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// The gRPC side of the service. It takes calls on gRPC's threads and passes them to `owner` on the
// UI thread.
struct PsEventService::Impl : public PsEventGrpc::CallbackService {
    PsEventService *owner = nullptr;
    QByteArray secret;
    // Lives on the UI thread; queued answers to a destroyed service are dropped with it.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // Guards `pending` and `abandoning` together, since a call must be registered under the same
    // lock that reads the flag.
    std::mutex mutex;
    std::set<std::shared_ptr<PendingCall>> pending;
    // Set while the server shuts down: a call taken then is never handed to the UI thread, which
    // is the thread waiting for the shutdown.
    bool abandoning = false;

    grpc::ServerUnaryReactor *OnEvent(grpc::CallbackServerContext *serverContext, const OnEventRequest *request,
                                      OnEventResponse *response) override
    {
        grpc::ServerUnaryReactor *reactor = serverContext->DefaultReactor();
        // Copied out of the request, because the queued work runs after this method has returned
        // and may run after a shutdown has finished the call.
        const QString name = QString::fromStdString(request->name());
        const QString data = QString::fromStdString(request->data());

        if (PsEventService::needsSecret(name)) {
            QByteArray given;
            const auto &metadata = serverContext->client_metadata();
            const auto found = metadata.find(EventSecret::metadataKey);
            // The length is passed along because gRPC's metadata values need not end in a null
            // byte. Without the entry `given` stays empty and goes through the same comparison.
            if (found != metadata.end())
                given = QByteArray(found->second.data(), qsizetype(found->second.size()));
            if (!EventSecret::matches(secret, given)) {
                // Finished directly on the reactor: the call is not registered yet, so nothing
                // else can finish it.
                reactor->Finish(grpc::Status(grpc::StatusCode::PERMISSION_DENIED,
                                             "this request needs the event secret of this run"));
                return reactor;
            }
        }

        auto call = std::make_shared<PendingCall>(reactor, response);
        {
            // Testing the flag and inserting under one lock leaves no gap: a call is either in the
            // set when abandonAll swaps it out, or it sees the flag and is cancelled here.
            std::unique_lock lock(mutex);
            if (abandoning) {
                lock.unlock();
                call->finish(grpc::Status(grpc::StatusCode::CANCELLED, "the server is shutting down"));
                return reactor;
            }
            pending.insert(call);
        }
        QMetaObject::invokeMethod(
            context.get(),
            [this, call, name, data] {
                ErrorGuard::spawn("PsEventService", [this, call, name, data]() -> QCoro::Task<> {
                    grpc::Status status;
                    QString reply;
                    try {
                        // An exception must end here as a status, or the call would stay
                        // unfinished and its client would go on waiting.
                        reply = co_await owner->onEvent(name, data);
                    } catch (...) {
                        const QString error = ErrorGuard::describeCurrentException();
                        LogX::w(QStringLiteral("PsEventService ") + name + QStringLiteral(" failed: ") + error);
                        status = grpc::Status(grpc::StatusCode::INTERNAL, error.toStdString());
                    }
                    // Does nothing if a shutdown has already cancelled the call; the erase below
                    // then finds nothing either.
                    call->finish(status, reply);
                    std::lock_guard lock(mutex);
                    pending.erase(call);
                });
            },
            Qt::QueuedConnection);
        return reactor;
    }

    void abandonAll()
    {
        std::set<std::shared_ptr<PendingCall>> calls;
        {
            std::lock_guard lock(mutex);
            abandoning = true;
            // Takes the calls out under the lock and finishes them after it is released, so the
            // mutex is not held while gRPC runs. The local set keeps them alive meanwhile.
            calls.swap(pending);
        }
        for (const auto &call : calls)
            call->finish(grpc::Status(grpc::StatusCode::CANCELLED, "the server is shutting down"));
    }
};

// Null providers are replaced by an empty set, so requests test single entries and never the set
// itself.
PsEventService::PsEventService(qint64 lastCloseTimeMs, QByteArray secret,
                               std::shared_ptr<const PsEventProviders> providers)
    : d(std::make_unique<Impl>())
    , m_providers(providers ? std::move(providers) : std::make_shared<const PsEventProviders>())
    , m_lastCloseTime(lastCloseTimeMs)
{
    d->owner = this;
    d->secret = std::move(secret);
}

// Queued work is dropped together with the context, so the calls it would have answered are
// finished first.
PsEventService::~PsEventService()
{
    d->abandonAll();
}

grpc::Service *PsEventService::grpcService()
{
    return d.get();
}

void PsEventService::abandonCalls()
{
    d->abandonAll();
}

// Needed before the server takes calls again after abandonCalls; otherwise each call that passes
// the secret check would be cancelled.
void PsEventService::reopenCalls()
{
    std::lock_guard lock(d->mutex);
    d->abandoning = false;
}

// The list holds the exceptions, so an unknown or differently spelled name needs the secret too.
bool PsEventService::needsSecret(const QString &name)
{
    return name != QLatin1String("selection") && name != QLatin1String("focus")
        && name != QLatin1String("macos_focus");
}

QCoro::Task<QString> PsEventService::onEvent(QString name, QString data)
{
    const QString success = QStringLiteral("success");
    if (name == QLatin1String("selection")) {
        sendEvent(PsSelectionEvent{});
        co_return success;
    }
    if (name == QLatin1String("focus")) {
        sendEvent(PsFocusEvent{});
        co_return success;
    }
    if (name == QLatin1String("macos_focus")) {
        sendEvent(MacPsFocusEvent{data});
        co_return success;
    }
    if (name == QLatin1String("sendAliLog")) {
        const Json payload = decodePayload(name, data);
        if (!payload.is_object())
            throw PsEventPayloadError("sendAliLog: the payload is not a JSON object");
        // "e" is required, since a missing one becomes null and fails as not a text. "ev" may be
        // missing or null and is then sent as an empty text, but a number such as 5 is an error.
        const QString event = asText(payload.contains("e") ? payload["e"] : Json(), "sendAliLog \"e\"");
        const Json ev = payload.contains("ev") ? payload["ev"] : Json();
        const QString value = ev.is_null() ? QString() : asText(ev, "sendAliLog \"ev\"");
        if (const auto sink = m_providers->usageLog)
            sink->send(event, value);
        co_return success;
    }
    if (name == QLatin1String("checkIsGenerating")) {
        const auto state = m_providers->generationState;
        co_return jsonText(Json{{"isGenerating", state ? state->isGenerating() : false}});
    }
    const auto account = m_providers->account;
    if (name == QLatin1String("getMixStyleList")) {
        const auto categories = m_providers->styleCategories;
        co_return jsonText(Json{{"mixStyleList", categories ? TypedJson::toJsonList(categories->mixStyleList()) : Json::array()}});
    }
    if (name == QLatin1String("getArtFontStyleList"))
        co_return jsonText(Json{{"artFontMoreList", account ? account->artFontStyleList() : Json::array()}});
    if (name == QLatin1String("getCurrentAIOperate")) {
        const auto state = m_providers->generationState;
        const QString operation = state ? state->currentAIOperate() : QStringLiteral("text_to_pic");
        co_return jsonText(Json{{"currentAIOperate", operation.toStdString()}});
    }
    if (name == QLatin1String("promptTypeList"))
        co_return jsonText(Json{{"promptTypeList", account ? account->promptTypeList() : Json::array()}});
    if (name == QLatin1String("commonParams")) {
        const auto params = m_providers->commonParams;
        co_return jsonText(Json{{"commonParams", params ? params->commonParams() : Json::object()}});
    }
    if (name == QLatin1String("getQiniuDomain")) {
        // Unlike the neighbouring requests, this one fails without an account instead of giving an
        // empty answer.
        if (!account)
            throw std::runtime_error("no login data has been stored");
        co_return account->qiniuDomain();
    }
    if (name == QLatin1String("getPrivateHost"))
        co_return account ? account->privateHost() : QString();
    if (name == QLatin1String("closeSubWindowWindowId"))
        co_return co_await closeSubWindow(data);
    if (name == QLatin1String("saveSubWindowPrompt")) {
        Json item = decodePayload(name, data);
        // The local pointer keeps the sink alive while the coroutine waits for it.
        if (const auto history = m_providers->promptHistory)
            co_await history->addHistory(std::move(item));
        co_return success;
    }
    // An unknown name is answered like a request that was carried out, without any effect.
    co_return success;
}

// Confirms a close by sending the id back, and refuses it with an empty text.
QCoro::Task<QString> PsEventService::closeSubWindow(QString data)
{
    const qint64 now = TimerService::instance().nowMs();
    const qint64 difference = now - m_lastCloseTime;
    LogX::d(QStringLiteral("本次关闭时间now ==> %1 lastTimeCloseSub ==> %2 相差时间 ==> %3")
                .arg(now)
                .arg(m_lastCloseTime)
                .arg(difference));
    // With the last close at 10000, a request at 10499 is refused and one at 10500 passes. A
    // refused request leaves the time as it was, so repeated requests do not prolong the wait.
    if (difference <= 499)
        co_return QString();
    // Taken before the only await below, so two requests can never both pass.
    m_lastCloseTime = now;
    LogX::d(QStringLiteral("GRPC 接收到关闭弹窗消息"));

    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    bool ok = false;
    // The pattern turns away forms toInt would accept, such as a leading space. A number too large
    // for int matches it but leaves `ok` false.
    const int wanted = decimal.match(data).hasMatch() ? data.toInt(&ok) : 0;
    QList<int> open;
    if (const auto windows = m_providers->openWindows)
        open = co_await windows->openSubWindowIds();
    // Needed because `wanted` is 0 for an unreadable id and could match a window numbered 0.
    if (!ok)
        co_return QString();
    for (int id : open) {
        if (id == wanted) {
            LogX::d(QStringLiteral("匹配到要关闭的窗体 %1").arg(id));
            co_return data;
        }
    }
    co_return QString();
}
