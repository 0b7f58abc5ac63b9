#pragma once

#include "net/base_request.h"

// A GET of a whole URL. Common parameters are never added and params are not sent: the request
// carries whatever its URL holds.
class GetRequest : public BaseRequest {
public:
    explicit GetRequest(QString url);

    HttpMethod httpMethod() const override { return HttpMethod::GET; }
    QString path() const override { return m_url; }
    QString url() override { return m_url; }

private:
    QString m_url;
};
