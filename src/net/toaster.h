#pragma once

#include <QString>

// What the network layer needs of the window's toast service: a centred toast with the text of a
// language key. The window's toast service registers itself under this name; without one, network
// failures show nothing.
class Toaster {
public:
    static constexpr const char *serviceName = "Toaster";

    virtual ~Toaster() = default;
    virtual void showCenterToastLang(const QString &langKey) = 0;

    // The registered toaster's toast, or nothing when the window has none.
    static void show(const QString &langKey);
};
