#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Opens a web address with the system's URL opener (every help link and web link of the screens).
// Only http and https addresses with a host are opened: an address comes from the backend or a
// language file, and handing the opener a file:, a custom scheme or a bare path would run whatever
// the desktop associates with it.
class WebLauncher {
public:
    using Opener = std::function<bool(const QUrl &)>;

    // The system's opener unless one is given.
    explicit WebLauncher(Opener opener = {});

    // Nothing on success; else "Could not launch " and the address.
    std::optional<QString> launchWeb(const QString &url) const;

    static bool isWebAddress(const QUrl &url);

private:
    Opener m_opener;
};
