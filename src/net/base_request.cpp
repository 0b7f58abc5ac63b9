/*
 * Derives the scheme and authority of a request from one configured host text, and merges the
 * common parameters into the request just before the base class builds its URL.
 */
#include "net/base_request.h"

#include "core/constants.h"

#include <QUrl>

namespace {

QUrl backendUrl()
{
    QString host = Constants::backendHost();
    // Without a scheme QUrl would not see the host as an authority.
    if (!host.contains(QLatin1String("://")))
        host.prepend(QStringLiteral("https://"));
    return QUrl(host);
}

} // namespace

QString BaseRequest::authority() const
{
    return backendUrl().authority();
}

bool BaseRequest::https() const
{
    return backendUrl().scheme() != QLatin1String("http");
}

QString BaseRequest::url()
{
    if (needPublicParams) {
        for (const auto &[key, value] : m_commonParams.items())
            addParam(QString::fromStdString(key), value);
    }
    return NetXAbsRequest::url();
}
