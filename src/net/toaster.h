#pragma once

#include <QString>

// What the network layer needs of the window's toast service: a centred toast with the text of a
// language key. The start-up hands the window's toast service to the request layer (NetX); a
// window without one shows nothing on network failures.
class Toaster {
public:
    static constexpr const char *serviceName = "Toaster";

    virtual ~Toaster() = default;
    virtual void showCenterToastLang(const QString &langKey) = 0;
};
