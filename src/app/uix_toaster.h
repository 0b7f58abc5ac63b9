#pragma once

#include "net/toaster.h"

#include <memory>

class UIX;

// The request layer's toasts through the window's UIX: a language key named by the network layer
// becomes that key's centred toast.
class UixToaster : public Toaster {
public:
    explicit UixToaster(std::shared_ptr<UIX> uix);

    void showCenterToastLang(const QString &langKey) override;

private:
    std::shared_ptr<UIX> m_uix;
};
