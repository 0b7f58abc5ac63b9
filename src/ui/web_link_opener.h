#pragma once

#include <QString>

#include <functional>
#include <memory>

class I18N;
class QUrl;
class UIX;

// The one way a window opens a web page: every help link and web link of every window goes
// through its window's opener. A machine without a browser (or an address the launcher refuses)
// would otherwise swallow the tap: the address then goes to the clipboard and a toast in the
// window's language shows it, so the user can open it by hand.
class WebLinkOpener {
public:
    static constexpr const char *serviceName = "WebLinkOpener";

    // True once a browser took the address.
    using Launch = std::function<bool(const QString &url)>;

    // Without `launch`, the system's browser through WebLauncher.
    WebLinkOpener(std::shared_ptr<UIX> uix, std::shared_ptr<const I18N> texts, Launch launch = {});

    // Whether a browser took the address.
    bool open(const QString &url) const;
    bool open(const QUrl &url) const;

private:
    std::shared_ptr<UIX> m_uix;
    std::shared_ptr<const I18N> m_texts;
    Launch m_launch;
};
