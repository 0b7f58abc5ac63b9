/*
 * Checks an address, then hands it to the opener; both kinds of failure are logged and returned as
 * the same text.
 */
#include "platform/web_launcher.h"

#include "core/log_x.h"

#include <QDesktopServices>

WebLauncher::WebLauncher(Opener opener)
    : m_opener(opener ? std::move(opener) : Opener([](const QUrl &url) { return QDesktopServices::openUrl(url); }))
{
}

bool WebLauncher::isWebAddress(const QUrl &url)
{
    // QUrl lowercases the scheme, so "HTTPS" passes too.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

std::optional<QString> WebLauncher::launchWeb(const QString &url) const
{
    // Strict parsing makes a malformed address invalid where the tolerant mode would repair it.
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    const QString failure = QStringLiteral("Could not launch ") + url;
    if (!isWebAddress(address)) {
        LogX::w(failure + QStringLiteral(": not a web address"));
        return failure;
    }
    if (!m_opener(address)) {
        LogX::w(failure);
        return failure;
    }
    return std::nullopt;
}
