#pragma once

#include "net/base_request.h"

// A file download of a whole URL into `downloadPath`.
class DownloadRequest : public BaseRequest {
public:
    // A download's whole transfer may take this long: an installer of hundreds of MB over a slow
    // line, not a transfer that barely moves for hours.
    static constexpr int overallTimeoutMs = 3600000;

    DownloadRequest(QString url, QString downloadPath);

    HttpMethod httpMethod() const override { return HttpMethod::DOWNLOAD; }
    QString path() const override { return m_url; }
    QString url() override { return m_url; }
    const QString &downloadPath() const { return m_downloadPath; }

private:
    QString m_url;
    QString m_downloadPath;
};
