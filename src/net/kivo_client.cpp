#include "net/kivo_client.h"

#include "core/error_guard.h"
#include "core/log_x.h"
#include "core/number_text.h"
#include "core/redactor.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "core/timer_service.h"
#include "net/answer_text.h"
#include "net/background_save_file.h"
#include "net/cancel_token.h"
#include "net/download_request.h"
#include "net/net_settings.h"
#include "net/netx_abs_request.h"
#include "net/netx_exception.h"
#include "net/reply_timeouts.h"
#include "net/socket_exchange.h"

#include <QNetworkProxy>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace {

constexpr int downloadSendTimeoutMs = 8000;
// What a download keeps of an error answer's body, for its log line: an error page, not a file.
constexpr qint64 downloadErrorBodyBytes = 64 << 10;

// Direct connections unless the user set a proxy; the system's proxy is not consulted.
QNetworkProxy userProxy()
{
    QString address;
    if (NetSettings::proxyAllowed() && SP::isOpen())
        address = SP::getString(QString::fromLatin1(SpKeys::proxyIp)).trimmed();
    if (address.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QUrl parsed = QUrl::fromUserInput(QStringLiteral("http://") + address);
    return QNetworkProxy(QNetworkProxy::HttpProxy, parsed.host(), quint16(parsed.port(1080)));
}

bool isJsonType(const QByteArray &contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || type == "text/json" || type.endsWith("+json");
}

QString bodyText(const QByteArray &body)
{
    return QString::fromUtf8(body);
}

// The body as a JSON text: its bytes as they are when they are UTF-8, with malformed sequences
// replaced otherwise; no UTF-16 copy of a whole answer on the way.
Json jsonText(const QByteArray &body)
{
    if (QByteArrayView(body).isValidUtf8())
        return Json(std::string(body.constData(), size_t(body.size())));
    return Json(bodyText(body).toStdString());
}

bool isBlank(const QByteArray &body)
{
    return std::all_of(body.cbegin(), body.cend(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

} // namespace

QString KivoClient::logTag()
{
    return QStringLiteral("【net-client】 >>> ");
}

QByteArray KivoClient::formBody(const Json &params)
{
    // Encodes the UTF-8 bytes directly: a job's Base64 picture runs to megabytes, and a detour
    // through UTF-16 text would cost more than the encoding itself.
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto plain = [](unsigned char u) {
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
            || u == '_' || u == '~';
    };
    const auto append = [&](QByteArray &out, const std::string &bytes) {
        qsizetype encoded = 0;
        for (const char c : bytes)
            encoded += plain(static_cast<unsigned char>(c)) ? 1 : 3;
        const qsizetype start = out.size();
        out.resize(start + encoded);
        char *to = out.data() + start;
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (plain(u)) {
                *to++ = c;
            } else {
                *to++ = '%';
                *to++ = hex[u >> 4];
                *to++ = hex[u & 0xF];
            }
        }
    };
    QByteArray body;
    for (const auto &[key, value] : params.items()) {
        if (!body.isEmpty())
            body += '&';
        append(body, key);
        body += '=';
        append(body, value.is_string() ? value.get_ref<const std::string &>()
                                       : NetXAbsRequest::textForm(value).toStdString());
    }
    return body;
}

QCoro::Task<NetXResponse<QString>> KivoClient::sendText(std::shared_ptr<NetXAbsRequest> request)
{
    Sent<QString> sent = co_await trySendText(std::move(request));
    co_return answerOf(std::move(sent));
}

QCoro::Task<NetXResponse<QByteArray>> KivoClient::sendBytes(std::shared_ptr<NetXAbsRequest> request)
{
    Sent<QByteArray> sent = co_await trySendBytes(std::move(request));
    co_return answerOf(std::move(sent));
}

QCoro::Task<NetXResponse<Json>> KivoClient::sendJson(std::shared_ptr<NetXAbsRequest> request)
{
    Sent<Json> sent = co_await trySendJson(std::move(request));
    co_return answerOf(std::move(sent));
}

QCoro::Task<NetXResponse<QString>> KivoClient::download(std::shared_ptr<DownloadRequest> request)
{
    Sent<QString> sent = co_await tryDownload(std::move(request));
    co_return answerOf(std::move(sent));
}

QCoro::Task<KivoClient::Sent<QString>> KivoClient::trySendText(std::shared_ptr<NetXAbsRequest> request)
{
    const std::optional<Performed> performed = co_await send(request, true);
    if (!performed)
        co_return Sent<QString>{};
    if (performed->failure)
        co_return Sent<QString>{{}, performed->failure};
    co_return Sent<QString>{{bodyText(performed->answer.body), performed->answer.status}, std::nullopt};
}

QCoro::Task<KivoClient::Sent<QByteArray>> KivoClient::trySendBytes(std::shared_ptr<NetXAbsRequest> request)
{
    std::optional<Performed> performed = co_await send(request);
    if (!performed)
        co_return Sent<QByteArray>{};
    if (performed->failure)
        co_return Sent<QByteArray>{{}, performed->failure};
    co_return Sent<QByteArray>{{std::move(performed->answer.body), performed->answer.status}, std::nullopt};
}

QCoro::Task<KivoClient::Sent<Json>> KivoClient::trySendJson(std::shared_ptr<NetXAbsRequest> request)
{
    std::optional<Performed> performed = co_await send(request);
    if (!performed)
        co_return Sent<Json>{};
    if (performed->failure)
        co_return Sent<Json>{{}, performed->failure};
    Answer answer = std::move(performed->answer);
    performed.reset();
    const auto failed = [](NetXException failure) {
        LogX::e(QStringLiteral("network error: ") + failure.msg(), logTag());
        return Sent<Json>{{}, std::move(failure)};
    };
    // What is made of the answer fits beside its body within the cap and its headroom.
    const qint64 room = NetSettings::answerRoom(answer.cap, answer.body.size());
    if (!isJsonType(answer.contentType) || isBlank(answer.body)) {
        // A text that is not UTF-8 goes through UTF-16, and each stray byte becomes three.
        const qint64 textCost = QByteArrayView(answer.body).isValidUtf8() ? answer.body.size() : 5 * answer.body.size();
        if (textCost > room)
            co_return failed(NetXServerError(NetXException::incorrectCode,
                                             QStringLiteral("the answer cannot be kept as a text: it would take more than %1")
                                                 .arg(NumberText::byteSize(room))));
        co_return Sent<Json>{{jsonText(answer.body), answer.status}, std::nullopt};
    }
    // Read as a text answer is: a malformed UTF-8 sequence is replaced, not the whole answer refused.
    auto reading = AnswerText::readJson(std::move(answer.body), answer.cap,
                                        request->cancelToken ? request->cancelToken->flag() : nullptr);
    JsonReader::Reading read = co_await reading;
    if (read.cancelled)
        co_return failed(NetXInterruptError(NetXException::interruptCode, QStringLiteral("the request was cancelled: ") + read.error));
    if (read.tooLarge)
        co_return failed(NetXServerError(NetXException::incorrectCode, QStringLiteral("the answer cannot be read: ") + read.error));
    if (read.value.is_discarded())
        co_return failed(NetXUnknownError(NetXException::unknownCode, QStringLiteral("the answer is not valid JSON")));
    co_return Sent<Json>{{std::move(read.value), answer.status}, std::nullopt};
}

void KivoClient::raise(const NetXException &failure)
{
    switch (failure.errorType()) {
    case NetXErrorType::timeout:
        throw NetXTimeoutError(failure.code(), failure.msg());
    case NetXErrorType::incorrect:
        throw NetXServerError(failure.code(), failure.msg());
    case NetXErrorType::interrupt:
        throw NetXInterruptError(failure.code(), failure.msg());
    case NetXErrorType::unknown:
        break;
    }
    throw NetXUnknownError(failure.code(), failure.msg());
}

QCoro::Task<std::optional<KivoClient::Performed>> KivoClient::send(std::shared_ptr<NetXAbsRequest> request, bool asText)
{
    Exchange exchange;
    exchange.method = request->httpMethod();
    exchange.headers = request->headers;
    exchange.contentType = request->contentType;
    exchange.connectMs = request->connectTimeout;
    exchange.sendMs = request->sendTimeout;
    exchange.receiveMs = request->receiveTimeout;
    exchange.overallMs = request->overallTimeout;
    exchange.answerErrorStatus = request->answerErrorStatus;
    exchange.maxReplyBytes = request->replyCap();
    if (asText)
        exchange.maxReplyBytes = qMin(exchange.maxReplyBytes, (exchange.maxReplyBytes + NetSettings::answerHeadroom) / 3);
    exchange.cancelToken = request->cancelToken;
    exchange.room = request->bodyRoom;
    exchange.connections = request->connections;

    switch (exchange.method) {
    case HttpMethod::GET:
        exchange.url = request->url();
        LogX::i(QStringLiteral("get req url = ") + exchange.url, logTag());
        break;
    case HttpMethod::POST:
        exchange.url = request->url();
        if (request->printLog)
            LogX::i(QStringLiteral("post req url = ") + exchange.url + QStringLiteral(" | params = ")
                        + request->paramText(true),
                    logTag());
        exchange.streamedBody = request->body;
        exchange.body = exchange.streamedBody ? QByteArray()
            : request->contentType.contains(QLatin1String("application/json"))
            ? QByteArray::fromStdString(request->params.dump())
            : formBody(request->params);
        break;
    case HttpMethod::DOWNLOAD:
        LogX::i(QStringLiteral("so far, in project's kivo client not support this request method."), logTag());
        co_return std::nullopt;
    }

    Performed performed = co_await perform(std::move(exchange));
    if (request->printLog && !performed.failure)
        LogX::i(QStringLiteral("ok url = ") + request->url() + QStringLiteral(" | resp = ")
                    + Redactor::excerpt(QByteArrayView(performed.answer.body)),
                logTag());
    co_return performed;
}

QCoro::Task<KivoClient::Sent<QString>> KivoClient::tryDownload(std::shared_ptr<DownloadRequest> request)
{
    Exchange exchange;
    exchange.method = HttpMethod::GET;
    exchange.url = request->url();
    exchange.headers = request->headers;
    exchange.contentType = QStringLiteral("application/octet-stream");
    exchange.connectMs = request->connectTimeout;
    exchange.sendMs = downloadSendTimeoutMs;
    // A stalled download must end: the receive time-out counts pauses, so a slow but moving
    // transfer is never cut.
    exchange.receiveMs = request->receiveTimeout;
    exchange.overallMs = request->overallTimeout;
    exchange.cancelToken = request->cancelToken;
    exchange.downloadPath = request->downloadPath();
    exchange.maxFileBytes = NetSettings::maxDownloadBytes();
    exchange.maxReplyBytes = downloadErrorBodyBytes;

    LogX::i(QStringLiteral("file req url = ") + exchange.url, logTag());
    const Performed performed = co_await perform(std::move(exchange));
    if (performed.failure)
        co_return Sent<QString>{{}, performed.failure};
    LogX::i(QStringLiteral("ok file url = ") + request->url(), logTag());
    co_return Sent<QString>{{request->downloadPath(), performed.answer.status}, std::nullopt};
}

QCoro::Task<KivoClient::Performed> KivoClient::perform(Exchange exchange)
{
    const auto failed = [](NetXException failure) {
        LogX::e(QStringLiteral("network error: ") + failure.msg(), logTag());
        return Performed{{}, std::move(failure)};
    };
    if (exchange.cancelToken && exchange.cancelToken->isCancelled())
        co_return failed(NetXInterruptError(NetXException::interruptCode, QStringLiteral("the request was cancelled")));

    // A download is written beside its target as it arrives and takes the target's place only
    // once whole: a failure leaves the earlier file as it was.
    std::unique_ptr<BackgroundSaveFile> sink;
    if (!exchange.downloadPath.isEmpty()) {
        sink = std::make_unique<BackgroundSaveFile>(exchange.downloadPath);
        if (!sink->openForWriting())
            co_return failed(NetXUnknownError(NetXException::unknownCode, sink->errorString()));
        // The partial file goes as the request is cancelled, not once the exchange has wound
        // down: a window cancels its downloads as it ends, when its loop may not turn again.
        if (exchange.cancelToken)
            QObject::connect(exchange.cancelToken.get(), &CancelToken::cancelled, sink.get(),
                             [file = sink.get()] { file->drop(); });
    }
    Performed performed = co_await performOnSocket(std::move(exchange), sink.get());
    // A download that brought nothing is no file: a 204 or an empty 200 must not replace one.
    if (sink && !performed.failure && sink->taken() == 0)
        performed.failure = NetXServerError(performed.answer.status,
                                            QStringLiteral("the server sent no file (status %1)").arg(performed.answer.status));
    // The file's tasks are awaited by name: GCC 12 mishandles temporaries inside a co_await.
    if (performed.failure) {
        if (sink) {
            QCoro::Task<> dropped = sink->discard();
            co_await dropped;
        }
        co_return failed(std::move(*performed.failure));
    }
    if (sink) {
        QCoro::Task<bool> committed = sink->commit();
        if (!co_await committed)
            co_return failed(NetXUnknownError(NetXException::unknownCode, sink->errorString()));
    }
    co_return performed;
}

QCoro::Task<KivoClient::Performed> KivoClient::performOnSocket(Exchange exchange, QIODevice *sink)
{
    const qint64 maxBytes = exchange.maxReplyBytes > 0 ? exchange.maxReplyBytes : NetSettings::maxReplyBytes();
    const qint64 started = TimerService::instance().nowMs();
    QUrl url = QUrl::fromEncoded(exchange.url.toUtf8());
    QByteArray method = exchange.method == HttpMethod::POST ? "POST" : "GET";
    for (int redirects = 0;; ++redirects) {
        SocketExchange::Request request;
        request.method = method;
        request.url = url;
        request.headers = headersOf(exchange, method == "POST");
        request.body = exchange.streamedBody;
        request.content = exchange.body;
        request.connectMs = exchange.connectMs;
        request.sendMs = exchange.sendMs;
        request.receiveMs = exchange.receiveMs;
        // The whole exchange, redirections included.
        if (exchange.overallMs > 0)
            request.overallMs = int(qMax<qint64>(1, exchange.overallMs - (TimerService::instance().nowMs() - started)));
        request.maxReplyBytes = maxBytes;
        request.sink = sink;
        if (exchange.maxFileBytes > 0)
            request.maxSinkBytes = exchange.maxFileBytes;
        if (sink && onReceiveProgress)
            request.progress = [this](qint64 received, qint64 total) {
                ErrorGuard::run("download progress", [&] { onReceiveProgress(received, total); });
            };
        request.proxy = userProxy();
        request.cancelToken = exchange.cancelToken;
        request.room = exchange.room;
        request.connections = exchange.connections;
        auto sending = SocketExchange::send(std::move(request));
        SocketExchange::Outcome result = co_await sending;

        if (const std::optional<QUrl> next = redirection(url, result, redirects, exchange.streamedBody != nullptr)) {
            const int status = result.status.value_or(0);
            // As browsers do: a 303, and a 301 or 302 after a POST, fetch the new address.
            if (status == 303 || (method == "POST" && (status == 301 || status == 302))) {
                method = "GET";
                exchange.body.clear();
                exchange.streamedBody.reset();
            }
            url = *next;
            continue;
        }
        Outcome outcome;
        outcome.status = result.status;
        outcome.error = result.error;
        outcome.errorString = result.errorString;
        outcome.tooLarge = result.tooLarge;
        outcome.maxBytes = sink && exchange.maxFileBytes > 0 ? exchange.maxFileBytes : maxBytes;
        outcome.expired = result.expired;
        Performed performed;
        performed.failure = failureOf(outcome, exchange.answerErrorStatus);
        if (performed.failure) {
            // What a download's server says of its failure, which no caller reads.
            if (sink && !result.body.isEmpty())
                LogX::e(QStringLiteral("file error url = ") + url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                            + QStringLiteral(" | status = %1 | body = ").arg(result.status.value_or(0))
                            + Redactor::excerpt(QByteArrayView(result.body)),
                        logTag());
            co_return performed;
        }
        performed.answer.status = result.status.value_or(0);
        performed.answer.contentType = std::move(result.contentType);
        performed.answer.body = std::move(result.body);
        performed.answer.cap = maxBytes;
        co_return performed;
    }
}

QList<QPair<QByteArray, QByteArray>> KivoClient::headersOf(const Exchange &exchange, bool withBody)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    // The request's content type takes the place of a Content-Type entry of its headers, so the
    // field goes out once.
    bool typed = withBody;
    for (const auto &[key, value] : exchange.headers.items()) {
        const QByteArray name = QByteArray::fromStdString(key);
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
            typed = true;
            continue;
        }
        headers.append({name, NetXAbsRequest::textForm(value).toUtf8()});
    }
    if (typed)
        headers.prepend({"Content-Type", exchange.contentType.toUtf8()});
    return headers;
}

