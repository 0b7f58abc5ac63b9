#include "net/base_request.h"

#include "core/constants.h"
#include "core/service_registry.h"
#include "net/netx_manager.h"

#include <QUrl>

namespace {

QUrl backendUrl()
{
    QString host = Constants::backendHost();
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
        const auto manager = ServiceRegistry::instance().of<NetXManager>();
        for (const auto &[key, value] : manager->commonParams().items())
            addParam(QString::fromStdString(key), value);
    }
    return NetXAbsRequest::url();
}
