/*
 * Tests an address text against a chain of refusals and returns the trimmed text itself, not
 * QUrl's rendering of it.
 */
#include "engine/peer_address.h"

#include <QUrl>

namespace PeerAddress {

std::optional<QString> base(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    // An "@" anywhere refuses, since userInfo() is also empty when nothing stands before it.
    if (url.host().isEmpty() || !url.userInfo().isEmpty() || trimmed.contains(QLatin1Char('@')))
        return std::nullopt;
    if (url.hasQuery() || url.hasFragment())
        return std::nullopt;
    QString out = trimmed;
    while (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

} // namespace PeerAddress
