#pragma once

#include "net/base_request.h"

// A file download of a whole URL into `downloadPath`.
class DownloadRequest : public BaseRequest {
public:
    DownloadRequest(QString url, QString downloadPath);

    HttpMethod httpMethod() const override { return HttpMethod::DOWNLOAD; }
    QString path() const override { return m_url; }
    QString url() override { return m_url; }
    const QString &downloadPath() const { return m_downloadPath; }

private:
    QString m_url;
    QString m_downloadPath;
};
