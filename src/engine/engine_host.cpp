/*
 * Reduces a typed address to its origin and compares two addresses by it, falling back to the
 * trimmed text when neither has one.
 */
#include "engine/engine_host.h"

#include <QUrl>

namespace EngineHost {

std::optional<QString> originOf(const QString &host)
{
    const QUrl url(host.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    const int defaultPort = scheme == QLatin1String("http") ? 80 : 443;
    // An IPv6 address keeps its brackets: without them its colons would read as a port.
    QString name = url.host(QUrl::FullyEncoded);
    if (name.contains(QLatin1Char(':')))
        name = QLatin1Char('[') + name + QLatin1Char(']');
    QString origin = scheme + QStringLiteral("://") + name;
    if (url.port() != -1 && url.port() != defaultPort)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

bool sameService(const QString &a, const QString &b)
{
    const QString left = a.trimmed();
    const QString right = b.trimmed();
    if (left.isEmpty() || right.isEmpty())
        return false;
    const std::optional<QString> leftOrigin = originOf(left);
    const std::optional<QString> rightOrigin = originOf(right);
    // If only one side has an origin the two optionals differ and the answer is false. Two texts
    // such as box:7860, typed without a scheme, have none and are compared as text.
    if (leftOrigin || rightOrigin)
        return leftOrigin == rightOrigin;
    return left == right;
}

} // namespace EngineHost
