/*
 * Downloads one script by following redirects itself, one GET per pass of the loop in fetch. Each
 * address, the first and every redirect target, goes through isConfiguredCdn before a request is
 * sent, and all passes draw on one deadline. A pass ends in a body, in a logged failure that gives
 * nullopt, or in a new address for the next pass. The certificate list is a member read again on
 * each pass, so the fetcher has to outlive a running fetch.
 */
#include "photoshop/https_script_fetcher.h"

#include "core/constants.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "net/netx_abs_request.h"
#include "net/reply_timeouts.h"
#include "net/socket_exchange.h"

namespace {

// A CDN that sends nothing for this long has stalled; one that keeps sending goes on.
constexpr int stallTimeoutMs = 30000;

} // namespace

const int HttpsScriptFetcher::overallTimeoutMs = NetXAbsRequest::apiOverallTimeoutMs;

HttpsScriptFetcher::HttpsScriptFetcher(QList<QSslCertificate> extraAuthorities)
    : m_extraAuthorities(std::move(extraAuthorities))
{
}

HttpsScriptFetcher::~HttpsScriptFetcher() = default;

bool HttpsScriptFetcher::isConfiguredCdn(const QUrl &url)
{
    const QUrl configured(Constants::qiniuDomain());
    return url.isValid() && url.scheme() == QLatin1String("https") && configured.scheme() == QLatin1String("https")
        && url.host().compare(configured.host(), Qt::CaseInsensitive) == 0 && url.port(443) == configured.port(443);
}

QCoro::Task<std::optional<QByteArray>> HttpsScriptFetcher::fetch(QUrl url)
{
    // Taken once, before the loop, so redirects share the time instead of each starting it afresh.
    const qint64 deadline = TimerService::instance().nowMs() + overallTimeoutMs;
    for (int redirects = 0;; ++redirects) {
        // Scripts run inside Photoshop with the user's rights: a redirect elsewhere would hand
        // the choice of the script to whoever answers there.
        if (!isConfiguredCdn(url)) {
            // The query and the user info may hold credentials, so they stay out of the log.
            LogX::w(QStringLiteral("script fetch refused, not on the configured CDN: ")
                    + url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
            co_return std::nullopt;
        }
        const qint64 left = deadline - TimerService::instance().nowMs();
        if (left <= 0) {
            LogX::w(QStringLiteral("script fetch failed: ") + ReplyTimeouts::phaseName(ReplyTimeouts::Phase::overall));
            co_return std::nullopt;
        }
        SocketExchange::Request request;
        request.method = "GET";
        request.url = url;
        request.connectMs = stallTimeoutMs;
        request.sendMs = stallTimeoutMs;
        request.receiveMs = stallTimeoutMs;
        // Only what is left: if earlier passes used 3000 ms, this one gets overallTimeoutMs -
        // 3000.
        request.overallMs = int(left);
        request.maxReplyBytes = maxScriptBytes;
        request.extraAuthorities = m_extraAuthorities;
        SocketExchange::Outcome outcome = co_await SocketExchange::send(std::move(request));
        if (outcome.tooLarge) {
            LogX::w(QStringLiteral("script fetch failed: the file is larger than %1 MB").arg(maxScriptBytes >> 20));
            co_return std::nullopt;
        }
        if (outcome.expired != ReplyTimeouts::Phase::none) {
            LogX::w(QStringLiteral("script fetch failed: ") + ReplyTimeouts::phaseName(outcome.expired));
            co_return std::nullopt;
        }
        // An exchange without a status counts as 0, which the range check below turns into a
        // failure.
        const int status = outcome.status.value_or(0);
        // Every redirect is checked above before it is followed.
        if (outcome.error == QNetworkReply::NoError && status >= 300 && status < 400 && !outcome.location.isEmpty()) {
            // The count starts at 0, so five redirects are followed and the sixth fails: at most
            // six requests.
            if (redirects == maxRedirects) {
                LogX::w(QStringLiteral("script fetch failed: too many redirects"));
                co_return std::nullopt;
            }
            url = url.resolved(QUrl::fromEncoded(outcome.location));
            continue;
        }
        // A 3xx answer without a location also ends here.
        if (outcome.error != QNetworkReply::NoError || status < 200 || status >= 300) {
            LogX::w(QStringLiteral("script fetch failed: %1 (%2)").arg(outcome.errorString).arg(status));
            co_return std::nullopt;
        }
        // An empty 2xx body is returned as an empty array, which is distinct from nullopt.
        co_return std::move(outcome.body);
    }
}
