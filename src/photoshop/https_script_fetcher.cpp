#include "photoshop/https_script_fetcher.h"

#include "core/constants.h"
#include "core/log_x.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <qcoro/qcoronetworkreply.h>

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
    // Scripts run inside Photoshop with the user's rights.
    if (!isConfiguredCdn(url)) {
        LogX::w(QStringLiteral("script fetch refused, not on the configured CDN: ") + url.toString(QUrl::RemoveQuery));
        co_return std::nullopt;
    }
    QNetworkRequest request(url);
    // A redirect is followed only to the configured CDN: a redirect elsewhere would hand the
    // choice of the script to whoever answers there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(30000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_extraAuthorities);
        request.setSslConfiguration(ssl);
    }
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    QNetworkReply *pending = reply.get();
    QObject::connect(pending, &QNetworkReply::redirected, pending, [pending](const QUrl &target) {
        if (isConfiguredCdn(target)) {
            emit pending->redirectAllowed();
            return;
        }
        LogX::w(QStringLiteral("script fetch refused a redirect off the configured CDN: ")
                + target.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        // Not from inside the reply's own signal: the fetch ends, and deletes the reply, as soon
        // as the reply finishes.
        QMetaObject::invokeMethod(pending, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    co_await pending;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        LogX::w(QStringLiteral("script fetch failed: %1 (%2)").arg(reply->errorString()).arg(status));
        co_return std::nullopt;
    }
    co_return reply->readAll();
}
