#pragma once

#include "net/base_request.h"

// A POST to the backend. The path is relative ("api/user/login") and goes under the environment's
// prefix, unless useOriginalUrl makes it the whole URL.
class PostRequest : public BaseRequest {
public:
    explicit PostRequest(QString url, QString contentType = QString::fromLatin1(formContentType),
                         bool needPublicParams = true, bool printLog = true, bool useOriginalUrl = false);

    HttpMethod httpMethod() const override { return HttpMethod::POST; }
    QString path() const override;

    // "pixvane_test" in test builds, "pixvane" otherwise.
    static QString pathPrefix();

private:
    QString m_url;
};
