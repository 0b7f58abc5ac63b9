#pragma once

#include "photoshop/i_script_fetcher.h"

#include <QList>
#include <QSslCertificate>

// Fetches script files over HTTPS only, from the CDN this build is configured with and nowhere
// else, redirects included, with the system's certificate authorities (plus `extraAuthorities`,
// for a test CDN on loopback), on the program's own HTTP exchange. Anything but a 2xx answer, an
// answer that stalls for 30 s, a body past maxScriptBytes or cut short (one without a length ends
// only with the CDN's close_notify), or a fetch that has not ended after overallTimeoutMs is a
// failure: a script runs inside Photoshop, and a part of one may do anything.
class HttpsScriptFetcher : public IScriptFetcher {
public:
    // A script file is a few hundred KB; anything far larger is not one, and is not held.
    static constexpr qint64 maxScriptBytes = 16 << 20;
    // The whole fetch, redirects included: an API call's limit, so that a CDN dripping its
    // answer cannot keep the command that waits for the library waiting for ever.
    static const int overallTimeoutMs;

    explicit HttpsScriptFetcher(QList<QSslCertificate> extraAuthorities = {});
    ~HttpsScriptFetcher() override;

    // Whether `url` is on the configured CDN (Constants::qiniuDomain()): https, same host and port.
    static bool isConfiguredCdn(const QUrl &url);

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override;

private:
    static constexpr int maxRedirects = 5;

    QList<QSslCertificate> m_extraAuthorities;
};
