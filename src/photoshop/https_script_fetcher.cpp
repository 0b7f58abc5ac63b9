#include "photoshop/https_script_fetcher.h"

#include "core/constants.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "net/delete_later.h"
#include "net/netx_abs_request.h"
#include "net/reply_body.h"
#include "net/reply_timeouts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <qcoro/qcoronetworkreply.h>

const int HttpsScriptFetcher::overallTimeoutMs = NetXAbsRequest::apiOverallTimeoutMs;

HttpsScriptFetcher::HttpsScriptFetcher(QList<QSslCertificate> extraAuthorities)
    : m_network(std::make_unique<QNetworkAccessManager>())
    , m_extraAuthorities(std::move(extraAuthorities))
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
    const qint64 deadline = TimerService::instance().nowMs() + overallTimeoutMs;
    for (int redirects = 0;; ++redirects) {
        // Scripts run inside Photoshop with the user's rights: a redirect elsewhere would hand
        // the choice of the script to whoever answers there.
        if (!isConfiguredCdn(url)) {
            LogX::w(QStringLiteral("script fetch refused, not on the configured CDN: ")
                    + url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
            co_return std::nullopt;
        }
        const qint64 left = deadline - TimerService::instance().nowMs();
        if (left <= 0) {
            LogX::w(QStringLiteral("script fetch failed: ") + ReplyTimeouts::phaseName(ReplyTimeouts::Phase::overall));
            co_return std::nullopt;
        }
        // The coroutine resumes inside the reply's finished signal, and Qt's HTTP thread may still
        // have queued calls for it: it may only go on a later turn of the loop.
        std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network->get(request(url)));
        ReplyTimeouts timeouts(reply.get(), 0, 0, 0, int(left));
        ReplyBody body(reply.get(), nullptr, maxScriptBytes);
        co_await reply.get();
        body.finish();
        if (body.tooLarge()) {
            LogX::w(QStringLiteral("script fetch failed: the file is larger than %1 MB").arg(maxScriptBytes >> 20));
            co_return std::nullopt;
        }
        if (timeouts.expired() != ReplyTimeouts::Phase::none) {
            LogX::w(QStringLiteral("script fetch failed: ") + ReplyTimeouts::phaseName(timeouts.expired()));
            co_return std::nullopt;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status >= 300 && status < 400 && target.isValid()) {
            if (redirects == maxRedirects) {
                LogX::w(QStringLiteral("script fetch failed: too many redirects"));
                co_return std::nullopt;
            }
            url = url.resolved(target);
            continue;
        }
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
            LogX::w(QStringLiteral("script fetch failed: %1 (%2)").arg(reply->errorString()).arg(status));
            co_return std::nullopt;
        }
        co_return body.takeBody();
    }
}

QNetworkRequest HttpsScriptFetcher::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    // Every redirect is checked here before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(30000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_extraAuthorities);
        request.setSslConfiguration(ssl);
    }
    return request;
}
