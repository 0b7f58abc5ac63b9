#include "photoshop/https_script_fetcher.h"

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

QCoro::Task<std::optional<QByteArray>> HttpsScriptFetcher::fetch(QUrl url)
{
    if (url.scheme() != QLatin1String("https")) {
        LogX::w(QStringLiteral("script fetch refused, not https: ") + url.toString());
        co_return std::nullopt;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_extraAuthorities);
        request.setSslConfiguration(ssl);
    }
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        LogX::w(QStringLiteral("script fetch failed: %1 (%2)").arg(reply->errorString()).arg(status));
        co_return std::nullopt;
    }
    co_return reply->readAll();
}