std::optional<QUrl> KivoClient::redirection(const QUrl &from, const SocketExchange::Outcome &outcome, int followed,
                                            bool streamedBody)
{
    static constexpr int redirectStatuses[] = {301, 302, 303, 307, 308};
    const int status = outcome.status.value_or(0);
    if (outcome.error != QNetworkReply::NoError || outcome.location.isEmpty()
        || std::find(std::begin(redirectStatuses), std::end(redirectStatuses), status) == std::end(redirectStatuses))
        return std::nullopt;
    // A body made while it was sent is gone and cannot go again.
    if (streamedBody && (status == 307 || status == 308))
        return std::nullopt;
    if (followed >= maxRedirects) {
        LogX::w(logTag() + QStringLiteral("too many redirections"));
        return std::nullopt;
    }
    const QUrl target = from.resolved(QUrl::fromEncoded(outcome.location));
    const QString scheme = target.scheme().toLower();
    // Never from https down to plain http: the answer would no longer come from who it claims.
    if (!target.isValid() || target.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme == QLatin1String("http")))
        return std::nullopt;
    return target;
}

std::optional<NetXException> KivoClient::failureOf(const Outcome &outcome, bool answerErrorStatus)
{
    const bool statusOk = outcome.status && *outcome.status >= 200 && *outcome.status <= 299;
    // A failure after the status line arrived carries that status; the fixed codes stand for
    // failures without an answer.
    const auto failureCode = [&outcome](int withoutAnswer) { return outcome.status.value_or(withoutAnswer); };
    const auto statusText = [&outcome] {
        return QStringLiteral("the server answered with status %1").arg(outcome.status.value_or(0));
    };
    if (outcome.tooLarge)
        return NetXServerError(failureCode(NetXException::incorrectCode),
                               statusOk ? QStringLiteral("the answer is larger than the limit of %1").arg(NumberText::byteSize(outcome.maxBytes))
                                        : statusText());
    const QNetworkReply::NetworkError error = outcome.error;
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        if (outcome.expired != ReplyTimeouts::Phase::none)
            return NetXTimeoutError(failureCode(NetXException::timeoutCode), ReplyTimeouts::phaseName(outcome.expired));
        if (error == QNetworkReply::TimeoutError)
            return NetXTimeoutError(failureCode(NetXException::timeoutCode), outcome.errorString);
        return NetXInterruptError(failureCode(NetXException::interruptCode), QStringLiteral("the request was cancelled"));
    }
    // Qt reports an error status as a content or server error; only those are the answer itself.
    const bool statusError = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    const bool errorAnswer = answerErrorStatus && outcome.status && !statusOk
        && (error == QNetworkReply::NoError || statusError);
    if (outcome.status && !statusOk && !errorAnswer)
        return NetXServerError(*outcome.status, statusText());
    // NetX hands an unknown failure's code to its caller as is, and a caller reads 200 as a
    // delivered answer: a connection lost after a success status keeps the fixed code.
    if (error != QNetworkReply::NoError && !errorAnswer)
        return NetXUnknownError(statusOk ? NetXException::unknownCode : failureCode(NetXException::unknownCode),
                                outcome.errorString);
    return std::nullopt;
}
