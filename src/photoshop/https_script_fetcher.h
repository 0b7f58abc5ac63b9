#pragma once

#include "photoshop/i_script_fetcher.h"

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>

#include <memory>

class QNetworkAccessManager;

// Fetches script files over HTTPS only, from the CDN this build is configured with and nowhere
// else, redirects included, with the system's certificate authorities (plus `extraAuthorities`,
// for a test CDN on loopback). Anything but a 2xx answer, or an answer that stalls for 30 s, is a
// failure.
class HttpsScriptFetcher : public IScriptFetcher {
public:
    explicit HttpsScriptFetcher(QList<QSslCertificate> extraAuthorities = {});
    ~HttpsScriptFetcher() override;

    // Whether `url` is on the configured CDN (Constants::qiniuDomain()): https, same host and port.
    static bool isConfiguredCdn(const QUrl &url);

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override;

private:
    static constexpr int maxRedirects = 5;

    QNetworkRequest request(const QUrl &url) const;

    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<QSslCertificate> m_extraAuthorities;
};
