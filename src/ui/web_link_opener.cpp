/*
 * Asks the launcher first and falls back to clipboard and toast only when it answers false.
 */
#include "ui/web_link_opener.h"

#include "core/i18n.h"
#include "platform/web_launcher.h"
#include "ui/uix.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

// The default launcher negates launchWeb's answer, since a Launch must return true when the
// address was taken.
WebLinkOpener::WebLinkOpener(std::shared_ptr<UIX> uix, std::shared_ptr<const I18N> texts, Launch launch)
    : m_uix(std::move(uix))
    , m_texts(std::move(texts))
    , m_launch(launch ? std::move(launch) : Launch([](const QString &url) { return !WebLauncher().launchWeb(url); }))
{
}

bool WebLinkOpener::open(const QString &url) const
{
    if (m_launch(url))
        return true;
    const QString address = url.trimmed();
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(address);
    // Needs both services; without either, the address is still copied and false returned.
    if (m_uix && m_texts)
        m_uix->showCenterToast(m_texts->textFormat(LangKey::web_unopened, address));
    return false;
}

bool WebLinkOpener::open(const QUrl &url) const
{
    return open(url.toString());
}
